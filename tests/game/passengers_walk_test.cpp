// People: the hold-to-walk behaviour, door and seat targets, boarding by trigger contact.
#include <gtest/gtest.h>

#include <glm/gtx/norm.hpp>

#include "economy/IncrementalCanvasManager.h"
#include "passengers_stage.h"

using namespace passengers_test;
using passengers::People;

namespace {

float Horizontal(const glm::vec3& v) { return glm::length(glm::vec2(v.x, v.z)); }

class WalkTest : public PassengerStage {
protected:
    // `n` waiting passengers at the stop, woken.
    void Crowd(int n) {
        spawner->SpawnWayfolk(n, 0);
        Frames(1);
    }
    // Holds the touch for `frames` frames (press on the first).
    void Hold(int frames) {
        Press();
        Frames(frames);
    }
};

TEST_F(WalkTest, HoldingWhileTheVehicleDrivesMovesNobodyAndTheCrowdStartsTheFrameItStands) {
    Crowd(10);
    TestBus b = BuildBus(kBusPos + glm::vec3(-30.f, 0.f, 0.f));
    busSpawner->currentBus = b.vm;
    Frames(1);
    b.vm->SetTargetPos(kBusPos);  // drives towards the stop
    b.vm->speed = 0.5f;
    std::vector<glm::vec3> before;
    for (People* p : Waiting()) before.push_back(p->transform()->position());

    Hold(30);  // 15 units of 30 driven: still on the way
    ASSERT_TRUE(b.vm->canMove);
    auto waiting = Waiting();
    for (size_t i = 0; i < waiting.size(); ++i) {
        EXPECT_EQ(waiting[i]->transform()->position(), before[i]);
        EXPECT_TRUE(waiting[i]->rb->isKinematic());
        EXPECT_FALSE(waiting[i]->currentDoor);
    }

    // Arrives (and opens its doors) while the touch stays held: the next frame every passenger
    // takes a door, the one after they walk.
    while (b.vm->canMove) Frames(1);
    Frames(1);
    for (People* p : Waiting()) EXPECT_TRUE(p->currentDoor) << "no door target";
    Frames(1);
    for (People* p : Waiting()) {
        EXPECT_FALSE(p->rb->isKinematic());
        EXPECT_NEAR(Horizontal(p->rb->velocity()), 8.f, 1e-3f);
    }
}

TEST_F(WalkTest, WalkingWritesVelocityTowardsTheNearestOpenDoor) {
    Crowd(12);
    TestBus b = StandingBus();
    Hold(3);
    int checked = 0;
    for (People* p : Waiting()) {
        const glm::vec3 pos = p->transform()->position();
        vehicles::Door* nearest = glm::distance(b.doors[0]->pos(), pos) < glm::distance(b.doors[1]->pos(), pos)
                                      ? b.doors[0] : b.doors[1];
        EXPECT_EQ(p->currentDoor.get(), nearest);
        EXPECT_NEAR(p->targetPos.y, pos.y, 0.01f);  // at its own height
        const glm::vec3 v = p->rb->velocity();
        EXPECT_NEAR(glm::length(v), 8.f, 1e-3f);
        glm::vec3 to = nearest->pos() - pos;
        to.y = 0;
        // Heading: towards the door (the last frame's step changed the bearing only slightly).
        EXPECT_GT(glm::dot(glm::normalize(v), glm::normalize(to)), 0.98f);
        ++checked;
    }
    EXPECT_EQ(checked, 12);
}

TEST_F(WalkTest, NoOpenDoorLogsNullDoorAndNobodyMoves) {
    Crowd(3);
    TestBus b = StandingBus();
    b.doors[0]->Open(false);
    b.doors[1]->Open(false);
    Hold(4);
    // Every held frame, every passenger looks again.
    EXPECT_EQ(Count("NULL DOOR!!!"), 3 * 4);
    for (People* p : Waiting()) {
        EXPECT_TRUE(p->rb->isKinematic());
        EXPECT_FALSE(p->currentDoor);
    }
}

TEST_F(WalkTest, ReleasingLeavesWalkersGlidingAndANewPressDropsSeatTargets) {
    Crowd(20);
    TestBus b = StandingBus();
    b.vm->quickTapDelay = 1000.f;  // keep the doors open on release
    // Walk until someone has a seat target but has not boarded yet.
    Press();
    People* seeker = nullptr;
    for (int i = 0; i < 240 && !seeker; ++i) {
        Frames(1);
        for (People* p : Waiting())
            if (p->hasSeatPos) seeker = p;
    }
    ASSERT_NE(seeker, nullptr);

    // Release: velocities are no longer written, drag and friction slow the crowd down.
    Release();
    Frames(1);
    const float speedAtRelease = Horizontal(seeker->rb->velocity());
    Frames(3);
    std::vector<People*> gliding;
    for (People* p : Waiting())
        if (!p->rb->isKinematic()) gliding.push_back(p);
    ASSERT_FALSE(gliding.empty());
    float total = 0;
    for (People* p : gliding) total += Horizontal(p->rb->velocity());
    EXPECT_GT(total / gliding.size(), 0.5f);  // still moving
    EXPECT_LT(total / gliding.size(), 8.f);   // but no longer pushed
    (void)speedAtRelease;
    Frames(120);
    for (People* p : Waiting()) EXPECT_LT(Horizontal(p->rb->velocity()), 0.5f);

    // A new press clears the seat targets of everyone still outside.
    bool anySeat = false;
    for (People* p : Waiting()) anySeat |= p->hasSeatPos;
    ASSERT_TRUE(anySeat);
    Press();
    Frames(1);
    for (People* p : Waiting()) EXPECT_FALSE(p->hasSeatPos);
}

TEST_F(WalkTest, AClosedDoorSendsItsWalkersToAnotherOpenDoor) {
    Crowd(20);
    TestBus b = StandingBus();
    Hold(3);
    std::vector<People*> toLeft;
    for (People* p : Waiting())
        if (p->currentDoor.get() == b.doors[0]) toLeft.push_back(p);
    ASSERT_FALSE(toLeft.empty());
    b.doors[0]->Open(false);
    Frames(3);
    for (People* p : toLeft) {
        if (p->insideVehicle) continue;
        EXPECT_EQ(p->currentDoor.get(), b.doors[1]);
        EXPECT_FALSE(p->hasSeatPos);
    }
}

TEST_F(WalkTest, BoardingThroughASeatTriggerAddsEachPassengerOnce) {
    GameController::PeopleCount = 40;
    Crowd(40);
    TestBus b = StandingBus();
    b.vm->quickTapDelay = 1000.f;
    Press();
    for (int i = 0; i < 60 * 8 && b.vm->passengerCount < 40; ++i) Frames(1);

    EXPECT_EQ(b.vm->passengerCount, 40);
    EXPECT_EQ(GameController::PeopleCount, 0);
    ASSERT_EQ(b.vm->m_Passengers.size(), 40u);
    std::vector<People*> seen;
    for (auto& r : b.vm->m_Passengers) {
        ASSERT_TRUE(r);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), r.get()), 0) << "boarded twice";
        seen.push_back(r.get());
        EXPECT_TRUE(r->insideVehicle);
        EXPECT_EQ(r->transform()->parent(), b.vm->passengersTf.get());
        EXPECT_EQ(r->gameObject()->layer, engine::Physics::NameToLayer("Passenger"));
        // Inside the walls.
        glm::vec3 local = b.root->InverseTransformPoint(r->transform()->position());
        EXPECT_LT(std::abs(local.x), 4.5f);
        EXPECT_LT(std::abs(local.z), 1.5f);
    }
}

TEST_F(WalkTest, AWaitingPassengerNeverBoardsAnOutVehicle) {
    Crowd(10);
    TestBus b = StandingBus(BusType::Out);
    Hold(120);
    EXPECT_EQ(b.vm->passengerCount, 0);
    for (People* p : Waiting()) {
        EXPECT_FALSE(p->currentDoor);
        EXPECT_TRUE(p->rb->isKinematic());
    }
    // Even pushed onto its seat trigger, it stays outside.
    People* p = Waiting().front();
    p->transform()->SetPosition(kBusPos + glm::vec3(0.f, 0.6f, 0.f));
    Frames(10);
    EXPECT_EQ(b.vm->passengerCount, 0);
    EXPECT_FALSE(p->insideVehicle);
}

TEST_F(WalkTest, TheTapThatClosesTheSkinShopDoesNotStartTheCrowdTheNextPressDoes) {
    // No cohort manager in the scene: the cohort defaults hold, with the skin shop cohort on.
    auto* shop = GameObject::Create("Shop")->AddComponent<economy::IncrementalCanvasManager>();
    Crowd(6);
    StandingBus();
    shop->isIncrementalUIShown = true;
    Hold(20);  // the press closes the strip; holding on after it does not walk
    EXPECT_FALSE(shop->IsIncrementalUiShown());
    for (People* p : Waiting()) {
        EXPECT_TRUE(p->hasToClickAgain);
        EXPECT_TRUE(p->rb->isKinematic());
        EXPECT_FALSE(p->currentDoor);
    }
    Release();
    Frames(1);
    Hold(3);
    for (People* p : Waiting()) {
        EXPECT_FALSE(p->hasToClickAgain);
        EXPECT_FALSE(p->rb->isKinematic());
    }
}

TEST_F(WalkTest, OnABridgeLevelPassengersHeadForTheBridgeFirst) {
    GameController::currentLevelType = LevelType::Bridge;
    Box("BridgeTargetA", nullptr, {-5.f, 0.5f, 2.f}, {6.f, 1.f, 1.f}, true, "BridgeTarget");
    Crowd(8);  // waiting area centred at z = 8, behind the bridge target
    StandingBus();
    Hold(2);
    for (People* p : Waiting()) {
        EXPECT_TRUE(p->IsBridge);
        EXPECT_FALSE(p->currentDoor);
        EXPECT_NEAR(p->targetPos.x, -5.f, 1e-4f);
        EXPECT_NEAR(p->targetPos.z, 2.f, 1e-4f);
    }
    for (int i = 0; i < 120; ++i) Frames(1);
    // Once over the target they make for the doors.
    int onward = 0;
    for (auto& r : spawner->peopleList) onward += !r->IsBridge;
    EXPECT_EQ(onward, 8);
}

}  // namespace
