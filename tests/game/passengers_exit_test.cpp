// People on an alighting (Out) vehicle: the waypoint chain out of the vehicle, the walk to the
// stop without the touch once past the exit point, and leaving play at the stop.
#include <gtest/gtest.h>

#include "passengers_stage.h"

using namespace passengers_test;
using passengers::People;
using passengers::Waypoint;

namespace {

class ExitTest : public PassengerStage {
protected:
    // Waypoints of the test bus: the floor is one volume whose next point is just outside the
    // nearer door; outside each door an exit point; the stop volume where passengers leave.
    void Waypoints(TestBus& b) {
        Transform* path = GameObject::Create("ExitPath", b.root)->transform();
        for (int side = 0; side < 2; ++side) {
            const float x = side == 0 ? -2.f : 2.f;
            GameObject* next = GameObject::Create(side == 0 ? "OutL" : "OutR", path);
            next->transform()->SetLocalPosition({x, 0.5f, 2.6f});
            GameObject* floor = Box(side == 0 ? "FloorL" : "FloorR", path, {side == 0 ? -2.25f : 2.25f, 0.5f, 0.f},
                                    {4.5f, 1.f, 3.f}, true, "Waypoint");
            auto* w = floor->AddComponent<Waypoint>();
            w->chainIdx = 0;
            w->nextPoint = next->transform();
            GameObject* exit = Box(side == 0 ? "ExitL" : "ExitR", path, {x, 0.5f, 2.6f}, {1.6f, 1.f, 0.6f}, true,
                                   "Waypoint");
            auto* e = exit->AddComponent<Waypoint>();
            e->chainIdx = 1;
            e->isExitPoint = true;
        }
        // The doors' own "Door" triggers would hand out seat targets; an Out bus has none.
        for (auto* d : b.doors) d->triggerTf->gameObject()->SetActive(false);
        Box("StopVolume", nullptr, {-5.f, 0.5f, 5.5f}, {16.f, 1.f, 2.f}, true, "BusStop");
    }
};

TEST_F(ExitTest, PassengersFollowTheWaypointsOutAndPastTheExitPointWalkOnWithoutTheTouch) {
    GameController::currentLevelType = LevelType::Crossroad;
    spawner->SpawnWayfolk(5, 0);  // nobody waits on a Crossroad level; the stop position is set
    ASSERT_TRUE(spawner->peopleList.empty());
    ASSERT_EQ(passengers::PeopleSpawner::SpawnPosition, glm::vec3(-5.f, 0.6f, 0.5f));
    TestBus b = BuildBus(kBusPos, BusType::Out);
    Waypoints(b);
    busSpawner->currentBus = b.vm;
    Frames(1);
    spawner->AddWayfolkTo(b.vm, 12);
    GameController::PeopleCount = 12;
    ASSERT_EQ(b.vm->passengerCount, 12);
    b.vm->stopIdx = 1;
    b.vm->canMove = false;
    b.vm->OpenDoor();
    std::vector<People*> aboard;
    for (auto& r : b.vm->m_Passengers) aboard.push_back(r.get());

    // Without the touch nobody leaves.
    Frames(30);
    for (People* p : aboard) {
        EXPECT_TRUE(p->insideVehicle);
        EXPECT_LT(glm::length(p->rb->velocity()), 0.5f);
    }

    // Hold until the first passenger is past an exit point, then let go.
    Press();
    People* first = nullptr;
    for (int i = 0; i < 60 * 10 && !first; ++i) {
        Frames(1);
        for (People* p : aboard)
            if (p->goToBusStop) first = p;
    }
    ASSERT_NE(first, nullptr) << "nobody reached an exit point";
    EXPECT_FALSE(first->canExit);
    EXPECT_EQ(first->targetPos.x, -5.f);
    EXPECT_EQ(first->targetPos.z, 5.5f);
    Release();

    for (int i = 0; i < 60 * 5 && first->m_CanMove; ++i) Frames(1);
    // It reached the stop volume: out of the vehicle for good.
    EXPECT_FALSE(first->m_CanMove);
    EXPECT_FALSE(first->insideVehicle);
    EXPECT_FALSE(first->goToBusStop);
    EXPECT_FALSE(first->currentBus);
    EXPECT_EQ(first->transform()->parent(), spawner->transform());
    EXPECT_EQ(first->gameObject()->layer, engine::Physics::NameToLayer("PeopleMask"));
    EXPECT_FLOAT_EQ(first->rb->drag(), 1.f);
    EXPECT_LT(b.vm->passengerCount, 12);
    EXPECT_EQ(GameController::PeopleCount, b.vm->passengerCount);

    // Passengers that were not yet past an exit point stop without the touch.
    Frames(120);
    for (People* p : aboard) {
        if (p->insideVehicle && !p->goToBusStop) {
            EXPECT_LT(glm::length(p->rb->velocity()), 0.5f);
        }
    }

    // Holding again empties the vehicle.
    Press();
    for (int i = 0; i < 60 * 20 && b.vm->passengerCount > 0; ++i) Frames(1);
    EXPECT_EQ(b.vm->passengerCount, 0);
    EXPECT_EQ(GameController::PeopleCount, 0);
    for (People* p : aboard) EXPECT_FALSE(p->m_CanMove);
}

TEST_F(ExitTest, AnAlightedPassengerStopsBehaving) {
    GameController::currentLevelType = LevelType::Crossroad;
    spawner->SpawnWayfolk(0, 0);
    TestBus b = BuildBus(kBusPos, BusType::Out);
    busSpawner->currentBus = b.vm;
    Frames(1);
    spawner->AddWayfolkTo(b.vm, 2);
    GameController::PeopleCount = 2;
    Frames(1);
    b.vm->stopIdx = 1;
    b.vm->canMove = false;
    People* p = b.vm->m_Passengers.front().get();
    b.vm->RemovePassenger(p);
    EXPECT_FALSE(p->m_CanMove);
    p->targetPos = {10.f, 0.6f, 10.f};
    p->goToBusStop = true;
    p->canExit = true;
    Press();
    Frames(10);
    EXPECT_LT(glm::length(p->rb->velocity()), 0.5f);
}

}  // namespace
