// Behind the lose screen the world sleeps: played in the real Main scene by the pointer, the
// crowd left at a lost level (and the burst vehicle's parts) fall asleep, the bots walk on, and a
// revive wakes everything so the level plays on. Behind the win screen nothing is stopped: the
// next level goes on in the same world.
#include <gtest/gtest.h>

#include <string>

#include "content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/save/Prefs.h"
#include "engine/ui/Selectable.h"
#include "game/ABTestManager.h"
#include "game/GameController.h"
#include "game/RestBehindScreens.h"
#include "sdk/Sundrel.h"
#include "ui_click.h"
#include "vehicles/VehicleMovement.h"
#include "vehicles/VehicleSpawner.h"

namespace {

class RestScene : public ::testing::Test {
protected:
    void SetUp() override {
        GameController::ResetStaticState();
        engine::Prefs::OpenInMemory();
        Sundrel::Reset();
        engine::Random::InitState(7);
        rt = std::make_unique<engine::Runtime>();
        Sundrel::Configure({"", true, "", true, 0.2f});  // rewarded videos on, 0.2 s long
        ASSERT_TRUE(content::RegisterAllContent()) << content::LoadError();
        vehicles::VehicleSpawner::isEnvInit = false;
    }
    void TearDown() override {
        rt.reset();
        GameController::ResetStaticState();
        Sundrel::Reset();
        engine::Prefs::Close();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt->Frame(1.f / 60.f);
    }
    void Press() { engine::Input::Queue({engine::PointerAction::Press, {270.f, 480.f}}); }
    void Release() { engine::Input::Queue({engine::PointerAction::Release, {270.f, 480.f}}); }
    void StartLevel(int level) {
        engine::Prefs::SetInt("Level", level);
        engine::Prefs::SetInt("HalloweenPopUp", 1);  // a returning player put the seasonal panel away
        engine::SceneManager::LoadSceneNow("Preload");
        Frames(3);
        Press();
        Frames(1);
        Release();
        Frames(1);
        ASSERT_TRUE(GameController::IsPlaying());
    }
    vehicles::VehicleMovement* Bus() {
        auto* s = vehicles::VehicleSpawner::Instance();
        return s ? s->currentBus.get() : nullptr;
    }
    void WaitStopped() {
        for (int i = 0; i < 1200 && !(Bus() && Bus()->isStopped()); ++i) Frames(1);
        ASSERT_TRUE(Bus() && Bus()->isStopped());
    }
    RestBehindScreens* Rest() { return engine::FindObjectOfType<RestBehindScreens>(); }
    // The dynamic bodies in the world, bots apart, and how many of them sleep.
    struct Bodies {
        int dynamic = 0, asleep = 0, bots = 0, botsAsleep = 0;
    };
    Bodies Count() {
        Bodies b;
        const int bot = engine::Physics::NameToLayer("Bot");
        for (engine::Rigidbody* rb : engine::FindObjectsOfType<engine::Rigidbody>()) {
            if (rb->isKinematic()) continue;
            if (rb->gameObject()->layer == bot) {
                ++b.bots;
                b.botsAsleep += rb->IsSleeping();
                continue;
            }
            ++b.dynamic;
            b.asleep += rb->IsSleeping();
        }
        return b;
    }
    // Waits for a button of that name on top at its centre and clicks it there.
    void Click(const std::string& name) {
        uiclick::ClickWhenUp(name, [this] { Frames(1); });
    }

    std::unique_ptr<engine::Runtime> rt;
};

}  // namespace

TEST_F(RestScene, TheLostLevelSleepsBehindTheLoseScreenAndARevivePlaysOn) {
    StartLevel(4);
    ABTestManager::Instance()->flags.TestingReviveAllTime = true;  // the lose screen offers a revive
    WaitStopped();
    // Held through: more walk in than the bus seats, and it bursts.
    Press();
    for (int i = 0; i < 3600 && GameController::IsPlaying(); ++i) Frames(1);
    ASSERT_TRUE(GameController::IsGameOver());
    Frames(4 * 60);  // the lose screen is up; the crowd and the parts have come to rest

    const Bodies behind = Count();
    ASSERT_GT(behind.dynamic, 10) << "walked passengers and the burst vehicle's parts";
    EXPECT_EQ(behind.asleep, behind.dynamic) << "everything still behind the screen sleeps";
    EXPECT_GT(behind.bots, 0);
    EXPECT_LT(behind.botsAsleep, behind.bots) << "the bots walk on";
    EXPECT_GT(Rest()->sleeping(), 0);

    Release();
    Frames(1);
    Click("ReviveButton");
    for (int i = 0; i < 120 && !GameController::IsPlaying(); ++i) Frames(1);
    ASSERT_TRUE(GameController::IsPlaying());
    EXPECT_EQ(Rest()->sleeping(), 0);
    EXPECT_EQ(Count().asleep, 0) << "a revive wakes what slept";

    // And the level plays on: the crowd walks in again while held.
    WaitStopped();
    const int before = Bus()->passengerCount;
    Press();
    for (int i = 0; i < 600 && Bus() && Bus()->passengerCount == before && GameController::IsPlaying(); ++i) Frames(1);
    ASSERT_NE(Bus(), nullptr);
    EXPECT_GT(Bus()->passengerCount, before);
    Release();
}

TEST_F(RestScene, BehindTheWinScreenTheWorldMovesOnForTheNextLevel) {
    StartLevel(2);
    WaitStopped();
    // A short hold sets the crowd walking (dynamic bodies), then the level is won as from the
    // testers' menu, with the crowd still at the stop.
    Press();
    Frames(40);
    Release();
    Frames(1);
    ASSERT_TRUE(GameController::IsPlaying());
    GameController::Instance()->LevelCompleted();
    ASSERT_TRUE(GameController::IsLevelCompleted());
    Frames(4 * 60);
    // The next level plays on in this world with what is left of this one: nothing is stopped.
    EXPECT_GT(Count().dynamic, 0) << "the crowd that walked";
    EXPECT_EQ(Rest()->sleeping(), 0);

    Click("NoThanksButton");
    for (int i = 0; i < 120 && !GameController::IsPlaying(); ++i) Frames(1);
    ASSERT_TRUE(GameController::IsPlaying());
    EXPECT_EQ(GameController::Level, 3);
}
