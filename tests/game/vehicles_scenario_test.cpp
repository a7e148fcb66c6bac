// The core loop in the real Main scene, played headless by the pointer: a level of two buses
// won by holding and letting go near full, and lost by holding too long.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/save/Prefs.h"
#include "game/GameController.h"
#include "sdk/Sundrel.h"
#include "vehicles/VehicleMovement.h"
#include "vehicles/VehicleSpawner.h"

namespace {

namespace fs = std::filesystem;

class VehicleScenario : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("rs_vehicles_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        GameController::ResetStaticState();
        engine::Prefs::OpenInMemory();
        Sundrel::Reset();
        engine::Random::InitState(7);
        rt = std::make_unique<engine::Runtime>();
        Sundrel::Configure({"", false, dir.string(), true, 0.5f});
        ASSERT_TRUE(content::RegisterAllContent()) << content::LoadError();
        vehicles::VehicleSpawner::isEnvInit = false;
    }
    void TearDown() override {
        rt.reset();
        GameController::ResetStaticState();
        Sundrel::Reset();
        engine::Prefs::Close();
        fs::remove_all(dir);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt->Frame(1.f / 60.f);
    }
    // The middle of the portrait screen: over the crowd, clear of the HUD.
    void Press() { engine::Input::Queue({engine::PointerAction::Press, {270.f, 480.f}}); }
    void Release() { engine::Input::Queue({engine::PointerAction::Release, {270.f, 480.f}}); }
    bool HasEvent(const std::string& name) {
        std::ifstream in(dir / "analytics.jsonl");
        for (std::string line; std::getline(in, line);)
            if (nlohmann::json::parse(line)["event"] == name) return true;
        return false;
    }
    // Level 2 of the authored recipes: two small buses for 85 % of their seats.
    void StartLevelTwo() { StartLevel(2, 2); }
    void StartLevel(int level, size_t vehicles) {
        engine::Prefs::SetInt("Level", level);
        engine::SceneManager::LoadSceneNow("Preload");
        Frames(3);
        ASSERT_TRUE(spawner()) << "no vehicle spawner in the Main scene";
        ASSERT_EQ(spawner()->busList.size(), vehicles);
        Press();
        Frames(1);
        Release();
        Frames(1);
        ASSERT_TRUE(GameController::IsPlaying());
    }
    vehicles::VehicleSpawner* spawner() { return vehicles::VehicleSpawner::Instance(); }
    vehicles::VehicleMovement* bus() { return spawner() ? spawner()->currentBus.get() : nullptr; }
    bool WaitStopped(int maxFrames = 900) {
        for (int i = 0; i < maxFrames; ++i) {
            if (bus() && bus()->isStopped()) return true;
            Frames(1);
        }
        return false;
    }
    // Holds until the current vehicle holds `fill` of its capacity (or `maxFrames` pass).
    int HoldUntil(float fill, int maxFrames = 1200) {
        vehicles::VehicleMovement* v = bus();
        Press();
        int n = 0;
        while (n < maxFrames && v->passengerCount < fill * v->capacity && !GameController::IsGameOver()) {
            Frames(1);
            ++n;
        }
        Release();
        Frames(1);
        return v->passengerCount;
    }

    fs::path dir;
    std::unique_ptr<engine::Runtime> rt;
};

TEST_F(VehicleScenario, TwoBusesWonByLettingGoInTime) {
    StartLevelTwo();
    const int total = GameController::PeopleCount;
    ASSERT_GT(total, 0);
    ASSERT_TRUE(WaitStopped());
    vehicles::VehicleMovement* first = bus();
    // Bodies keep gliding in for a moment after the release, so the player lets go a little
    // before the vehicle is full.
    int aboard = HoldUntil(0.8f);
    EXPECT_GT(aboard, 0);
    EXPECT_LE(aboard, first->capacity);
    EXPECT_TRUE(first->isDoorsClosed);
    Frames(60);
    EXPECT_LE(first->passengerCount, first->capacity);
    EXPECT_TRUE(GameController::IsPlaying());
    // The second bus comes in; everyone left boards it.
    ASSERT_TRUE(WaitStopped());
    ASSERT_NE(bus(), first);
    HoldUntil(1.1f, 1800);
    for (int i = 0; i < 600 && !GameController::IsLevelCompleted(); ++i) Frames(1);
    EXPECT_TRUE(GameController::IsLevelCompleted());
    EXPECT_EQ(GameController::PeopleCount, 0);
    EXPECT_TRUE(HasEvent("LevelWin"));
    EXPECT_FALSE(HasEvent("LevelFail"));
}

TEST_F(VehicleScenario, HoldingTooLongBlowsTheBusAndLoses) {
    StartLevelTwo();
    ASSERT_TRUE(WaitStopped());
    vehicles::VehicleMovement* first = bus();
    Press();
    int maxBeforeLoss = 0;
    for (int i = 0; i < 2400 && !GameController::IsGameOver(); ++i) {
        maxBeforeLoss = first->passengerCount;
        Frames(1);
    }
    ASSERT_TRUE(GameController::IsGameOver());
    // Still intact at capacity; the step that took it past capacity blew it apart.
    EXPECT_LE(maxBeforeLoss, first->capacity);
    EXPECT_GT(first->passengerCount, first->capacity);
    EXPECT_FALSE(first->transform()->Find("BackWall"));  // the explosion removed it
    EXPECT_TRUE(HasEvent("LevelFail"));
    EXPECT_FALSE(HasEvent("LevelWin"));
}

// A careful player lets go when the vehicle is nearly full: the doors close at once and only
// the few bodies already in the doorway get in after the release, so a vehicle let go at
// 90 % ends up 95-100 % full, not burst. Level 2 opens with the smallest bus (30 seats),
// level 4 with the two-door city bus (44 seats), each in front of a crowd larger than it holds.
TEST_F(VehicleScenario, LettingGoNearFullLetsOnlyTheDoorwayIn) {
    struct Case {
        int level;
        size_t vehicles;
    };
    for (Case c : {Case{2, 2}, Case{4, 2}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        TearDown();
        SetUp();
        StartLevel(c.level, c.vehicles);
        ASSERT_TRUE(WaitStopped());
        vehicles::VehicleMovement* v = bus();
        ASSERT_GT(GameController::PeopleCount, v->capacity);
        const int atRelease = HoldUntil(0.9f);
        ASSERT_LT(atRelease, v->capacity) << "the flow jumped past the release point";
        EXPECT_TRUE(v->isDoorsClosed);
        Frames(120);
        const int tail = v->passengerCount - atRelease;
        std::printf("level %d: capacity %d, %d aboard at the release, %d more after it\n", c.level, v->capacity,
                    atRelease, tail);
        EXPECT_LE(tail, 3) << "bodies kept pouring in after the doors closed";
        EXPECT_LE(v->passengerCount, v->capacity);
        EXPECT_FALSE(GameController::IsGameOver());
    }
}

}  // namespace
