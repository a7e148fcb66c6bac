// Every level can be won: played headless in the real Main scene by the pointer, a careful player
// carries every passenger of a three-vehicle double-road level, nobody on a bridge level ends up
// in the canal, a release at 90 % lets only the doorway in, a level whose vehicle never comes is
// lost with the lose screen, a skip at a group's last level loads the next group once, and a
// tap on the lose screen's retry while the skip's reload is on its way still leaves a world.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "content/Content.h"
#include "main_scene.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/save/Prefs.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "game/GameController.h"
#include "game/LevelTable.h"
#include "passengers/People.h"
#include "passengers/PeopleSpawner.h"
#include "sdk/Sundrel.h"
#include "vehicles/Door.h"
#include "vehicles/VehicleMovement.h"
#include "vehicles/VehicleSpawner.h"

namespace {


class Winnable : public main_scene::MainScene {
protected:
    Winnable() {
        settings.seed = 7;
        settings.rewarded = true;
        settings.videoSeconds = 0.2f;
    }
    void StartLevel(int level, bool mustPlay = true) { MainScene::StartLevel(level, std::nullopt, mustPlay); }
    // Level 6, the first group's last, held until the bus bursts, with the lose screen up and
    // offering the skip (the revive already spent).
    void BurstAtAGroupsLastLevel() {
        StartLevel(6);
        GameController::Instance()->HasAlreadyRevived = true;  // the lose screen then offers the skip
        ASSERT_TRUE(WaitStopped());
        Press();
        for (int i = 0; i < 3000 && GameController::IsPlaying(); ++i) Frames(1);  // held until it bursts
        Release();
        ASSERT_TRUE(GameController::IsGameOver());
        Frames(150);
    }
    bool Over() { return !GameController::IsPlaying(); }
    // A careful player: holds while the vehicle stands at the stop and lets go at `fill` of its
    // seats, or keeps holding until the stop is empty when everyone left fits. Calls `each` every
    // frame. Returns once the level has ended or `maxFrames` have passed.
    template <class F>
    void PlayCarefully(float fill, int maxFrames, F each) {
        for (int frame = 0; frame < maxFrames && !Over();) {
            if (!WaitStopped()) break;
            vehicles::VehicleMovement* v = bus();
            const bool allFit = v->passengerCount + GameController::PeopleCount <= v->capacity;
            const int target = allFit ? v->capacity : static_cast<int>(fill * static_cast<float>(v->capacity));
            Press();
            int quiet = 0, last = v->passengerCount;
            while (!Over() && v->passengerCount < target && GameController::PeopleCount > 0 && quiet < 240) {
                Frames(1);
                each();
                ++frame;
                quiet = v->passengerCount == last ? quiet + 1 : 0;
                last = v->passengerCount;
            }
            Release();
            for (int i = 0; i < 30 && !Over(); ++i) {
                Frames(1);
                each();
                ++frame;
            }
            if (!Over() && !v->isDoorsClosed) {  // a too-short hold: hold and let go again
                Press();
                Frames(30);
                Release();
            }
            while (!Over() && bus() == v) {
                Frames(1);
                each();
                ++frame;
            }
        }
        for (int i = 0; i < 240 && GameController::IsPlaying(); ++i) Frames(1);
    }
};

// Level 9: three boats, the second on the second road. The ones the second boat leaves in its
// lane walk back up the island's kerb to the third.
TEST_F(Winnable, ThreeVehicleDoubleRoadLevelCarriesEveryone) {
    StartLevel(9);
    ASSERT_EQ(GameController::levelType(), LevelType::DoubleRoad);
    ASSERT_EQ(spawner()->busList.size(), 3u);
    PlayCarefully(0.9f, 6000, [] {});
    EXPECT_TRUE(GameController::IsLevelCompleted());
    EXPECT_EQ(GameController::PeopleCount, 0);
    EXPECT_TRUE(Waiting().empty()) << Waiting().size() << " passengers left behind";
}

// Bridge levels with buses (3) and boats (8): part of the crowd is put where the crowd pushes it,
// at the deck's edges and corners and beside its mouth on the far bank; nobody may end up below
// the deck (in the canal or the water), and the level is still won.
TEST_F(Winnable, BridgeCrowdAtTheDeckEdgesNeverFallsIn) {
    for (int level : {3, 8}) {
        SCOPED_TRACE("level " + std::to_string(level));
        TearDown();
        SetUp();
        StartLevel(level);
        ASSERT_EQ(GameController::levelType(), LevelType::Bridge);
        std::vector<passengers::People*> crowd = Waiting();
        ASSERT_GT(crowd.size(), 30u);
        engine::GameObject* bridge = engine::GameObject::Find("bridge" + std::to_string(GameController::CurrentEnvChild));
        ASSERT_TRUE(bridge);
        const float cx = bridge->transform()->position().x;
        const glm::vec3 edges[] = {{6.7f, 0.6f, -3.3f}, {-6.7f, 0.6f, -3.3f}, {6.7f, 0.6f, 1.f},  {-6.7f, 0.6f, 1.f},
                                   {6.7f, 0.6f, 4.8f},  {-6.7f, 0.6f, 4.8f}, {7.5f, 0.6f, 6.3f}, {-7.5f, 0.6f, 6.3f},
                                   {8.2f, 0.6f, 6.8f},  {-8.2f, 0.6f, 6.8f}, {7.2f, 0.6f, 7.5f}, {-7.2f, 0.6f, 7.5f},
                                   {6.4f, 0.6f, 9.f},   {-6.4f, 0.6f, 9.f},  {5.f, 0.6f, -3.4f},  {-5.f, 0.6f, -3.4f}};
        size_t k = 0;
        for (const glm::vec3& e : edges) crowd[k++]->transform()->SetPosition({cx + e.x, e.y, e.z});
        float lowest = 10.f;
        PlayCarefully(0.9f, 6000, [&] {
            for (auto* p : Waiting()) lowest = std::min(lowest, p->transform()->position().y);
        });
        // Standing on the road a passenger's middle is at 0.2; in the canal it is at -1.
        EXPECT_GT(lowest, 0.f) << "a waiting passenger went below the deck";
        EXPECT_TRUE(GameController::IsLevelCompleted());
        EXPECT_TRUE(Waiting().empty()) << Waiting().size() << " passengers left behind";
    }
}

// A careful player lets go at 90 % in front of a crowd larger than the vehicle: the doors shut
// on release, and only the few already in a doorway get in after it (at most 3 for a bus, 5 for
// a boat or a train carriage). Levels 4 (a two-door bus), 19 (a bus behind a bridge), 21 (a bus
// on the double road's island), 7 (a boat), 12 (a boat behind a bridge), 16 (a train behind a
// bridge).
TEST_F(Winnable, ReleaseAtNinetyPercentLetsOnlyTheDoorwayIn) {
    for (int level : {4, 19, 21, 7, 12, 16}) {
        SCOPED_TRACE("level " + std::to_string(level));
        TearDown();
        SetUp();
        StartLevel(level);
        ASSERT_TRUE(WaitStopped());
        const int maxTail = GameController::vehicleType() == VehicleType::Bus ? 3 : 5;
        vehicles::VehicleMovement* v = bus();
        ASSERT_GT(GameController::PeopleCount, v->capacity);
        const int target = static_cast<int>(0.9f * static_cast<float>(v->capacity));
        Press();
        for (int i = 0; i < 1800 && v->passengerCount < target; ++i) Frames(1);
        Release();
        Frames(1);
        const int atRelease = v->passengerCount;
        ASSERT_TRUE(v->isDoorsClosed);
        ASSERT_LE(atRelease, v->capacity);
        Frames(180);
        const int tail = v->passengerCount - atRelease;
        std::printf("level %d: capacity %d, %d aboard at the release, %d more after it\n", level, v->capacity,
                    atRelease, tail);
        EXPECT_LE(tail, maxTail);
        EXPECT_LE(v->passengerCount, v->capacity);
        EXPECT_FALSE(GameController::IsGameOver());
    }
}

// The last seats fill at a pace a person can time: in the first two groups a player who lets go
// a quarter second after the vehicle reaches 93 % of its seats lets in at most an eighth of its
// seats more (so such a player bursts it now and then, not always), on the fastest-filling
// vehicles there (a one-door minibus, buses and a three-door boat fed by a bridge crowd, a boat).
// With the crowd pouring at full pace to the end, a three-door bus took 20 more in that quarter
// second.
TEST_F(Winnable, AQuarterSecondLateReleaseAtNinetyThreePercentLetsInOnlyAFewMore) {
    for (int level : {2, 3, 7, 12}) {
        SCOPED_TRACE("level " + std::to_string(level));
        TearDown();
        SetUp();
        StartLevel(level);
        ASSERT_TRUE(WaitStopped());
        vehicles::VehicleMovement* v = bus();
        ASSERT_GT(GameController::PeopleCount + v->passengerCount, v->capacity) << "the crowd could not burst it";
        const int target = static_cast<int>(0.93f * static_cast<float>(v->capacity) + 0.5f);
        Press();
        int frames = 0;
        for (; frames < 1800 && v->passengerCount < target && !Over(); ++frames) Frames(1);
        ASSERT_LT(frames, 1800) << "the vehicle never reached 93 %";
        const int atDecision = v->passengerCount;
        Frames(15);  // the player's reaction time
        Release();
        Frames(240);
        std::printf("level %d: capacity %d, %d at 93 %%, %d at departure\n", level, v->capacity, atDecision,
                    v->passengerCount);
        EXPECT_LE(v->passengerCount - atDecision, v->capacity / 8 + 1);
    }
}

// Train levels, a Simple one (18) and a DoubleRoad one (17): part of the crowd is put at the
// platform's edge beyond both ends of the carriage at the stop, where the crowd presses it. Nobody
// may get down into the track bed beyond a carriage (the coupling gaps, the locomotive and the
// stop's side walls close every way back up from there), and the level is still won.
TEST_F(Winnable, TrainCrowdAtThePlatformEdgeStaysOffTheTrack) {
    for (int level : {18, 17}) {
        SCOPED_TRACE("level " + std::to_string(level));
        TearDown();
        SetUp();
        StartLevel(level);
        ASSERT_EQ(GameController::vehicleType(), VehicleType::Train);
        std::vector<passengers::People*> crowd = Waiting();
        ASSERT_GT(crowd.size(), 30u);
        const float cx = passengers::PeopleSpawner::SpawnPosition.x;  // the carriages stop centred here
        size_t k = 0;
        for (float dx : {5.8f, 6.4f, 7.f, 7.8f, 8.6f, 9.5f})
            for (float side : {-1.f, 1.f}) crowd[k++]->transform()->SetPosition({cx + side * dx, 0.6f, -3.35f});
        int inTrack = 0;
        PlayCarefully(0.9f, 9000, [&] {
            vehicles::VehicleMovement* v = bus();
            if (!v || !v->isStopped()) return;
            const float half = v->transform()->GetChild(0)->localScale().x / 2.f;
            for (auto* p : Waiting()) {
                const glm::vec3 q = p->transform()->position();
                if (q.z < -3.75f && std::fabs(q.x - v->transform()->position().x) > half + 0.2f) ++inTrack;
            }
        });
        EXPECT_EQ(inTrack, 0) << "passenger-frames in the track bed beyond the carriage";
        EXPECT_TRUE(GameController::IsLevelCompleted());
        EXPECT_TRUE(Waiting().empty()) << Waiting().size() << " passengers left behind";
    }
}

// A waiting passenger that falls off the ground (dropped into the water beside the quay) or is
// carried off down the line (shut into a departing vehicle's doorway without boarding) rejoins
// the crowd at the stop instead of leaving the level unwinnable.
TEST_F(Winnable, APassengerOutOfEveryVehiclesReachRejoinsTheCrowd) {
    const struct {
        const char* what;
        glm::vec3 offset;  // from the waiting area's centre
    } cases[] = {{"fallen into the water", {0.f, -6.6f, -7.f}}, {"carried 35 down the line", {-35.f, -0.37f, -4.f}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        StartLevel(7);  // boats at a quay
        ASSERT_TRUE(WaitStopped());
        std::vector<passengers::People*> crowd = Waiting();
        ASSERT_FALSE(crowd.empty());
        passengers::People* lost = crowd.front();
        const glm::vec3 stop = passengers::PeopleSpawner::SpawnPosition;
        lost->transform()->SetPosition(stop + c.offset);
        Frames(2);
        EXPECT_GT(lost->transform()->position().y, 0.f);
        EXPECT_LT(glm::distance(lost->transform()->position(), stop), 4.f) << "not back at the waiting area";
        PlayCarefully(0.9f, 9000, [] {});
        EXPECT_TRUE(GameController::IsLevelCompleted());
        EXPECT_TRUE(Waiting().empty()) << Waiting().size() << " passengers left behind";
    }
}

// A knot of waiting passengers pushed out ahead of the bus at the stop, along its lane: walking
// in, they press against the waiting area's wall or the bus's front, which stand between them and
// the door they make for. Each gets nowhere, yet none is alone; they walk back to the waiting area
// and in from there, and the level is won with everyone aboard.
TEST_F(Winnable, AKnotPushedAheadOfTheBusStillBoards) {
    for (int level : {1, 20}) {  // one bus that holds the whole crowd; the long buses of a Bonus level
        SCOPED_TRACE("level " + std::to_string(level));
        TearDown();
        SetUp();
        StartLevel(level);
        ASSERT_TRUE(WaitStopped());
        vehicles::VehicleMovement* v = bus();
        std::vector<passengers::People*> crowd = Waiting();
        ASSERT_GT(crowd.size(), 8u);
        // The front of the vehicle's solid parts, its rails too (it drives towards -x).
        float front = 1e9f;
        for (engine::Collider* c : v->gameObject()->GetComponentsInChildren<engine::Collider>())
            if (!c->isTrigger()) front = std::min(front, c->bounds().min().x);
        const glm::vec3 door = v->GetClosestDoor(v->transform()->position())->pos();
        ASSERT_LT(front, door.x - 1.5f);
        size_t k = 0;
        for (float dx : {0.35f, 0.85f})
            for (float z : {door.z - 0.2f, door.z - 0.7f, door.z - 1.2f})
                crowd[k++]->transform()->SetPosition({front - dx, door.y, z});
        // The Bonus level has about as many passengers as seats: filled to 90 % the buses before
        // the last left it more than it holds on 5 of 8 seeds (at 93 %: none), whoever was in the knot.
        PlayCarefully(0.93f, 20000, [] {});
        EXPECT_TRUE(GameController::IsLevelCompleted());
        EXPECT_TRUE(Waiting().empty()) << Waiting().size() << " passengers left behind";
    }
}

// A level whose vehicle cannot be spawned, or cannot reach the stop, ends as a loss with the lose
// screen instead of leaving the player at an empty stop.
TEST_F(Winnable, LevelWithoutAVehicleAtTheStopIsLost) {
    for (bool spawnable : {false, true}) {
        SCOPED_TRACE(spawnable ? "vehicle stuck on the way" : "no vehicle spawned");
        TearDown();
        SetUp();
        auto table = engine::Resources::LoadAsset<LevelTable>(content::kLevelTableAsset);
        ASSERT_TRUE(table);
        const LevelTable saved = *table;
        if (!spawnable) table->levels[0].vehicleList.clear();
        const int errorsBefore = engine::Log::Count(engine::LogLevel::Error);
        StartLevel(1, spawnable);
        *table = saved;
        if (spawnable) {
            ASSERT_TRUE(bus());
            bus()->speed = 0.f;  // it never gets there
        }
        int frames = 0;
        while (GameController::IsPlaying() && frames < 60 * 30) {
            Frames(1);
            ++frames;
        }
        EXPECT_TRUE(GameController::IsGameOver());
        EXPECT_GT(engine::Log::Count(engine::LogLevel::Error), errorsBefore);
        if (spawnable) {
            EXPECT_GE(frames, static_cast<int>(60 * vehicles::VehicleSpawner::kStallSeconds) - 2);
        }
        Frames(120);
        engine::GameObject* lose = engine::GameObject::Find("SkipButton");
        engine::GameObject* revive = engine::GameObject::Find("ReviveButton");
        EXPECT_TRUE((lose && lose->activeInHierarchy()) || (revive && revive->activeInHierarchy()))
            << "no lose screen";
        EXPECT_EQ(Events("LevelFail"), 1);
    }
}

// A skip at the last level of a group (6) resets the group and loads the scene once: one new
// controller, one "GameStarted", the next group's first level in play.
TEST_F(Winnable, SkipAtAGroupsLastLevelLoadsTheSceneOnce) {
    ASSERT_NO_FATAL_FAILURE(BurstAtAGroupsLastLevel());
    // Tap the skip through the real hit test.
    engine::Button* skip = nullptr;
    for (engine::Button* b : engine::FindObjectsOfType<engine::Button>())
        if (b->gameObject()->name == "SkipButton" && b->isActiveAndEnabled()) skip = b;
    ASSERT_TRUE(skip);
    const glm::vec2 at = skip->GetComponent<engine::RectTransform>()->screenRect().center();
    const int startedBefore = Events("GameStarted");
    Press(at);
    Frames(1);
    Release(at);
    Frames(1);
    int controllers = 0;
    uint64_t id = GameController::Instance()->instanceId();
    for (int i = 0; i < 240; ++i) {  // the video (0.2 s), the interstitial, the reload
        Frames(1);
        GameController* gc = GameController::Instance();
        if (gc && gc->instanceId() != id) {
            ++controllers;
            id = gc->instanceId();
        }
    }
    EXPECT_EQ(controllers, 1) << "the scene was loaded " << controllers << " times";
    EXPECT_EQ(Events("GameStarted") - startedBefore, 1);
    EXPECT_EQ(GameController::Level, 7);
    EXPECT_TRUE(GameController::IsPlaying());
    EXPECT_EQ(engine::Prefs::GetInt("VehicleTypeOrderIdx", 0), 1);
}

// The skip's video ends and the lose screen is still up for a moment before the reload: an
// impatient player keeps tapping its "TRY AGAIN" meanwhile. The world of the next group must be
// built in whatever scene ends up loaded (a second reload once found the world flagged as built
// by the first and left the level without stops: the crowd at x 0 and no vehicle ever at a
// stop), and the scene is loaded once.
TEST_F(Winnable, RetryTappedWhileTheSkipReloadsStillBuildsTheWorld) {
    ASSERT_NO_FATAL_FAILURE(BurstAtAGroupsLastLevel());
    auto find = [](const char* name) -> engine::Button* {
        for (engine::Button* b : engine::FindObjectsOfType<engine::Button>())
            if (b->gameObject()->name == name && b->isActiveAndEnabled()) return b;
        return nullptr;
    };
    engine::Button* skip = find("SkipButton");
    engine::Button* retry = find("NoThanksButton");
    ASSERT_TRUE(skip);
    ASSERT_TRUE(retry);
    const glm::vec2 skipAt = skip->GetComponent<engine::RectTransform>()->screenRect().center();
    const glm::vec2 retryAt = retry->GetComponent<engine::RectTransform>()->screenRect().center();
    const int startedBefore = Events("GameStarted");
    const int warningsBefore = engine::Log::Count(engine::LogLevel::Warning);
    Press(skipAt);
    Frames(1);
    Release(skipAt);
    Frames(1);
    int controllers = 0;
    uint64_t id = GameController::Instance()->instanceId();
    for (int i = 0; i < 240; ++i) {  // the video (0.2 s), the interstitial, the reload
        Press(retryAt);  // a tap in every frame
        Release(retryAt);
        Frames(1);
        GameController* gc = GameController::Instance();
        if (gc && gc->instanceId() != id) {
            ++controllers;
            id = gc->instanceId();
        }
    }
    EXPECT_EQ(GameController::Level, 7);
    EXPECT_EQ(GameController::CurrentEnvChild, 0);
    EXPECT_TRUE(engine::GameObject::Find("busStop0")) << "the level has no stops";
    EXPECT_EQ(engine::Log::Count(engine::LogLevel::Warning), warningsBefore) << "a warning on the way to level 7";
    EXPECT_EQ(controllers, 1) << "the scene was loaded " << controllers << " times";
    EXPECT_EQ(Events("GameStarted") - startedBefore, 1);
    // And level 7 plays: its first vehicle reaches the stop and the crowd walks in.
    ASSERT_TRUE(GameController::IsPlaying());
    ASSERT_TRUE(WaitStopped()) << "no vehicle reached the stop";
    Press();
    for (int i = 0; i < 600 && bus()->passengerCount == 0; ++i) Frames(1);
    EXPECT_GT(bus()->passengerCount, 0) << "nobody boarded";
    Release();
    // Whatever asks for them, two reloads on consecutive frames leave the second scene its world.
    for (int i = 0; i < 2; ++i) {
        engine::SceneManager::LoadScene("Main");
        Frames(1);
    }
    Frames(2);
    EXPECT_TRUE(engine::GameObject::Find("busStop0")) << "the reloaded scene has no stops";
    EXPECT_EQ(engine::Log::Count(engine::LogLevel::Warning), warningsBefore);
}

}  // namespace
