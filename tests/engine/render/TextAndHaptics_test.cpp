// 3D text label layout (alignment, scale, lines) and the desktop haptics.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Haptics.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/UIFont.h"

using namespace engine;

namespace {
struct LabelFixture : ::testing::Test {
    Runtime rt;
    Renderer* renderer = nullptr;
    void SetUp() override {
        Screen::SetSize(540, 960);
        renderer = rt.AddSystem<NullRenderer>();
        GameObject* c = GameObject::Create("cam");
        c->transform()->SetPosition({0, 0, -10});
        c->AddComponent<Camera>();
    }
    // World-space x range of the filled glyph quads (the last 6 * glyphs vertices).
    std::pair<float, float> XRange(size_t glyphs) {
        rt.Frame(1.f / 60.f);
        const auto& v = renderer->frame().views.at(0).text.at(0).vertices;
        float lo = 1e9f, hi = -1e9f;
        for (size_t i = v.size() - glyphs * 6; i < v.size(); ++i) {
            lo = std::min(lo, v[i].position.x);
            hi = std::max(hi, v[i].position.x);
        }
        return {lo, hi};
    }
};
}  // namespace

TEST_F(LabelFixture, LabelsAlignAroundTheirObjectAndScaleWithIt) {
    if (!UIFont::Default(true)) GTEST_SKIP() << "DejaVu fonts are not installed";
    GameObject* go = GameObject::Create("name");
    go->transform()->SetPosition({2, 1, 0});
    auto* t = go->AddComponent<TextMesh>();
    t->text = "Ana";
    t->bold = true;
    t->outlineColor.a = 0;  // no outline: only the filled quads
    struct Case {
        TextAlignment align;
        float scale;
    };
    auto [cl, ch] = XRange(3);
    EXPECT_NEAR((cl + ch) * 0.5f, 2.f, 0.05f);  // centred on the object
    float width = ch - cl;
    EXPECT_GT(width, 0.5f);  // three letters of a 0.5-unit line
    EXPECT_LT(width, 2.f);
    t->alignment = TextAlignment::Left;
    auto [ll, lh] = XRange(3);
    EXPECT_NEAR(ll, 2.f, 0.06f);  // starts at the object (plus the first glyph's bearing)
    t->alignment = TextAlignment::Right;
    auto [rl, rh] = XRange(3);
    EXPECT_NEAR(rh, 2.f, 0.06f);
    go->transform()->SetLocalScale({2, 2, 2});
    t->alignment = TextAlignment::Center;
    auto [sl, sh] = XRange(3);
    EXPECT_NEAR(sh - sl, 2.f * width, 0.01f);
    // Vertical: two lines sit one line height apart, the block centred on the object.
    go->transform()->SetLocalScale({1, 1, 1});
    t->text = "A\nA";
    rt.Frame(1.f / 60.f);
    const auto& v = renderer->frame().views.at(0).text.at(0).vertices;
    ASSERT_EQ(v.size(), 12u);
    float top = v[0].position.y, bottom = v[6].position.y;
    EXPECT_NEAR(top - bottom, t->characterSize, 1e-3f);
    EXPECT_NEAR((top + bottom) * 0.5f, 1.f, 0.2f);
}

TEST(Haptics, DesktopCountsEachStrength) {
    auto impl = std::make_unique<DesktopHaptics>();
    DesktopHaptics* d = impl.get();
    Haptics::Install(std::move(impl));
    Haptics::Play(HapticImpact::Light);
    Haptics::Play(HapticImpact::Heavy);
    Haptics::Play(HapticImpact::Heavy);
    EXPECT_EQ(d->count(HapticImpact::Light), 1);
    EXPECT_EQ(d->count(HapticImpact::Medium), 0);
    EXPECT_EQ(d->count(HapticImpact::Heavy), 2);
    EXPECT_EQ(d->total(), 3);
    Haptics::Install(nullptr);  // back to a fresh desktop implementation
    EXPECT_NE(&Haptics::Get(), static_cast<Haptics*>(d));
}
