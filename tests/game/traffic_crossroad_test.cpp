// Crossroad levels in the real main scene: the vehicles arrive full, the passengers get off
// while the touch is held and cross the over road to the stop between the crossing cars; a car
// that strikes one of them loses the level, and a revive sets the traffic going again.
#include "economy/IncrementalCanvasManager.h"
#include "engine/physics/Rigidbody.h"
#include "traffic_scene.h"

using namespace traffic_test;

namespace {

struct Every {
    VehicleType vehicle;
    int index;  // vehicle template: a three-door bus, boat or carriage
};

class CrossroadWin : public TrafficScene, public ::testing::WithParamInterface<Every> {};

TEST_P(CrossroadWin, FullVehiclesAreUnloadedBetweenTheCarsToAWin) {
    Open(Recipe(LevelType::Crossroad, 2, GetParam().index), GetParam().vehicle);
    ASSERT_EQ(vs->busList.size(), 2u);
    int aboard = 0;
    for (auto& v : vs->busList) {
        EXPECT_EQ(v->type, BusType::Out);
        EXPECT_GT(v->passengerCount, v->capacity / 2);  // placed on the floor grid, up to capacity - 1
        EXPECT_LE(v->passengerCount, v->capacity - 1);
        aboard += v->passengerCount;
    }
    EXPECT_EQ(GameController::PeopleCount, aboard);
    EXPECT_TRUE(passengers::PeopleSpawner::Instance()->peopleList.size() == static_cast<size_t>(aboard));

    int interrupted = 0, doorsSeen = 0;
    vehicles::VehicleMovement* last = nullptr;
    for (int i = 0; i < 60 * 90 && GameController::IsPlaying(); ++i) {
        const bool was = held;
        if (vs->isBusStopped() && vs->currentBus.get() != last) {
            last = vs->currentBus.get();
            doorsSeen += last->openDoors.empty() ? 0 : 1;
        }
        CarefulStep(1.8f);
        // Let go for a car with people still aboard the standing vehicle.
        if (was && !held && vs->isBusStopped() && vs->currentBus->passengerCount > 0) ++interrupted;
    }
    ASSERT_TRUE(GameController::IsLevelCompleted()) << "state " << static_cast<int>(GameController::State())
                                                    << ", still aboard " << GameController::PeopleCount;
    EXPECT_EQ(doorsSeen, 2);  // both vehicles (carriages) stood with their doors open
    EXPECT_GT(cars->crossingCarsSpawned(), 0);
    EXPECT_GT(interrupted, 0) << "the cars never interrupted the unloading";
    EXPECT_EQ(GameController::PeopleCount, 0);
    EXPECT_EQ(Events("LevelWin").size(), 1u);
    EXPECT_TRUE(Events("LevelFail").empty());
}

INSTANTIATE_TEST_SUITE_P(EveryVehicleType, CrossroadWin,
                         ::testing::Values(Every{VehicleType::Bus, 2}, Every{VehicleType::Boat, 2}, Every{VehicleType::Train, 2}),
                         [](const auto& info) { return std::string(ToString(info.param.vehicle)); });

// A reckless player: starts holding just before a car reaches the passengers' path and keeps
// holding; returns the struck passenger.
passengers::People* HoldIntoACar(TrafficScene& s, vehicles::VehicleSpawner* vs) {
    for (int i = 0; i < 60 * 60 && GameController::IsPlaying(); ++i) {
        float lo = 0.f, hi = 0.f;
        s.Stretch(lo, hi);
        if (vs->isBusStopped() && !s.IsHeld() && s.Cars()->SecondsUntilCarIn(lo, hi) < 0.8f) s.Hold();
        s.Step();
    }
    for (auto* p : engine::FindObjectsOfType<passengers::People>())
        if (!p->CompareTag("Human")) return p;
    return nullptr;
}

TEST_F(TrafficScene, HoldingThroughTheTrafficLosesByAStrikeAndAReviveSetsItGoingAgain) {
    Open(Recipe(LevelType::Crossroad, 2, 1), VehicleType::Bus);
    engine::Ref<vehicles::VehicleMovement> first = vs->busList[0];
    passengers::People* struck = HoldIntoACar(*this, vs);
    ASSERT_TRUE(GameController::IsGameOver());
    ASSERT_NE(struck, nullptr) << "lost, but nobody was struck";
    // The struck passenger was on its way to the stop, knocked off its feet and away.
    EXPECT_TRUE(struck->insideVehicle);
    EXPECT_FLOAT_EQ(struck->rb->mass(), 1.f);
    EXPECT_EQ(struck->rb->constraints(), engine::kConstraintsNone);
    Frames(2);
    EXPECT_GT(struck->rb->velocity().y, 0.5f);
    auto fail = Events("LevelFail");
    ASSERT_EQ(fail.size(), 1u);
    EXPECT_EQ(fail[0]["props"], nlohmann::json::parse(R"({"BusCount":2,"BusLostIndex":0})"));
    // Lost: the crossing cars halt where they are, and no more come once the wait under way
    // at the loss has run out.
    const int sent = cars->crossingCarsSpawned();
    Frames(60 * 8);
    std::vector<RoadCar*> halted = engine::FindObjectsOfType<RoadCar>();
    ASSERT_FALSE(halted.empty());
    for (RoadCar* c : halted) EXPECT_EQ(c->rb->velocity(), glm::vec3(0.f));
    EXPECT_LE(cars->crossingCarsSpawned(), sent + 1);
    const int afterLoss = cars->crossingCarsSpawned();
    Frames(60 * 8);
    EXPECT_EQ(cars->crossingCarsSpawned(), afterLoss);

    // A revive: a fresh full vehicle in place of the one being unloaded, the halted cars drive
    // on and new ones come.
    Release();  // the finger is lifted to tap the revive offer
    Frames(1);
    gc->OnRevive();
    ASSERT_TRUE(GameController::IsPlaying());
    for (RoadCar* c : halted) EXPECT_FLOAT_EQ(c->rb->velocity().x, -c->speed);
    EXPECT_FALSE(first);  // replaced
    ASSERT_FALSE(vs->busList.empty());
    EXPECT_EQ(vs->busList.back()->type, BusType::Out);
    Frames(60 * 6);
    EXPECT_GT(cars->crossingCarsSpawned(), afterLoss);
    // The vehicles left all come full, and the count to unload is what they carry.
    int aboard = 0;
    for (auto& v : vs->busList) aboard += v->passengerCount;
    EXPECT_EQ(GameController::PeopleCount, aboard);
    // Played carefully from here, the level is won.
    for (int i = 0; i < 60 * 90 && GameController::IsPlaying(); ++i) CarefulStep(1.8f);
    EXPECT_TRUE(GameController::IsLevelCompleted());
}

}  // namespace

namespace {

// The in-scene continuation into a Crossroad level and out of it: the next level's first vehicle
// drives in from behind the entry already full and alighting, the crossing traffic runs on that
// section's over road while it is played, and stops for the boarding level after it.
TEST_F(TrafficScene, TheContinuationLeadsIntoACrossroadLevelAndOutOfIt) {
    Open({Recipe(LevelType::Simple, 1, 0), Recipe(LevelType::Crossroad, 2, 1), Recipe(LevelType::Simple, 1, 0)},
         VehicleType::Bus);
    auto playBoarding = [&] {
        // Everyone fits the one vehicle: hold until its doors close on the last passenger.
        ASSERT_TRUE(RunUntil([&] { return vs->isBusStopped(); }, 60 * 20));
        // The skin shop strip shows between levels: a tap puts it away.
        for (int i = 0; i < 10 && economy::IncrementalCanvasManager::Instance() &&
                        economy::IncrementalCanvasManager::Instance()->IsIncrementalUiShown();
             ++i) {
            Press();
            Frames(2);
            Release();
            Frames(20);
        }
        Press();
        ASSERT_TRUE(RunUntil([&] { return !GameController::IsPlaying(); }, 60 * 30));
        Release();
        ASSERT_TRUE(GameController::IsLevelCompleted());
        Frames(90);
    };
    playBoarding();
    EXPECT_EQ(cars->crossingCarsSpawned(), 0);
    gc->OnInterstitialCallback();  // the win screen's continue
    ASSERT_EQ(GameController::Level, 2);
    ASSERT_EQ(GameController::levelType(), LevelType::Crossroad);
    ASSERT_TRUE(GameController::IsPlaying());
    vehicles::VehicleMovement* first = vs->busList[0];
    EXPECT_EQ(first->type, BusType::Out);
    EXPECT_TRUE(first->currBusStopMove);
    EXPECT_EQ(first->passengerCount, GameController::PeopleCount - vs->busList[1]->passengerCount);
    for (int i = 0; i < 60 * 90 && GameController::IsPlaying(); ++i) CarefulStep(1.8f);
    ASSERT_TRUE(GameController::IsLevelCompleted()) << "still aboard " << GameController::PeopleCount;
    const int sent = cars->crossingCarsSpawned();
    EXPECT_GT(sent, 0);
    // The crossing cars ran on this section's over road.
    EXPECT_NE(engine::GameObject::Find("overRoad1"), nullptr);
    Frames(90);
    gc->OnInterstitialCallback();
    ASSERT_EQ(GameController::levelType(), LevelType::Simple);
    EXPECT_EQ(vs->busList[0]->type, BusType::In);
    playBoarding();
    EXPECT_EQ(cars->crossingCarsSpawned(), sent);  // the crossing ended with its level
}

}  // namespace
