#pragma once
// GameController: the game's state machine and level lifecycle. One lives in the main scene.
//
// Static state (level, counts, types, state) survives scene reloads; the scene's controller is
// created again at each reload and runs its start-up again. Every state change goes through
// SetState, which raises onStateChanged with the new state; listeners add themselves with an
// owner (onStateChanged.Add(fn, this)) and remove themselves when destroyed, because the event
// outlives the scene.
//
// The controller drives the other subsystems through the interfaces of game/LevelServices.h,
// found in the loaded scenes when it is first enabled; absent ones are skipped.
//
// Lifecycle (engine callbacks): Awake = created, Start = first enabled, Update = start of play,
// LateUpdate = clears the pointer-over-UI cache, OnApplicationQuit = quit.
#include <glm/glm.hpp>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "game/Data.h"
#include "game/GameState.h"
#include "game/LevelData.h"
#include "game/LevelServices.h"
#include "game/TData.h"
#include "sdk/Sundrel.h"

class AnalyticsManager2;

class GameController : public engine::Component {
    RS_COMPONENT(GameController)
public:
    GameController();

    // ---- static state (survives scene reloads) ----
    static inline engine::Event<GameState> onStateChanged;
    static inline GameState m_State = GameState::Starting;
    static inline int Score = 0;
    static inline int Level = 0;  // 1-based once loaded
    static inline int Diamond = 0, Coin = 0;
    static inline int EnvIdx = 0;           // written by the world builder
    static inline int CurrentEnvChild = 0;  // section of the world the level plays at
    static inline std::string Name, PfDatas, NaturePfDatas;
    static inline bool HideHomePanel = false;
    static inline int PeopleCount = 0;      // passengers still to carry in this level
    static inline int PeopleCountTest = 0;  // PeopleCount at the last door closing
    static inline LevelType currentLevelType = LevelType::Simple;
    static inline VehicleType _vehicleType = VehicleType::Bus;

    // Default of every saved Data key; its type fixes the stored form (see TData).
    static const std::map<Data, DataValue>& Datas();

    static GameController* Instance();
    static GameState State() { return m_State; }
    static void SetState(GameState s);
    static bool IsStarting() { return m_State == GameState::Starting; }
    static bool IsPlaying() { return m_State == GameState::Playing; }
    static bool IsPaused() { return m_State == GameState::Paused; }
    static bool IsLevelCompleted() { return m_State == GameState::LevelCompleted; }
    static bool IsGameOver() { return m_State == GameState::GameOver; }
    static bool IsSettings() { return m_State == GameState::Settings; }
    static bool IsShifting() { return m_State == GameState::Shifting; }
    static ::LevelType levelType() { return currentLevelType; }
    static ::VehicleType vehicleType() { return _vehicleType; }
    // Back to the state of a fresh process (tests and tools; the game never calls it).
    static void ResetStaticState();

    // ---- instance fields ----
    engine::Event<> OnReviveEvent;     // after a revive
    engine::Event<> OnLevelCompleted;  // the next level starts in the same scene
    std::string productName = "GameName";
    // Set with the scene: the main canvas controller and the camera controller (see Var).
    engine::Ref<engine::Component> canvasController, cameraController;
    std::vector<std::string> names;  // bot names for the leaderboard labels
    std::vector<glm::vec4> colors;   // bot label colours
    bool isLevel = true;             // false: no level is loaded (scenes without play)
    std::vector<LevelData> levelDatasVariety;   // the authored recipes, from index 0
    std::vector<VehicleType> vehicleTypeOrder;  // vehicle types of the first groups
    engine::Ref<engine::GameObject> levelCompletedConfetti;
    engine::Ref<engine::Transform> roadTf;  // "Road": entry, stop and exit points
    bool spawnBalloons = false;
    std::string lastLevels;  // the group's recipe sequence as saved under LastLevel
    double LevelMoney = 0;   // money earned in this level
    int LastPeopleCount = 0; // PeopleCount at the start of the level or the last door closing
    bool HasAlreadyRevived = false;
    int lvlBarFillCount = 0;  // vehicles of the level
    engine::Ref<AnalyticsManager2> m_AnalyticsManager;

    // ---- operations ----
    bool IsPointerOverUI();  // at most one UI hit test per frame
    void LoadLevel();
    void StartGame();  // the name panel's play button
    void GameOver();
    void LevelCompleted();
    void NextLevel();  // interstitial, then OnInterstitialCallback
    void OnInterstitialCallback();
    void OnRevive();
    void SkipLevel();
    bool IsNewUser() const { return Level < 5; }
    void ResetGameplayDebug() { ResetGamePlay(); }
    void UpdateVehicleType();
    void ResetGamePlay();

    // The road points of the current "Road" object.
    RoadPoints Road() const;
    int BusStopCount() const;
    // The subsystems found when first enabled (null when absent).
    IVehicleSpawner* busSpawner() const;
    IPeopleSpawner* peopleSpawner() const;
    IEnvironmentSpawner* environmentSpawner() const;
    ICanvasController* canvas() const;

    // The group's recipe sequence (one recipe index per section). Uses the authored block
    // while the recipes reach the whole group, else the saved `lastLevels`, else draws one
    // column-wise and writes it to `lastLevels` (`drew` tells the caller to save it).
    static std::vector<int> BuildRecipeSequence(int level, int busStopCount, int recipeCount, std::string& lastLevels,
                                                bool& drew);
    // The group's vehicle type from the saved order position and type.
    static ::VehicleType ChooseVehicleType(const std::vector<::VehicleType>& order, int orderIdx, int typeIdx);
    // The next group's type once the authored order has run out, `prev` the last group's.
    static ::VehicleType DrawVehicleType(int prev);

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnApplicationQuit() override;

private:
    void StartOfPlay();
    void SendEvent(const std::string& eventId, const AnalyticsDict& props);
    void ReplayScene();
    void FindServices();
    template <class I>
    I* Service(const engine::Ref<engine::Component>& ref) const {
        return dynamic_cast<I*>(ref.get());
    }
    engine::Routine ShowWinAfterDelay();
    engine::Routine ShowLoseAfterDelay();

    bool _isPointerOverUI = false;
    bool _HasCheckedPointerOverUI = false;
    int pointerCheckedFrame_ = -1;
    bool groupResetAsked_ = false;  // the continuation after a win ran its reset in this scene
    engine::Ref<engine::Component> busSpawner_, peopleSpawner_, environmentSpawner_, carSpawner_, incremental_,
        leaderBoard_;
    static inline engine::Ref<GameController> instance;
};
