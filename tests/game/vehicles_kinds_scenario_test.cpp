// Every vehicle type on every level kind, in the real main scene, played by the pointer: won by
// letting go of each vehicle in time, lost by holding the first one until it bursts. And a save
// at level 25 on a Train group (the group the draw gives once the authored order has run out)
// plays and ends.
#include <cstdio>

#include "engine/physics/Rigidbody.h"

#include "vehicles_train_scene.h"

namespace {

using trains_test::MainScene;

struct Case {
    VehicleType type;
    int level;  // an early authored level of its kind with more than one vehicle
    LevelType kind;
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(ToString(info.param.type)) + ToString(info.param.kind);
}

class Kinds : public MainScene, public ::testing::WithParamInterface<Case> {
protected:
    // Lets go of each vehicle once it holds `fill` of its seats and its share of the crowd (the
    // last one: once everyone left is aboard, which closes its doors), and returns whether the
    // level was won.
    bool PlayToTheEnd(float fill) {
        for (int served = 0; served < 12 && GameController::IsPlaying(); ++served) {
            if (!WaitStopped()) break;
            vehicles::VehicleMovement* v = bus();
            HoldForShare(fill);
            EXPECT_LE(v->passengerCount, v->capacity) << "a timed release burst vehicle " << served;
        }
        for (int i = 0; i < 600 && GameController::IsPlaying(); ++i) Frames(1);
        return GameController::IsLevelCompleted();
    }
};

TEST_P(Kinds, WonByLettingGoInTimeLostByABurst) {
    const Case c = GetParam();
    StartLevel(c.level, c.type);
    ASSERT_EQ(GameController::levelType(), c.kind);
    const int vehicles = static_cast<int>(spawner()->busList.size());
    ASSERT_GE(vehicles, 2);
    EXPECT_TRUE(PlayToTheEnd(0.9f)) << "left: " << GameController::PeopleCount;
    EXPECT_EQ(GameController::PeopleCount, 0);
    EXPECT_TRUE(HasEvent("LevelWin"));
    EXPECT_FALSE(HasEvent("LevelFail"));

    TearDown();
    SetUp();
    StartLevel(c.level, c.type);
    ASSERT_TRUE(WaitStopped());
    vehicles::VehicleMovement* first = bus();
    ASSERT_GT(GameController::PeopleCount, first->capacity) << "the crowd cannot burst the first vehicle";
    Press();
    for (int i = 0; i < 2400 && !GameController::IsGameOver(); ++i) Frames(1);
    ASSERT_TRUE(GameController::IsGameOver());
    EXPECT_GT(first->passengerCount, first->capacity);
    EXPECT_FALSE(first->transform()->Find("BackWall")) << "the burst removed it";
    EXPECT_TRUE(HasEvent("LevelFail"));
}

INSTANTIATE_TEST_SUITE_P(
    EveryTypeAndKind, Kinds,
    ::testing::Values(Case{VehicleType::Bus, 2, LevelType::Simple}, Case{VehicleType::Bus, 3, LevelType::Bridge},
                      Case{VehicleType::Bus, 10, LevelType::Bonus}, Case{VehicleType::Bus, 6, LevelType::DoubleRoad},
                      Case{VehicleType::Boat, 2, LevelType::Simple}, Case{VehicleType::Boat, 3, LevelType::Bridge},
                      Case{VehicleType::Boat, 10, LevelType::Bonus}, Case{VehicleType::Boat, 6, LevelType::DoubleRoad},
                      Case{VehicleType::Train, 2, LevelType::Simple}, Case{VehicleType::Train, 3, LevelType::Bridge},
                      Case{VehicleType::Train, 10, LevelType::Bonus},
                      Case{VehicleType::Train, 6, LevelType::DoubleRoad}),
    CaseName);

// A revive after a burst carriage: the replacement is coupled at the end, the head brings the
// next carriage to the stop, and the level can still be won.
TEST_F(MainScene, ARevivedTrainBringsTheNextCarriageAndCanStillBeWon) {
    StartLevel(18, VehicleType::Train);  // Simple, five carriages
    ASSERT_TRUE(WaitStopped());
    vehicles::VehicleMovement* burst = bus();
    Press();
    for (int i = 0; i < 2400 && !GameController::IsGameOver(); ++i) Frames(1);
    Release();
    ASSERT_TRUE(GameController::IsGameOver());
    Frames(60);
    const size_t left = spawner()->busList.size();
    vehicles::VehicleMovement* next = spawner()->busList.size() > 1 ? spawner()->busList[1].get() : nullptr;
    ASSERT_TRUE(next);
    GameController::Instance()->OnRevive();  // what a watched revive video calls
    ASSERT_TRUE(GameController::IsPlaying());
    EXPECT_EQ(spawner()->busList.size(), left) << "the burst carriage is replaced";
    ASSERT_TRUE(WaitStopped());
    EXPECT_EQ(bus(), next) << "the head skipped a carriage";
    EXPECT_NE(bus(), burst);
    EXPECT_NEAR(bus()->transform()->position().x, engine::GameObject::Find("Road")->transform()->GetChild(1)->position().x,
                0.11f);
    for (int served = 0; served < 12 && GameController::IsPlaying(); ++served) {
        if (!WaitStopped()) break;
        HoldForShare();
    }
    for (int i = 0; i < 600 && GameController::IsPlaying(); ++i) Frames(1);
    EXPECT_TRUE(GameController::IsLevelCompleted()) << "left: " << GameController::PeopleCount;
}

// The save that used to hang: level 25, past the authored order, on a Train group. Its recipe
// is drawn for the group; the level has carriages, is played, and ends.
TEST_F(MainScene, ASaveAtLevel25OnATrainGroupPlaysAndEnds) {
    engine::Prefs::SetInt("Level", 25);
    engine::Prefs::SetInt("VehicleTypeOrderIdx", 99);  // the authored order is used up
    engine::Prefs::SetInt("VehicleTypeIdx", static_cast<int>(VehicleType::Train));
    engine::SceneManager::LoadSceneNow("Preload");
    Frames(3);
    ASSERT_EQ(GameController::vehicleType(), VehicleType::Train);
    ASSERT_FALSE(spawner()->busList.empty());
    ASSERT_TRUE(spawner()->ServedHead());
    ASSERT_GT(GameController::PeopleCount, 0);
    Press();
    Frames(1);
    Release();
    Frames(1);
    ASSERT_TRUE(GameController::IsPlaying());
    ASSERT_TRUE(WaitStopped()) << "no carriage came to the stop";
    for (int served = 0; served < 12 && GameController::IsPlaying(); ++served) {
        if (!WaitStopped()) break;
        HoldUntil(spawner()->busList.size() == 1 ? 2.f : 0.9f, 1800);
    }
    for (int i = 0; i < 600 && GameController::IsPlaying(); ++i) Frames(1);
    EXPECT_TRUE(GameController::IsLevelCompleted() || GameController::IsGameOver())
        << "the level did not end; state " << ToString(GameController::State());
}

}  // namespace

namespace {

// A departed carriage's load rides along kinematic: fixed in the carriage while the train moves
// on, and the level still carries on to the next carriage.
TEST_F(MainScene, ADepartedCarriagesLoadRidesAlongAsItStands) {
    StartLevel(18, VehicleType::Train);  // Simple, five carriages
    ASSERT_TRUE(WaitStopped());
    vehicles::VehicleMovement* first = bus();
    ASSERT_NE(first->passengersTf.get(), nullptr);
    HoldUntil(0.8f);
    ASSERT_TRUE(first->isDoorsClosed);
    std::vector<engine::Rigidbody*> riders;
    for (int i = 0; i < 240 && riders.empty(); ++i) {
        Frames(1);
        for (auto* rb : first->passengersTf->gameObject()->GetComponentsInChildren<engine::Rigidbody>(false))
            if (rb->isKinematic()) riders.push_back(rb);
    }
    ASSERT_GT(riders.size(), static_cast<size_t>(first->passengerCount) / 2) << "the load rides kinematic";
    std::vector<glm::vec3> local;
    for (auto* rb : riders) local.push_back(first->transform()->InverseTransformPoint(rb->transform()->position()));
    const glm::vec3 from = first->transform()->position();
    Frames(90);
    EXPECT_GT(glm::distance(first->transform()->position(), from), 1.f) << "the train moved on";
    for (size_t i = 0; i < riders.size(); ++i) {
        const glm::vec3 now = first->transform()->InverseTransformPoint(riders[i]->transform()->position());
        EXPECT_LT(glm::distance(now, local[i]), 1e-3f) << "rider " << i;
    }
    EXPECT_TRUE(GameController::IsPlaying());
}

}  // namespace
