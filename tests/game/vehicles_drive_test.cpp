// Driving, arrival, the touch rules and the departure outcomes, played headless by the pointer.
#include "vehicles_fixture.h"

#include "engine/render/Animator.h"
#include "vehicles/Door.h"

namespace {

using vehicles_test::LevelFixture;

struct DriveTest : LevelFixture {
    // Spawns `count` vehicles of template 0 and sends the first off, as the start of play does.
    vehicles::VehicleMovement* Start(int count, int people) {
        GameController::PeopleCount = people;
        std::vector<VehicleData> list(count, VehicleData{0, -1, 0.f});
        spawner->SpawnBuses(list);
        gc->lvlBarFillCount = count;
        spawner->StartNextBus();
        return spawner->currentBus;
    }
    bool AtStop(vehicles::VehicleMovement* v) { return v->isStopped(); }
    // Holds for `frames` frames, then releases.
    void Hold(int frames) {
        Press();
        Frame(frames);
        Release();
        Frame();
    }
};

TEST_F(DriveTest, FirstVehicleDrivesToTheStopBrakesOnceAndOpens) {
    vehicles::VehicleMovement* bus = Start(2, 50);
    ASSERT_TRUE(bus);
    EXPECT_TRUE(bus->gameObject()->activeSelf());
    EXPECT_TRUE(bus->canMove);  // dispatched in the same frame as StartNextBus
    int frames = 0;
    glm::vec3 last = bus->transform()->position();
    while (!AtStop(bus) && frames < 1000) {
        Frame();
        ++frames;
        glm::vec3 p = bus->transform()->position();
        if (!AtStop(bus)) {
            EXPECT_LE(glm::distance(p, last), bus->speed + 1e-4f);  // fixed step per frame
        }
        last = p;
    }
    ASSERT_TRUE(AtStop(bus));
    glm::vec3 stop = road->GetChild(1)->position();
    EXPECT_LE(std::abs(bus->transform()->position().x - stop.x), 0.1f);
    EXPECT_TRUE(bus->brakeAnimPlayed);
    EXPECT_EQ(bus->stopIdx, 1);
    Frame(30);
    for (auto* d : bus->gameObject()->GetComponentsInChildren<vehicles::Door>())
        EXPECT_TRUE(d->isOpen && !d->move) << d->gameObject()->name;
    // The second vehicle waits, inactive, at the entry point.
    ASSERT_EQ(spawner->busList.size(), 2u);
    EXPECT_FALSE(spawner->busList[1]->gameObject()->activeSelf());
}

TEST_F(DriveTest, ReleaseWhileApproachingDoesNothing) {
    vehicles::VehicleMovement* bus = Start(2, 50);
    Hold(30);
    EXPECT_FALSE(bus->isDoorsClosed);
    EXPECT_FALSE(bus->touchReleased);
}

struct HoldCase {
    int holdFrames;  // at 60 frames per second
    bool closesOnRelease;
};
struct HoldTest : DriveTest, ::testing::WithParamInterface<HoldCase> {};

// The hold is timed from the first held frame to the release frame: 18 frames = 0.3 s,
// 17 frames = 0.283 s.
TEST_P(HoldTest, ReleaseClosesOnlyAfterAFullHold) {
    const HoldCase c = GetParam();
    vehicles::VehicleMovement* bus = Start(2, 50);
    ASSERT_TRUE(RunUntil([&] { return AtStop(bus); }));
    Press();
    Frame(c.holdFrames);
    Release();
    Frame();
    EXPECT_EQ(bus->isDoorsClosed, c.closesOnRelease);
    if (!c.closesOnRelease) {
        EXPECT_TRUE(bus->touchReleased);
        bus->AddPassenger(MakePassenger());  // the next boarding closes the doors
        EXPECT_TRUE(bus->isDoorsClosed);
        EXPECT_EQ(bus->stopIdx, 2);
    }
}
INSTANTIATE_TEST_SUITE_P(Holds, HoldTest,
                         ::testing::Values(HoldCase{2, false}, HoldCase{17, false}, HoldCase{18, true},
                                           HoldCase{40, true}));

TEST_F(DriveTest, NewPressCancelsAQuickRelease) {
    vehicles::VehicleMovement* bus = Start(2, 50);
    ASSERT_TRUE(RunUntil([&] { return AtStop(bus); }));
    Hold(5);
    EXPECT_TRUE(bus->touchReleased);
    Press();
    Frame();
    EXPECT_FALSE(bus->touchReleased);
    bus->AddPassenger(MakePassenger());
    EXPECT_FALSE(bus->isDoorsClosed);
}

TEST_F(DriveTest, DepartureSendsTheNextVehicleAndLeaves) {
    vehicles::VehicleMovement* bus = Start(2, 50);
    ASSERT_TRUE(RunUntil([&] { return AtStop(bus); }));
    Hold(30);
    ASSERT_TRUE(bus->isDoorsClosed);
    EXPECT_EQ(spawner->oldBus.get(), bus);
    ASSERT_EQ(spawner->busList.size(), 1u);  // passengers remain: it left the list
    vehicles::VehicleMovement* next = spawner->busList[0];
    EXPECT_EQ(spawner->currentBus.get(), next);
    EXPECT_FALSE(next->canMove);  // dispatched nextBusDelay later
    Frame(static_cast<int>(spawner->nextBusDelay * 60.f) + 2);
    EXPECT_TRUE(next->canMove);
    // Doors shut, the wait, then off to the exit point, where it disappears.
    ASSERT_TRUE(RunUntil([&] { return bus->tookOff; }, 200));
    ASSERT_TRUE(RunUntil([&] { return !bus->gameObject()->activeSelf(); }, 2000));
    EXPECT_EQ(bus->stopIdx, 3);
    EXPECT_TRUE(GameController::IsPlaying());
}

TEST_F(DriveTest, LastPassengerClosesTheDoorsAndWinsAfterTheWait) {
    vehicles::VehicleMovement* bus = Start(2, 3);
    ASSERT_TRUE(RunUntil([&] { return AtStop(bus); }));
    for (int i = 0; i < 3; ++i) bus->AddPassenger(MakePassenger());
    EXPECT_TRUE(bus->isDoorsClosed);
    EXPECT_EQ(spawner->busList.size(), 2u);  // no passenger left: it stays in the list
    ASSERT_TRUE(RunUntil([] { return GameController::IsLevelCompleted(); }, 400));
    EXPECT_TRUE(bus->gameObject()->activeSelf());  // not sent to the exit; the controller drives it off
}

TEST_F(DriveTest, OutOfVehiclesWithPassengersLeftLoses) {
    vehicles::VehicleMovement* bus = Start(1, 50);
    ASSERT_TRUE(RunUntil([&] { return AtStop(bus); }));
    bus->AddPassenger(MakePassenger());
    Hold(30);
    ASSERT_TRUE(bus->isDoorsClosed);
    EXPECT_TRUE(spawner->busList.empty());
    // The departure routine (doors shut + busWaitTime) and the spawner (1.5 s real time) race;
    // whichever comes first ends the level, and the vehicle drives off.
    ASSERT_TRUE(RunUntil([] { return GameController::IsGameOver(); }, 400));
    ASSERT_TRUE(RunUntil([&] { return bus->moveRight || !bus->gameObject()->activeSelf(); }, 200));
}

struct WaitCase {
    int vehicles;
    int waitFrames;  // from the last door shut to setting off
};
struct WaitTest : DriveTest, ::testing::WithParamInterface<WaitCase> {};

// The first vehicle of a level of four or more waits busWaitTime - 0.5 s.
TEST_P(WaitTest, FirstVehicleWaitBeforeLeaving) {
    const WaitCase c = GetParam();
    vehicles::VehicleMovement* bus = Start(c.vehicles, 500);
    ASSERT_TRUE(RunUntil([&] { return AtStop(bus); }));
    Hold(30);
    ASSERT_TRUE(RunUntil([&] { return bus->tookOff; }, 300));
    int n = 0;
    while (!bus->canMove && n < 300) {
        Frame();
        ++n;
    }
    EXPECT_NEAR(n, c.waitFrames, 2);
}
INSTANTIATE_TEST_SUITE_P(Levels, WaitTest, ::testing::Values(WaitCase{3, 60}, WaitCase{4, 30}));

}  // namespace
