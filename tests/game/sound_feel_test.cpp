// Sound and feel in the real Main scene, listened to through the capture device: the burst's
// bang, pops rising with the fill, the "SoundActive" switch, a flood of pops in one frame, and
// the camera shake that stands in for vibrations.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "content/Content.h"
#include "main_scene.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Synth.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenShake.h"
#include "engine/save/Prefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/GameController.h"
#include "game/Sfx.h"
#include "sdk/Sundrel.h"
#include "vehicles/VehicleMovement.h"
#include "vehicles/VehicleSpawner.h"
#include "vehicles_fixture.h"

namespace {

using engine::Audio;

std::vector<engine::VoiceStart> StartsOf(const std::string& name) {
    std::vector<engine::VoiceStart> out;
    engine::SoundId id = Audio::Find(name);
    for (const engine::VoiceStart& s : Audio::capture()->starts())
        if (s.sound == id) out.push_back(s);
    return out;
}

class SoundScene : public main_scene::MainScene {
protected:
    SoundScene() {
        settings.seed = 7;
        settings.launch = false;
    }
    void SetUp() override {
        MainScene::SetUp();
        Launch([this] {
            renderer = rt->AddSystem<engine::NullRenderer>();
            std::string error;
            ASSERT_TRUE(Audio::Open(
                std::make_unique<engine::CaptureAudioDevice>(engine::CaptureAudioDevice::Config{"", true}), error))
                << error;
            sfx::RegisterSounds();
        });
    }
    void TearDown() override {
        Audio::Close();
        MainScene::TearDown();
    }
    void AfterFrame() override {
        if (auto* shake = engine::ScreenShake::Current()) {
            maxTrauma = std::max(maxTrauma, shake->trauma());
            maxFlash = std::max(maxFlash, shake->flashAlpha());
        }
    }
    // Level 2: two small buses. Starts it and waits for the first bus at the stop.
    void StartLevelTwo() {
        StartLevel(2);
        ASSERT_TRUE(WaitStopped(900));
    }
    // Holds until the first bus bursts, then lets the aftermath play out for two seconds.
    void HoldUntilBurst() {
        Press();
        for (int i = 0; i < 2400 && !GameController::IsGameOver(); ++i) Frames(1);
        ASSERT_TRUE(GameController::IsGameOver());
        Release();
        Frames(120);
    }

    engine::NullRenderer* renderer = nullptr;
    float maxTrauma = 0.f, maxFlash = 0.f;
};

TEST_F(SoundScene, HoldingABusPlaysPopsRisingWithTheFillThenCreaksThenOneBang) {
    StartLevelTwo();
    const int capacity = bus()->capacity;
    HoldUntilBurst();
    const std::vector<float>& mix = Audio::capture()->samples();
    const int rate = Audio::capture()->sampleRate();

    // One bang and one debris rattle, audible where they start.
    std::vector<engine::VoiceStart> bangs = StartsOf("bang");
    ASSERT_EQ(bangs.size(), 1u);
    EXPECT_EQ(StartsOf("debris").size(), 1u);
    const size_t bangAt = bangs[0].frame;
    ASSERT_LT(bangAt + rate / 10, mix.size());
    EXPECT_GT(engine::synth::Rms(mix.data() + bangAt, rate / 10), 0.15f);
    EXPECT_LE(engine::synth::Peak(mix.data(), mix.size()), 1.f);

    // One pop per boarding, each higher than the one before (never lower), from near the
    // bottom of the range to the top.
    std::vector<engine::VoiceStart> pops = StartsOf("pop");
    ASSERT_GE(static_cast<int>(pops.size()), capacity);
    for (size_t i = 1; i < pops.size(); ++i) EXPECT_GE(pops[i].rate, pops[i - 1].rate) << "pop " << i;
    EXPECT_LT(pops.front().rate, sfx::BoardingRate(0.1f));
    EXPECT_GT(pops.back().rate, sfx::BoardingRate(0.95f));

    // Listening: the mix just after an early pop is lower than just after a late one (zero
    // crossings of the first 15 ms, before creaks start at 80 %).
    auto pitchAfter = [&](const engine::VoiceStart& s) {
        return engine::synth::ZeroCrossingRate(mix.data() + s.frame, static_cast<size_t>(rate * 0.015f), rate);
    };
    // Only a pop heard on its own: no other one starting from 50 ms before it to the end of the
    // window (boardings a frame apart overlap).
    auto alone = [&](const engine::VoiceStart& s) {
        const uint64_t before = static_cast<uint64_t>(rate * 0.05f), after = static_cast<uint64_t>(rate * 0.015f);
        for (const auto& o : pops)
            if (&o != &s && o.frame + before >= s.frame && o.frame <= s.frame + after) return false;
        return true;
    };
    const engine::VoiceStart* early = nullptr;
    const engine::VoiceStart* late = nullptr;
    for (const auto& p : pops) {
        if (!alone(p)) continue;
        if (!early && p.rate >= sfx::BoardingRate(0.15f)) early = &p;
        if (p.rate <= sfx::BoardingRate(0.75f)) late = &p;
    }
    ASSERT_TRUE(early && late);
    EXPECT_GT(pitchAfter(*late), 1.25f * pitchAfter(*early));

    // Creaks only past 80 %: none before the first pop above that fill.
    std::vector<engine::VoiceStart> creaks = StartsOf("creak");
    ASSERT_FALSE(creaks.empty());
    uint64_t firstOver = 0;
    for (const auto& p : pops)
        if (p.rate > sfx::BoardingRate(0.8f)) {
            firstOver = p.frame;
            break;
        }
    EXPECT_GE(creaks.front().frame, firstOver);
    // The doors opened with a hiss when the bus stopped.
    EXPECT_EQ(StartsOf("door_open").size(), 1u);
}

TEST_F(SoundScene, SoundActiveZeroPlaysNothingAtAll) {
    engine::Prefs::SetInt("SoundActive", 0);
    StartLevelTwo();
    HoldUntilBurst();
    EXPECT_TRUE(Audio::capture()->starts().empty());
    EXPECT_EQ(Audio::capture()->peak(), 0.f);
    EXPECT_GT(Audio::capture()->frames(), 0u);  // the capture ran; it heard silence
}

TEST_F(SoundScene, TheShakeFollowsTheImpactsAndEndsAtRest) {
    StartLevelTwo();
    HoldUntilBurst();
    engine::ScreenShake* shake = engine::ScreenShake::Current();
    ASSERT_TRUE(shake);
    EXPECT_GT(maxTrauma, 0.9f);  // the burst is the heavy impact (boarding pulses are 0.3)
    EXPECT_GT(maxFlash, 0.3f);
    // Two seconds after the burst the camera is exactly where it stands.
    EXPECT_TRUE(shake->atRest());
    engine::Camera* cam = engine::Camera::main();
    ASSERT_TRUE(cam);
    const engine::CameraView* view = nullptr;
    for (const auto& v : renderer->frame().views)
        if (v.camera == cam) view = &v;
    ASSERT_TRUE(view);
    EXPECT_EQ(view->view, cam->worldToCameraMatrix());
}

TEST_F(SoundScene, NoShakeAndNoFlashWithHapticsOff) {
    engine::Prefs::SetInt("HapticActive", 0);
    StartLevelTwo();
    HoldUntilBurst();
    EXPECT_EQ(maxTrauma, 0.f);
    EXPECT_EQ(maxFlash, 0.f);
    engine::ScreenShake* shake = engine::ScreenShake::Current();
    EXPECT_TRUE(!shake || shake->atRest());
    EXPECT_FALSE(StartsOf("bang").empty());  // the sound is not tied to the haptics
}

// Fifty passengers boarding in one frame (the real AddPassenger path) stay four pop voices, and
// the mix stays under full scale.
struct PopFlood : vehicles_test::LevelFixture {
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(Audio::Open(std::make_unique<engine::CaptureAudioDevice>(engine::CaptureAudioDevice::Config{"", true}),
                                error));
        engine::Prefs::OpenInMemory();
        sfx::RegisterSounds();
        LevelFixture::SetUp();
    }
    void TearDown() override {
        Audio::Close();
        engine::Prefs::Close();
    }
};

TEST_F(PopFlood, FiftyPopsInOneFrameDoNotClip) {
    GameController::PeopleCount = 200;
    spawner->SpawnBus(0, VehicleData{0, -1, 0.f});
    vehicles::VehicleMovement* v = spawner->busList.back();
    v->gameObject()->SetActive(true);
    v->capacity = 100;
    Frame();
    for (int i = 0; i < 50; ++i) v->AddPassenger(MakePassenger());
    EXPECT_EQ(StartsOf("pop").size(), 50u);
    EXPECT_LE(Audio::mixer()->ActiveVoices(Audio::Find("pop")), 4);
    Frame(30);
    const std::vector<float>& mix = Audio::capture()->samples();
    float peak = engine::synth::Peak(mix.data(), mix.size());
    EXPECT_LE(peak, 1.f);
    EXPECT_GT(peak, 0.3f);  // and it did sound
}

// A player's clicks on buttons and toggles tick, through the real hit test; a disabled button and
// a click made from code stay quiet.
TEST(ClickSound, EveryPlayerClickTicksOnce) {
    engine::Runtime rt;
    engine::Prefs::OpenInMemory();
    std::string error;
    ASSERT_TRUE(Audio::Open(std::make_unique<engine::CaptureAudioDevice>(engine::CaptureAudioDevice::Config{"", true}),
                            error));
    sfx::RegisterSounds();
    engine::Screen::SetSize(540, 960);
    engine::Canvas* canvas = engine::CreateCanvas("Canvas");
    auto make = [&](const char* name, glm::vec2 pos) {
        engine::GameObject* go = engine::CreateUIObject(name, canvas->transform());
        engine::GetRect(go)->SetPlacement({0.5f, 0.5f}, pos, {300, 150});
        go->AddComponent<engine::Image>();
        return go;
    };
    auto* button = make("Button", {0, 300})->AddComponent<engine::Button>();
    auto* disabled = make("Disabled", {0, 0})->AddComponent<engine::Button>();
    disabled->interactable = false;
    auto* toggle = make("Toggle", {0, -300})->AddComponent<engine::Toggle>();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    rt.Frame(1.f / 60.f);
    auto tap = [&](engine::Component* c) {
        glm::vec2 p = engine::GetRect(c->gameObject())->screenRect().center();
        engine::Input::Queue({engine::PointerAction::Press, p});
        rt.Frame(1.f / 60.f);
        engine::Input::Queue({engine::PointerAction::Release, p});
        rt.Frame(1.f / 60.f);
    };
    auto ticks = [] { return StartsOf("click").size(); };
    tap(button);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ticks(), 1u);
    tap(disabled);
    EXPECT_EQ(ticks(), 1u);
    tap(toggle);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(ticks(), 2u);
    button->Click();
    rt.Frame(1.f / 60.f);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(ticks(), 2u);
    Audio::Close();
    engine::Prefs::Close();
}

}  // namespace
