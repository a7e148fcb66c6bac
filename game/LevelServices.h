#pragma once
// The seams between the game controller and the subsystems it drives in a level.
//
// The controller never includes the vehicle, passenger, world or screen classes. Each of those
// classes also derives from the matching interface below, and the controller finds it in the
// loaded scenes by that interface (engine::FindObjectOfType<IVehicleSpawner>() and so on):
//
//   class VehicleSpawner : public engine::Component, public IVehicleSpawner { ... };
//
// Every operation has an empty default, so an implementation overrides what it has; when a
// subsystem is absent from the scene the controller skips its steps (a scene without play, a
// test) and still runs its own lifecycle.
#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "game/LevelData.h"

// The road of the level: the first three children of the "Road" object, world positions.
struct RoadPoints {
    glm::vec3 entry{0.f};  // child 0: vehicles are placed 20 units before it (x - 20)
    glm::vec3 stop{0.f};   // child 1: the stopping point at the level's stop
    glm::vec3 exit{0.f};   // child 2: where a leaving vehicle drives to
    float stopLocalX = 0;  // child 1's local x (the train's transition target uses it)
    bool valid = false;    // false when "Road" or its children are missing
};

// VehicleSpawner and the vehicles it owns.
class IVehicleSpawner {
public:
    virtual ~IVehicleSpawner() = default;
    // Whether the world of the current scene exists. Static, but cleared when the scene's vehicle
    // spawner is destroyed (a reload, however asked); also cleared by game over, skip and group
    // reset and set by revive.
    static inline bool isEnvInit = false;

    // Builds the world first when isEnvInit is false, creates the level's vehicles and returns
    // their summed capacity (on a Crossroad level the summed passengers already aboard).
    virtual int SpawnBuses(const std::vector<VehicleData>& vehicleList) { return 0; }
    // Releases the next vehicle towards the stop.
    virtual void StartNextBus() {}
    // Vehicles of the level (VehicleSpawner.BusCount) and vehicles still to come (busList).
    virtual int BusCount() const { return 0; }
    virtual int BusListCount() const { return 0; }

    // After a win: `oldBus` picks VehicleSpawner.oldBus, else currentBus. LevelIdxOf gives that
    // vehicle's levelIdx (-1 when there is none); SendOffRoad sets its targetPos.x to `targetX`
    // and moveRight.
    virtual int LevelIdxOf(bool oldBus) const { return -1; }
    virtual void SendOffRoad(bool oldBus, float targetX) {}
    // Trains: whether the scene has a TrainMovement, VehicleSpawner.trainIdx, and sending it off
    // (target = its position with x replaced, move = true, destroy = true).
    virtual bool HasTrain() const { return false; }
    virtual int TrainIdx() const { return 0; }
    virtual void SendTrainOff(float targetX) {}

    // Next level in the same scene: activate busList[0]; on a Crossroad level make it BusType::Out;
    // a train becomes the level-transition train heading for the stop (`doubleRoad` picks
    // trainList[trainIdx]); a bus or boat is placed at `startPos` and drives in to x = `stopX`.
    virtual void ActivateFirstVehicle() {}
    virtual void SetFirstVehicleType(BusType type) {}
    virtual void MoveTrainIntoLevel(const RoadPoints& road, bool doubleRoad) {}
    virtual void DriveFirstVehicleIn(const glm::vec3& startPos, float stopX) {}

    // Revive: the current vehicle's capacity, and replacing it with a fresh vehicle of the same
    // recipe (SpawnBus with its levelIdx and VehicleData, then DestroyCurrentBus).
    virtual int CurrentBusCapacity() const { return 0; }
    virtual void ReplaceCurrentBus() {}
};

// PeopleSpawner.
class IPeopleSpawner {
public:
    virtual ~IPeopleSpawner() = default;
    virtual int PersonTemplateCount() const { return 0; }  // personPfs count
    virtual void SpawnWayfolk(int count, int skin) {}
    // The same crowd, placed over the next frames (before anyone could walk).
    virtual void StageWayfolk(int count, int skin) { SpawnWayfolk(count, skin); }
    // The level about to be played: its group (1 = the first six levels), how many vehicles it
    // has and their type's crush risk; they set how hard the crowd pushes for the last seats.
    virtual void SetLevel(int group, int vehicles, float crushRisk, float riskScale) {}
    virtual void RemoveCurrentWayfolk() {}
};

// EnvironmentSpawner.
class IEnvironmentSpawner {
public:
    virtual ~IEnvironmentSpawner() = default;
    virtual int BusStopCount() const { return 6; }
    // The group's recipe sequence, one recipe index per section (bridgeDataFromLvl).
    virtual void SetBridgeDataFromLvl(const std::vector<int>& recipes) {}
    // Whether the next group gets another environment.
    virtual bool CheckChangeLevelData() { return false; }
    virtual int EnvCount() const { return 1; }  // envList count
};

// CanvasController (the main canvas).
class ICanvasController {
public:
    virtual ~ICanvasController() = default;
    virtual void ShowHud() {}
    virtual void HidePause() {}
    // Whether a press at `screenPos` (pixels) while paused should resume: not when it lands on a
    // control of the pause panel (its settings button) or on a window opened over it.
    virtual bool ResumesFromPauseAt(const glm::vec2& screenPos) const { return true; }
    // Opens the win screen / lose screen / new-best panel.
    virtual void LevelCompleted(int level, bool leaderboard) {}
    virtual void GameOver(int score, int best, int level, bool leaderboard) {}
    virtual void NewBest(int score, int level, bool leaderboard) {}
    // Interstitial, then the active scene is reloaded. Return false when not handled: the
    // controller then does both itself.
    virtual bool Replay() { return false; }
    // tutorialType == Name (the name panel is up).
    virtual bool IsTutorialName() const { return false; }
    virtual void SetNewTutorialActive(bool on) {}
    virtual void SetScoreText(const std::string& text) {}
    // The optional levelBar0 panel: LevelBar(level, 0, 0, "", 1). False when absent.
    virtual bool LevelBar0(int level) { return false; }
    // The HUD's vehicle-slot bar: rebuilt with `slots` and filled to `fill`.
    virtual void RebuildLevelBar(int slots) {}
    virtual void FillLevelBar(float fill) {}
    // The optional levelCompleted and gameOver panels.
    virtual void HideLevelCompletedPanel() {}
    virtual void HideGameOverPanel() {}
};

// CarSpawner (road traffic).
class ICarSpawner {
public:
    virtual ~ICarSpawner() = default;
    virtual void StartRoadCars() {}
    // This level's seconds between crossing cars (0, 0: the spawner's own).
    virtual void SetLevelDelays(float minDelay, float maxDelay) {}
};

// IncrementalCanvasManager (the skin shop strip between levels).
class IIncrementalCanvas {
public:
    virtual ~IIncrementalCanvas() = default;
    virtual void ShowIncrementalUI() {}
    virtual void HideIncrementalUI() {}
};

// LeaderBoardData (names and colours of the scene's bots).
class ILeaderBoardData {
public:
    virtual ~ILeaderBoardData() = default;
    virtual void SetDatas() {}
};

// The UI hit test at the pointer (UIUtils.IsPointerOverUIObject). When unset the controller asks
// the engine's engine::EventSystem::IsPointerOverUIObject() directly.
struct UIHitTest {
    static inline std::function<bool()> isPointerOverUIObject;
};
