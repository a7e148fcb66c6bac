// The desktop stand-in for vibrations: a shake of the main camera's view scaled by the impact,
// a flash with the heavy one, and an exact return to the camera's own view.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/Haptics.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenShake.h"

using namespace engine;

namespace {
struct ShakeScene {
    Runtime rt;
    NullRenderer* renderer = rt.AddSystem<NullRenderer>();
    Camera* cam = nullptr;
    ShakeScene() {
        GameObject* go = GameObject::Create("Camera");
        go->tag = "MainCamera";
        go->transform()->SetPosition({3.f, 20.f, -24.f});
        cam = go->AddComponent<Camera>();
        Haptics::Install(std::make_unique<DesktopHaptics>());
    }
    ~ShakeScene() { Haptics::Install(nullptr); }
    // Largest view-matrix difference from the camera's own over `frames`, and whether the last
    // frame was exactly at rest.
    float Run(int frames, bool* restAtEnd = nullptr, float* flashSeen = nullptr) {
        float worst = 0.f;
        for (int i = 0; i < frames; ++i) {
            rt.Frame(1.f / 60.f);
            const CameraView& v = renderer->frame().views.at(0);
            glm::mat4 own = cam->worldToCameraMatrix();
            float d = 0.f;
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r) d = std::max(d, std::abs(v.view[c][r] - own[c][r]));
            worst = std::max(worst, d);
            if (restAtEnd) *restAtEnd = d == 0.f;
            if (flashSeen)
                for (const UIQuad& q : renderer->frame().uiOverlay) *flashSeen = std::max(*flashSeen, q.color.a);
        }
        return worst;
    }
};
}  // namespace

TEST(ScreenShake, ScalesWithTheImpactFlashesOnHeavyAndEndsExactlyAtRest) {
    float light = 0, heavy = 0, lightFlash = 0, heavyFlash = 0;
    {
        ShakeScene s;
        Haptics::Play(HapticImpact::Light);
        bool rest = false;
        light = s.Run(60, &rest, &lightFlash);
        EXPECT_TRUE(rest);
    }
    {
        ShakeScene s;
        Haptics::Play(HapticImpact::Heavy);
        bool rest = false;
        heavy = s.Run(60, &rest, &heavyFlash);  // 1 s: trauma 1 falls at 1.4 per second
        EXPECT_TRUE(rest);
        EXPECT_TRUE(ScreenShake::Current()->atRest());
        EXPECT_TRUE(s.renderer->frame().uiOverlay.empty());
    }
    EXPECT_GT(light, 0.f);
    EXPECT_GT(heavy, 4.f * light);
    EXPECT_EQ(lightFlash, 0.f);
    EXPECT_GT(heavyFlash, 0.3f);
}

TEST(ScreenShake, KicksDoNotPileUpAndNothingShakesWithoutOne) {
    ShakeScene s;
    EXPECT_EQ(s.Run(10), 0.f);
    ScreenShake* shake = ScreenShake::Get();
    for (int i = 0; i < 20; ++i) shake->Kick(0.3f);  // a run of boarding pulses
    EXPECT_FLOAT_EQ(shake->trauma(), 0.3f);
    shake->Kick(1.f);
    shake->Kick(0.3f);
    EXPECT_FLOAT_EQ(shake->trauma(), 1.f);
}
