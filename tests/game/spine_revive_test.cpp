// A lost level continued after the rewarded video, played in the real Main scene by the pointer:
// held until the vehicle bursts, the lose screen's revive clicked through the hit test. The
// revived level is whole: the crowd that waited for the failed vehicle, in the looks it wore; the
// failed vehicle replaced by a fresh one of its
// kind; nothing left from before the loss (no passenger, rider, body or collider of it in the
// physics world, every freed object gone within a few frames); and it can still be won.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Selectable.h"
#include "game/ABTestManager.h"
#include "game/GameController.h"
#include "passengers/People.h"
#include "passengers/PeopleSpawner.h"
#include "ui_click.h"
#include "vehicles/VehicleMovement.h"
#include "vehicles/VehicleSpawner.h"
#include "vehicles_train_scene.h"

namespace {

using passengers::People;
using passengers::PeopleSpawner;

struct Case {
    int level;
    int servedFirst;  // vehicles played carefully before the one held until it bursts
    const char* what;
};

class Revive : public trains_test::MainScene, public ::testing::WithParamInterface<Case> {
protected:
    Revive() {
        settings.rewarded = true;  // the lose screen offers the revive
        settings.videoSeconds = 0.2f;
    }

    // Clicks the named button once it can be hit (the lose screen slides in).
    void ClickWhenUp(const std::string& name) {
        uiclick::ClickWhenUp(name, [this] { Frames(1); });
    }

    // Bullet objects whose collider or body is not a live component of an active object.
    static int StaleInWorld() {
        std::set<const void*> live;
        for (engine::Rigidbody* rb : engine::FindObjectsOfType<engine::Rigidbody>()) live.insert(rb);
        for (engine::Collider* c : engine::FindObjectsOfType<engine::Collider>()) live.insert(c);
        const auto& objects = engine::PhysicsWorld::Get()->impl().world->getCollisionObjectArray();
        int stale = 0;
        for (int i = 0; i < objects.size(); ++i) {
            const auto* b = static_cast<const engine::physics_detail::BodyRec*>(objects[i]->getUserPointer());
            const void* owner = b->rb ? static_cast<const void*>(b->rb) : b->col ? static_cast<const void*>(b->col->col) : nullptr;
            stale += live.count(owner) == 0;
        }
        return stale;
    }
};

TEST_P(Revive, TheRevivedLevelIsWholeAndCanBeWon) {
    const Case c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartLevel(c.level));
    ABTestManager::Instance()->flags.TestingReviveAllTime = true;  // a revive at any vehicle
    for (int i = 0; i < c.servedFirst; ++i) {
        ASSERT_TRUE(WaitStopped());
        vehicles::VehicleMovement* served = bus();
        HoldForShare();
        // Until it has gone (a hold too short to shut the doors is held again).
        for (int f = 1; f < 1800 && bus() == served && GameController::IsPlaying(); ++f) {
            if (f % 120 == 0 && served->isStopped() && !served->isDoorsClosed) HoldUntil(2.f, 10);
            Frames(1);
        }
        ASSERT_NE(bus(), served) << "the vehicle served first never left";
    }
    ASSERT_TRUE(WaitStopped());
    PeopleSpawner* ps = PeopleSpawner::Instance();
    const int crowd = GameController::PeopleCount;
    const int vehicles = static_cast<int>(spawner()->busList.size());
    engine::Ref<vehicles::VehicleMovement> failed = bus();
    const int capacity = failed->capacity, levelIdx = failed->levelIdx;
    std::set<std::string> looks;
    for (const auto& r : ps->peopleList)
        if (!r->insideVehicle) looks.insert(r->gameObject()->name);

    Press();
    for (int i = 0; i < 3000 && GameController::IsPlaying(); ++i) Frames(1);  // held until it bursts
    Release();
    ASSERT_TRUE(GameController::IsGameOver());
    // Those waiting and those aboard the failed vehicle (riders of one gone before ride on).
    std::vector<engine::Ref<People>> before(ps->peopleList.begin(), ps->peopleList.end());
    ASSERT_NO_FATAL_FAILURE(ClickWhenUp("ReviveButton"));
    for (int i = 0; i < 300 && !GameController::IsPlaying(); ++i) Frames(1);  // the video
    ASSERT_TRUE(GameController::IsPlaying());

    EXPECT_EQ(GameController::PeopleCount, crowd);
    // The failed vehicle is replaced by a fresh one of its kind, and nobody from before is left.
    EXPECT_FALSE(failed);
    EXPECT_EQ(static_cast<int>(spawner()->busList.size()), vehicles);
    vehicles::VehicleMovement* fresh = spawner()->busList.back();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->capacity, capacity);
    EXPECT_EQ(fresh->levelIdx, levelIdx);
    int stale = 0;
    for (const engine::Ref<People>& p : before) stale += p.get() != nullptr;
    EXPECT_EQ(stale, 0) << "passengers from before the loss";
    EXPECT_EQ(StaleInWorld(), 0) << "bodies or colliders of destroyed or inactive objects in the physics world";

    ASSERT_TRUE(WaitStopped());
    Frames(1);
    // Everyone alive is the spawner's or rides a vehicle gone before, the waiting crowd is the
    // count to carry, in the looks it wore.
    std::set<People*> listed;
    for (const auto& r : ps->peopleList) listed.insert(r.get());
    std::set<vehicles::VehicleMovement*> queued;
    for (const auto& v : spawner()->busList) queued.insert(v.get());
    int waiting = 0;
    for (People* p : engine::FindObjectsOfType<People>(true)) {
        EXPECT_TRUE(listed.count(p) || (p->insideVehicle && !queued.count(p->currentBus.get())))
            << "a passenger neither waiting, nor aboard a vehicle to come, nor riding one gone";
        if (p->insideVehicle) continue;
        ++waiting;
        EXPECT_TRUE(looks.count(p->gameObject()->name)) << p->gameObject()->name << ": a look the crowd did not wear";
    }
    EXPECT_EQ(waiting, GameController::PeopleCount);
    EXPECT_EQ(StaleInWorld(), 0);
    Frames(30);
    EXPECT_EQ(engine::Runtime::Get().unfreedCount(), 0u) << "the old crowd is freed within a few frames";

    for (int served = 0; served < 12 && GameController::IsPlaying(); ++served) {
        if (!WaitStopped()) break;
        HoldForShare();
    }
    for (int i = 0; i < 600 && GameController::IsPlaying(); ++i) Frames(1);
    EXPECT_TRUE(GameController::IsLevelCompleted()) << "left: " << GameController::PeopleCount;
}

INSTANTIATE_TEST_SUITE_P(Kinds, Revive,
                         ::testing::Values(Case{4, 0, "ABusWithAnotherToCome"}, Case{7, 1, "TheSecondOfThreeBoats"},
                                           Case{8, 0, "BoatsAtABridge"}, Case{18, 0, "ATrain"}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.what); });

}  // namespace
