// The waiting crowd is placed over the first frames of a level, not all in its first frame:
// played in the real Main scene, a level's crowd arrives a batch a frame and ends up exactly the
// level's count (nobody twice, nobody missing); a level lost and retried through the lose
// screen's button gets the same whole crowd again; a reload while the crowd is still being
// placed leaves nobody of the old scene behind; and a revive (its fresh vehicle standing at the
// stop) gets its whole crowd at once, before anyone walks.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Selectable.h"
#include "game/ABTestManager.h"
#include "game/GameController.h"
#include "main_scene.h"
#include "passengers/People.h"
#include "passengers/PeopleSpawner.h"
#include "ui_click.h"
#include "vehicles/VehicleMovement.h"
#include "vehicles/VehicleSpawner.h"

namespace {

using passengers::People;
using passengers::PeopleSpawner;

class StagedCrowd : public main_scene::MainScene {
protected:
    StagedCrowd() {
        settings.seed = 7;
        settings.rewarded = true;  // the lose screen offers the revive
        settings.videoSeconds = 0.2f;
    }
    static constexpr int kLevel = 13;  // a crowd of several batches

    static PeopleSpawner* Spawner() { return PeopleSpawner::Instance(); }

    // Opens the saved game at kLevel and runs the scene's first frame (the level is loaded).
    void OpenLevel() {
        engine::Prefs::SetInt("Level", kLevel);
        engine::Prefs::SetInt("HalloweenPopUp", 1);
        engine::Prefs::SetInt("VehicleTypeOrderIdx", (kLevel - 1) / 6);
        engine::SceneManager::LoadSceneNow("Preload");
        Frames(1);
        ASSERT_TRUE(Spawner());
    }

    // Every live passenger in the loaded scenes, waiting ones only.
    static std::vector<People*> WaitingInScene() {
        std::vector<People*> out;
        for (People* p : engine::FindObjectsOfType<People>(true))
            if (!p->insideVehicle) out.push_back(p);
        return out;
    }

    // The spawner's list holds each waiting passenger of the scene once, and nothing else.
    static void ExpectListIsTheScene() {
        std::set<People*> listed;
        for (auto& r : Spawner()->peopleList) {
            ASSERT_TRUE(r) << "a freed passenger in the list";
            EXPECT_TRUE(listed.insert(r.get()).second) << "a passenger listed twice";
        }
        const std::vector<People*> scene = WaitingInScene();
        EXPECT_EQ(std::set<People*>(scene.begin(), scene.end()), listed);
    }

    // Frames until nothing is staged (each frame places at most a batch); the frames it took.
    int PlaceAll() {
        int frames = 0;
        for (; Spawner()->StagedCount() > 0 && frames < 100; ++frames) {
            const size_t before = Spawner()->peopleList.size();
            Frames(1);
            if (Spawner()->StagedCount() > 0) {
                EXPECT_EQ(Spawner()->peopleList.size(), before + PeopleSpawner::kStagedPerFrame);
            }
        }
        EXPECT_EQ(Spawner()->StagedCount(), 0);
        return frames;
    }

    // Starts play with a tap and holds at the stop until the vehicle bursts.
    void HoldUntilItBursts() {
        Press();
        Frames(1);
        Release();
        Frames(1);
        ASSERT_TRUE(GameController::IsPlaying());
        ASSERT_TRUE(WaitStopped());
        Press();
        for (int i = 0; i < 3000 && GameController::IsPlaying(); ++i) Frames(1);
        Release();
        ASSERT_TRUE(GameController::IsGameOver());
    }
    // Clicks the named button once it can be hit (the lose screen slides in).
    void ClickWhenUp(const std::string& name) {
        uiclick::ClickWhenUp(name, [this] { Frames(1); });
    }
    // Frames until the scene has been loaded again and its level opened.
    void WaitReloaded(uint64_t controllerBefore) {
        for (int i = 0; i < 300 && GameController::Instance()->instanceId() == controllerBefore; ++i) Frames(1);
        ASSERT_NE(GameController::Instance()->instanceId(), controllerBefore) << "the scene was not loaded again";
        Frames(1);  // the new controller's Start opens the level
    }

    // Staging under way right after the level opened, then the whole crowd.
    void ExpectWholeCrowdArrives() {
        const int crowd = GameController::PeopleCount;
        ASSERT_GT(crowd, 3 * PeopleSpawner::kStagedPerFrame) << "pick a level with a larger crowd";
        EXPECT_GT(Spawner()->StagedCount(), 0);
        EXPECT_EQ(static_cast<int>(Spawner()->peopleList.size()) + Spawner()->StagedCount(), crowd);
        EXPECT_LE(static_cast<int>(Spawner()->peopleList.size()), PeopleSpawner::kStagedPerFrame);
        EXPECT_GE(PlaceAll(), 2);
        EXPECT_EQ(static_cast<int>(Spawner()->peopleList.size()), crowd);
        ExpectListIsTheScene();
    }
};

TEST_F(StagedCrowd, ALevelStartedLostAndRetriedGetsExactlyItsCrowd) {
    ASSERT_NO_FATAL_FAILURE(OpenLevel());
    const int crowd = GameController::PeopleCount;
    ASSERT_NO_FATAL_FAILURE(ExpectWholeCrowdArrives());

    GameController::Instance()->HasAlreadyRevived = true;  // the lose screen offers the retry only
    ASSERT_NO_FATAL_FAILURE(HoldUntilItBursts());

    // TRY AGAIN through the real hit test: the scene reloads with the same level.
    const uint64_t before = GameController::Instance()->instanceId();
    ASSERT_NO_FATAL_FAILURE(ClickWhenUp("NoThanksButton"));
    ASSERT_NO_FATAL_FAILURE(WaitReloaded(before));
    EXPECT_EQ(GameController::Level, kLevel);
    EXPECT_EQ(GameController::PeopleCount, crowd);
    ASSERT_NO_FATAL_FAILURE(ExpectWholeCrowdArrives());
}

TEST_F(StagedCrowd, AReloadWhileTheCrowdIsPlacedLeavesNobodyBehind) {
    ASSERT_NO_FATAL_FAILURE(OpenLevel());
    Frames(1);
    ASSERT_GT(Spawner()->StagedCount(), 0);
    const uint64_t before = GameController::Instance()->instanceId();
    engine::SceneManager::LoadScene(engine::SceneManager::GetActiveScene()->name());
    ASSERT_NO_FATAL_FAILURE(WaitReloaded(before));
    // Only the new scene's first batch so far, and in the end exactly its crowd.
    EXPECT_LE(WaitingInScene().size(), static_cast<size_t>(PeopleSpawner::kStagedPerFrame));
    ASSERT_NO_FATAL_FAILURE(ExpectWholeCrowdArrives());
    Frames(30);
    EXPECT_EQ(static_cast<int>(WaitingInScene().size()), GameController::PeopleCount);
}

TEST_F(StagedCrowd, ARevivedLevelGetsItsWholeCrowdBeforeAnyoneWalks) {
    ASSERT_NO_FATAL_FAILURE(OpenLevel());
    const int crowd = GameController::PeopleCount;
    PlaceAll();
    ABTestManager::Instance()->flags.TestingReviveAllTime = true;  // the lose screen offers a revive
    ASSERT_NO_FATAL_FAILURE(HoldUntilItBursts());
    ASSERT_NO_FATAL_FAILURE(ClickWhenUp("ReviveButton"));
    for (int i = 0; i < 300 && !GameController::IsPlaying(); ++i) Frames(1);  // the video
    ASSERT_TRUE(GameController::IsPlaying());
    // The crowd is the level's again (vehicles were left), placed by the time the fresh vehicle
    // stands at the stop with its doors open.
    EXPECT_EQ(GameController::PeopleCount, crowd);
    ASSERT_TRUE(WaitStopped());
    Frames(1);
    EXPECT_EQ(Spawner()->StagedCount(), 0);
    EXPECT_EQ(static_cast<int>(Spawner()->peopleList.size()), crowd);
    ExpectListIsTheScene();
}

}  // namespace
