/*
 * Runs the game from start-up through wins, losses, revives and the end of each group of levels.
 * Start reads the saved progress and calls LoadLevel, which picks the vehicle type and recipe and
 * passes the counts to the spawners; a tap then turns Starting into Playing. LevelCompleted or
 * GameOver saves the result, and OnInterstitialCallback, OnRevive or SkipLevel leads on from
 * there. A group is BusStopCount levels long and ends in ResetGamePlay, which prepares the next
 * group and has the scene loaded again. The state and the progress are static and outlive a scene,
 * while the services are looked up in Start.
 */
#include "game/GameController.h"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/UISystem.h"
#include "game/ABTestManager.h"
#include "game/AnalyticsManager2.h"
#include "game/Constants.h"
#include "game/Preload.h"
#include "game/SettingsManager.h"
#include "game/VehicleTypes.h"
#include "util/TColor.h"
#include "util/Tools.h"

using engine::Ref;
namespace Tracking = Constants::Tracking;

namespace {
constexpr const char* kTag = "game";

// Searches by interface and cross-casts the result to Component, so that one kind of field can
// hold whichever service was found. A failed search gives null, which passes through the cast
// unchanged.
template <class I>
engine::Component* FindService() {
    I* found = engine::FindObjectOfType<I>(true);
    return dynamic_cast<engine::Component*>(found);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Static state

const std::map<Data, DataValue>& GameController::Datas() {
    // Holds one default for each of the 13 keys of Data, so a key added to the enum needs an entry
    // here. Level starts at 1 because the level arithmetic below subtracts 1 before it divides.
    static const std::map<Data, DataValue> datas = {
        {Data::Score, 0},
        {Data::Best, 0},
        {Data::Level, 1},
        {Data::Diamond, 0},
        {Data::Coin, 0},
        {Data::Name, std::string("Player")},
        {Data::EnvIdx, 0},
        {Data::HideHomePanel, false},
        {Data::PfDatas, std::string()},
        {Data::NaturePfDatas, std::string()},
        {Data::LastLevel, std::string()},
        {Data::VehicleTypeOrderIdx, 0},
        {Data::VehicleTypeIdx, 0},
    };
    return datas;
}

// Returns the cached controller while it lives and searches again once the Ref has gone null, as
// after a scene change. The result can still be null, so callers check it.
GameController* GameController::Instance() {
    if (GameController* gc = instance.get()) return gc;
    instance = engine::FindObjectOfType<GameController>(true);
    return instance.get();
}

// Stores the state before telling the listeners, so one that reads it back sees the new value.
// Nothing compares it with the old state: setting the same state twice notifies twice.
void GameController::SetState(GameState s) {
    m_State = s;
    if (!onStateChanged.Empty()) onStateChanged.Invoke(s);
}

// Statics outlive the scene's objects, so a fresh run in the same process needs them put back by
// hand. m_State is assigned directly and not through SetState, so no listener hears of the reset.
void GameController::ResetStaticState() {
    onStateChanged.Clear();
    m_State = GameState::Starting;
    Score = Level = Diamond = Coin = EnvIdx = CurrentEnvChild = 0;
    Name.clear();
    PfDatas.clear();
    NaturePfDatas.clear();
    HideHomePanel = false;
    PeopleCount = PeopleCountTest = 0;
    currentLevelType = LevelType::Simple;
    _vehicleType = VehicleType::Bus;
    instance.reset();
    IVehicleSpawner::isEnvInit = false;
}

GameController::GameController() {
    names = {"Sophia",  "Carroll",  "Debbie", "Velma",  "Tyler",  "Lola",   "Raul",    "Beulah", "Sean",
             "Pat",     "Roxanne",  "Dominick", "Amy",  "Jennifer", "Sheri", "Ida",    "Lela",    "Jill",
             "Bradley", "Cristina", "Priscilla", "Monica", "Dewey", "Fannie", "Amos"};
    for (const char* hex : {"#E6261F", "#EB7532", "#F7D038", "#A3E048", "#49DA9A", "#34BBE6", "#4355DB", "#D23BE7"})
        colors.push_back(TColor::HexToColor(hex));
}

// ---------------------------------------------------------------------------------------------
// Services

IVehicleSpawner* GameController::busSpawner() const { return Service<IVehicleSpawner>(busSpawner_); }
IPeopleSpawner* GameController::peopleSpawner() const { return Service<IPeopleSpawner>(peopleSpawner_); }
IEnvironmentSpawner* GameController::environmentSpawner() const {
    return Service<IEnvironmentSpawner>(environmentSpawner_);
}
ICanvasController* GameController::canvas() const { return Service<ICanvasController>(canvasController); }

void GameController::FindServices() {
    busSpawner_ = FindService<IVehicleSpawner>();
    peopleSpawner_ = FindService<IPeopleSpawner>();
    environmentSpawner_ = FindService<IEnvironmentSpawner>();
    carSpawner_ = FindService<ICarSpawner>();
    incremental_ = FindService<IIncrementalCanvas>();
    leaderBoard_ = FindService<ILeaderBoardData>();
    // An assigned canvas is kept; the search runs only when canvas() yields nothing.
    if (!canvas()) canvasController = FindService<ICanvasController>();
}

// The number of sections, which is also the number of levels in a group. It is never below 1,
// because callers divide by it: a missing environment spawner or a count of 0 gives 6.
int GameController::BusStopCount() const {
    IEnvironmentSpawner* env = environmentSpawner();
    int n = env ? env->BusStopCount() : 6;
    return n > 0 ? n : 6;
}

RoadPoints GameController::Road() const {
    RoadPoints r;
    engine::Transform* t = roadTf.get();
    // The road's first three children are taken by position as entry, stop and exit, so their
    // order in the scene matters. Callers test valid before they use the points.
    if (!t || t->childCount() < 3) return r;
    r.entry = t->GetChild(0)->position();
    r.stop = t->GetChild(1)->position();
    r.exit = t->GetChild(2)->position();
    r.stopLocalX = t->GetChild(1)->localPosition().x;
    r.valid = true;
    return r;
}

void GameController::SendEvent(const std::string& eventId, const AnalyticsDict& props) {
    if (AnalyticsManager2* am = m_AnalyticsManager.get()) {
        // Cleared first, so that properties left from an earlier event don't go out with this one.
        am->ClearAnalyticsDictionary();
        for (auto& [k, v] : props) am->AddNewEvent(k, v);
        am->SendEvent(eventId);
    } else {
        Sundrel::TrackCustomEvent(eventId, props);
    }
}

// ---------------------------------------------------------------------------------------------
// Start-up

void GameController::Awake() {
    if (!Preload::Instance() && engine::SceneManager::IsRegistered("Preload"))
        engine::SceneManager::LoadScene("Preload");
    HideHomePanel = TData::Get<bool>(Data::HideHomePanel);
    engine::Time::setTargetFrameRate(60);
    if (engine::GameObject* road = engine::GameObject::Find("Road")) roadTf = road->transform();
    Sundrel::ShowBanner();
    if (ABTestManager::Current().TestingIncrementalSkins) {
        if (engine::SceneManager::IsRegistered("IncrementalSkin"))
            engine::SceneManager::LoadScene("IncrementalSkin", engine::LoadSceneMode::Additive);
    }
    m_AnalyticsManager = AnalyticsManager2::Instance();
}

void GameController::Start() {
    FindServices();
    if (engine::GameObject* c = levelCompletedConfetti.get()) c->SetActive(false);
    // Paused covers the load and Starting comes only after LoadLevel, because in Starting Update
    // may begin play at once, and play needs the vehicles to be there.
    SetState(GameState::Paused);
    if (isLevel) {
        Score = TData::Get<int>(Data::Score);
        Level = TData::Get<int>(Data::Level);
        CurrentEnvChild = Tools::LoopIdx(Level - 1, BusStopCount());
        lastLevels = TData::Get<std::string>(Data::LastLevel);
        if (ICanvasController* cc = canvas()) {
            cc->SetScoreText(std::to_string(Score));
            cc->LevelBar0(Level);
        }
        LoadLevel();
    }
    SetState(GameState::Starting);
    if (auto* lb = Service<ILeaderBoardData>(leaderBoard_)) lb->SetDatas();
}

// ---------------------------------------------------------------------------------------------
// Level loading

VehicleType GameController::ChooseVehicleType(const std::vector<VehicleType>& order, int orderIdx, int typeIdx) {
    // An order index inside the authored list decides. UpdateVehicleType saves the list's size
    // once the list is used up, and then the saved type counts instead: with 3 entries, index 1
    // takes order[1] and index 3 takes typeIdx. If both are out of range, Bus stays.
    VehicleType t = VehicleType::Bus;
    if (orderIdx >= 0 && orderIdx < static_cast<int>(order.size()))
        t = order[static_cast<size_t>(orderIdx)];
    else if (typeIdx >= 0 && typeIdx < kVehicleTypeCount)
        t = static_cast<VehicleType>(typeIdx);
    // A saved type that has no templates (content changed since the save) would be an empty
    // level on every launch: the first type that may be drawn takes its place.
    if (!VehicleTypes::Playable(t)) {
        std::vector<VehicleType> drawable = VehicleTypes::Drawable();
        // With nothing drawable, t is returned as it was.
        if (!drawable.empty()) {
            engine::Log::Warning(kTag, fmt::format("vehicle type {} has no templates; playing {}", ToString(t),
                                                   ToString(drawable.front())));
            t = drawable.front();
        }
    }
    return t;
}

namespace {

// The saved sequence, when it is one valid index per section.
bool ParseSequence(const std::string& text, int busStopCount, int recipeCount, std::vector<int>& out) {
    out.clear();
    std::istringstream in(text);
    std::string piece;
    while (std::getline(in, piece, ' ')) {
        int v = 0;
        auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
        // The number must fill the whole piece, so "3x" is refused, as are an empty piece from a
        // double space, a negative value and an index at or past recipeCount.
        if (ec != std::errc() || p != piece.data() + piece.size() || v < 0 || v >= recipeCount) return false;
        out.push_back(v);
    }
    return static_cast<int>(out.size()) == busStopCount;
}

}  // namespace

// Returns one recipe index per section, from the first source that fits: the authored block, the
// saved sequence or a new draw. lastLevels is rewritten only by a draw, and drew tells the caller
// to save it, so that the group's later levels get the same sequence back. LoadLevel makes sure
// beforehand that recipeCount is above 0.
std::vector<int> GameController::BuildRecipeSequence(int level, int busStopCount, int recipeCount,
                                                     std::string& lastLevels, bool& drew) {
    drew = false;
    std::vector<int> seq;
    // 1. The authored recipes, in blocks of 6 levels (a constant, whatever the section count),
    //    while the list holds the group's whole block: a block that ran past the list would hand
    //    the world builder recipes that do not exist.
    const int blockStart = ((level - 1) / 6) * 6;
    // With 30 recipes and 6 sections, level 8 has blockStart (7 / 6) * 6 = 6 and takes recipes 6
    // to 11. Level 31 is past the list and goes on to the saved or drawn sequence.
    if (recipeCount >= level && level >= 1 && blockStart + busStopCount <= recipeCount) {
        for (int i = 0; i < busStopCount; ++i) seq.push_back(blockStart + i);
        return seq;
    }
    // 2. The group's saved sequence.
    if (!lastLevels.empty()) {
        if (ParseSequence(lastLevels, busStopCount, recipeCount, seq)) return seq;
        engine::Log::Warning(kTag, fmt::format("saved recipe sequence \"{}\" does not fit {} sections of {} recipes; "
                                               "drawing a new one",
                                               lastLevels, busStopCount, recipeCount));
        // A failed parse may have left the indexes it read before the bad piece.
        seq.clear();
    }
    // 3. Draw column-wise: a level whose number leaves k (1..4) by 5 takes recipe k-1, k+4, ...;
    //    a multiple of 5 takes 4, 9, 14, ...
    lastLevels.clear();
    const int e = recipeCount / 5;
    // c moves on by one for each section, so neighbouring sections draw from neighbouring columns.
    for (int c = level; static_cast<int>(seq.size()) < busStopCount; ++c) {
        // In C++ -1 % 5 is -1; adding 5 and taking the remainder again gives 4, so k stays within
        // 0 to 4 for a negative c too.
        const int k = ((c % 5) + 5) % 5;
        // The column for multiples of 5 starts its draw at 1, because 0 would give 5 * 0 - 1 = -1.
        // The other columns start at 0, where k = 3 gives recipe 2.
        auto draw = [&] { return k != 0 ? k + 5 * engine::Random::Range(0, e + 1) - 1 : 5 * engine::Random::Range(1, e + 1) - 1; };
        int candidate = draw();
        for (int tries = 0; std::find(seq.begin(), seq.end(), candidate) != seq.end(); ++tries) {
            if (tries > 1000) {
                // The column has no unused recipe (a table the loader would refuse); take the
                // first free recipe instead of looping for ever.
                for (int r = 0; r < recipeCount; ++r)
                    if (std::find(seq.begin(), seq.end(), r) == seq.end()) { candidate = r; break; }
                // When no free recipe is left either, the last draw stands as a repeat, so the
                // outer loop still ends.
                break;
            }
            candidate = draw();
        }
        seq.push_back(candidate);
        lastLevels += " " + std::to_string(candidate);
    }
    // Drops the leading space, which ParseSequence would read as an empty first piece and refuse.
    if (!lastLevels.empty()) lastLevels.erase(0, 1);
    drew = true;
    return seq;
}

// Builds the level for the current Level and CurrentEnvChild, so callers set both first. The steps
// depend on one another: the sequence gives the recipe, the recipe's vehicles give the number of
// people, and only then can the people be staged.
void GameController::LoadLevel() {
    IVehicleSpawner* spawner = busSpawner();
    IPeopleSpawner* people = peopleSpawner();
    const int stops = BusStopCount();

    const int skin = Tools::LoopIdx(CurrentEnvChild, people ? people->PersonTemplateCount() : 0);
    _vehicleType = ChooseVehicleType(vehicleTypeOrder, TData::Get<int>(Data::VehicleTypeOrderIdx),
                                     TData::Get<int>(Data::VehicleTypeIdx));

    const int recipeCount = static_cast<int>(levelDatasVariety.size());
    if (recipeCount == 0) {
        engine::Log::Error(kTag, "no level recipes: nothing to load");
        PeopleCount = 0;
        // Leaves before the level bar, the traffic and the people are touched.
        return;
    }
    bool drew = false;
    std::vector<int> seq = BuildRecipeSequence(Level, stops, recipeCount, lastLevels, drew);
    if (drew) TData::Set(Data::LastLevel, lastLevels);
    // The environment gets the whole group's sequence, not just this level's recipe.
    if (IEnvironmentSpawner* env = environmentSpawner()) env->SetBridgeDataFromLvl(seq);

    const int recipeIdx = seq[static_cast<size_t>(Tools::LoopIdx(Level - 1, stops))];
    // The clamp turns an index outside the list into the nearest recipe, so the lookup stays
    // within the vector.
    const LevelData& recipe = levelDatasVariety[static_cast<size_t>(std::clamp(recipeIdx, 0, recipeCount - 1))];
    currentLevelType = recipe.levelType;

    // n is what SpawnBuses returns, or 0 without a spawner. A Crossroad takes it whole as the
    // number of people; the other types take the recipe's share of it.
    const int n = spawner ? spawner->SpawnBuses(recipe.vehicleList) : 0;
    // Truncated toward zero, in float as authored (0.75 x 30 = 22).
    PeopleCount = currentLevelType == LevelType::Crossroad ? n
                                                           : static_cast<int>(recipe.totalPeoplePct * static_cast<float>(n));
    lvlBarFillCount = spawner ? spawner->BusListCount() : 0;
    if (ICanvasController* cc = canvas()) {
        cc->RebuildLevelBar(lvlBarFillCount);
        cc->FillLevelBar(0.f);
    }
    // A recipe's risk weight is for the level it is authored as; a later group that draws it
    // plays it with other vehicles and carries its own group's risk. Its crossing's traffic goes
    // with it (with the traffic's own, drawn crossings were won nine times in ten).
    const bool authored = recipeIdx == Level - 1;
    if (auto* cars = Service<ICarSpawner>(carSpawner_)) cars->SetLevelDelays(recipe.carDelayMin, recipe.carDelayMax);
    if (people) {
        const float riskScale = authored ? recipe.riskScale : 1.f;
        // The first argument is the group's number, counted from 1: level 8 with 6 sections gives
        // 7 / 6 + 1 = 2.
        people->SetLevel(Level >= 1 ? (Level - 1) / stops + 1 : 1, spawner ? spawner->BusCount() : 1,
                         VehicleTypes::Of(_vehicleType).crushRisk, riskScale);
        people->StageWayfolk(PeopleCount, skin);
    }
    HasAlreadyRevived = false;
    LevelMoney = 0;
    // Kept for OnRevive, which may stage the full number again after PeopleCount has gone down.
    LastPeopleCount = PeopleCount;
}

// ---------------------------------------------------------------------------------------------
// Start of play

bool GameController::IsPointerOverUI() {
    // The hit test runs at most once a frame. The frame number is compared as well as the flag, so
    // an answer from an earlier frame is not reused even if LateUpdate did not clear the flag. A
    // hook set in UIHitTest replaces the event system's own test.
    const int frame = engine::Time::frameCount();
    if (_HasCheckedPointerOverUI && pointerCheckedFrame_ == frame) return _isPointerOverUI;
    _isPointerOverUI = UIHitTest::isPointerOverUIObject ? UIHitTest::isPointerOverUIObject()
                                                        : engine::EventSystem::IsPointerOverUIObject();
    _HasCheckedPointerOverUI = true;
    pointerCheckedFrame_ = frame;
    return _isPointerOverUI;
}

void GameController::StartOfPlay() {
    // Both callers set Playing first. Only a Crossroad has road cars to start, and they start
    // before the first bus is called.
    if (currentLevelType == LevelType::Crossroad)
        if (auto* cars = Service<ICarSpawner>(carSpawner_)) cars->StartRoadCars();
    if (ICanvasController* cc = canvas()) cc->ShowHud();
    Sundrel::OnGameStarted();
    if (IVehicleSpawner* s = busSpawner()) s->StartNextBus();
}

void GameController::Update() {
    // LevelCompleted and SkipLevel save this flag as true and Awake reads it back, so a scene
    // loaded after either of them goes into play without a tap.
    if (IsStarting() && HideHomePanel) {
        SetState(GameState::Playing);
        StartOfPlay();
    }
    ICanvasController* cc = canvas();
    // Outside Starting, the only input handled here is the tap that resumes from a pause, and the
    // canvas decides whether its position counts. While the canvas reports IsTutorialName, a tap
    // in Starting does not begin play either.
    if (!IsStarting() || (cc && cc->IsTutorialName())) {
        if (IsPaused() && engine::Input::GetMouseButtonDown(0) &&
            (!cc || cc->ResumesFromPauseAt(engine::Input::mousePosition()))) {
            if (cc) cc->HidePause();
            else SetState(GameState::Playing);  // no canvas to resume through
        }
        return;
    }
    // A tap on a button must not start the level as well. The UI test stands last, so it runs only
    // for a tap that could start play.
    if (engine::Input::GetMouseButtonDown(0) && !HideHomePanel && !IsPointerOverUI()) {
        SetState(GameState::Playing);
        StartOfPlay();
        if (ABTestManager::Current().TestingIncrementalSkins)
            if (auto* inc = Service<IIncrementalCanvas>(incremental_)) inc->HideIncrementalUI();
    }
}

void GameController::LateUpdate() { _HasCheckedPointerOverUI = false; }

// Begins play as the tap in Update does, and also shows the tutorial on level 1. It does not test
// the state, so the caller has to make sure play has not begun: a second call would call
// StartNextBus again.
void GameController::StartGame() {
    SetState(GameState::Playing);
    if (currentLevelType == LevelType::Crossroad)
        if (auto* cars = Service<ICarSpawner>(carSpawner_)) cars->StartRoadCars();
    ICanvasController* cc = canvas();
    if (cc) cc->ShowHud();
    if (Level == 1 && cc) cc->SetNewTutorialActive(true);
    Sundrel::OnGameStarted();
    if (IVehicleSpawner* s = busSpawner()) s->StartNextBus();
    if (ABTestManager::Current().TestingIncrementalSkins)
        if (auto* inc = Service<IIncrementalCanvas>(incremental_)) inc->HideIncrementalUI();
}

// ---------------------------------------------------------------------------------------------
// End of a level

void GameController::LevelCompleted() {
    // The state leaves Playing below, so a repeated win, or a win reported after a loss, stops
    // here and saves nothing.
    if (!IsPlaying()) return;
    IVehicleSpawner* spawner = busSpawner();
    SendEvent(Tracking::c_LEVEL_WIN, {{Tracking::Bus::c_BUS_COUNT, spawner ? spawner->BusCount() : 0}});
    Sundrel::OnGameFinished(true, Score);
    SetState(GameState::LevelCompleted);
    TData::Set(Data::Score, Score);
    // Only the store moves on. The field keeps the level just won, which the win panel shows and
    // OnInterstitialCallback tests for the end of the group.
    TData::Set(Data::Level, Level + 1);
    TData::Set(Data::HideHomePanel, true);

    RoadPoints road = Road();
    if (spawner && road.valid) {
        // On a double road, a vehicle or train with index 1 leaves towards the entry point;
        // everything else leaves towards the exit. A train's target is shifted 20 units from that
        // point, while a single vehicle gets the point's own x.
        const bool doubleRoad = currentLevelType == LevelType::DoubleRoad;
        if (VehicleTypes::IsCoupled(_vehicleType)) {
            if (spawner->HasTrain())
                spawner->SendTrainOff(doubleRoad && spawner->TrainIdx() == 1 ? road.entry.x + 20.f : road.exit.x - 20.f);
        } else {
            const bool oldBus = PeopleCountTest >= 1;  // the vehicle that closed its doors last
            float x = road.exit.x;
            if (doubleRoad && spawner->LevelIdxOf(oldBus) == 1) x = road.entry.x;
            spawner->SendOffRoad(oldBus, x);
        }
    }
    if (engine::GameObject* c = levelCompletedConfetti.get()) c->SetActive(true);
    if (SettingsManager::HapticOn()) Tools::Vibrate(engine::HapticImpact::Light);
    StartCoroutine(ShowWinAfterDelay());
}

engine::Routine GameController::ShowWinAfterDelay() {
    co_await engine::WaitForSeconds(1.f);
    // Fetched after the wait, so a canvas that went away during that second is not used.
    if (ICanvasController* cc = canvas()) {
        cc->LevelCompleted(Level, false);
        cc->SetNewTutorialActive(false);
    }
}

void GameController::GameOver() {
    if (!IsPlaying()) return;
    IVehicleSpawner* spawner = busSpawner();
    const int busCount = spawner ? spawner->BusCount() : 0;
    const int left = spawner ? spawner->BusListCount() : 0;
    // The lost index is the number of vehicles already taken from the list, the failed one
    // included: 5 in the level with 2 still listed gives 3.
    SendEvent(Tracking::c_LEVEL_FAIL,
              {{Tracking::Bus::c_BUS_COUNT, busCount}, {Tracking::Bus::c_BUS_LOST_INDEX, busCount - left}});
    Sundrel::OnGameFinished(false, Score);
    IVehicleSpawner::isEnvInit = false;
    SetState(GameState::GameOver);
    // Only the saved score goes to 0. The field keeps the run's score for the comparison with
    // Best, for the panels, and for a later revive or skip.
    TData::Set(Data::Score, 0);
    TData::Set(Data::HideHomePanel, false);
    // A score equal to the best is not a new best. A new best reports to the canvas at once, and
    // any other loss shows its panel after a second.
    if (TData::Get<int>(Data::Best) < Score) {
        TData::Set(Data::Best, Score);
        if (ICanvasController* cc = canvas()) cc->NewBest(Score, 1, false);
    } else {
        StartCoroutine(ShowLoseAfterDelay());
    }
}

engine::Routine GameController::ShowLoseAfterDelay() {
    co_await engine::WaitForSeconds(1.f);
    if (ICanvasController* cc = canvas()) cc->GameOver(Score, 0, 1, false);
}

void GameController::NextLevel() {
    // The ad may close after this controller has gone; the Ref then gives null and the callback
    // does nothing.
    Ref<GameController> self(this);
    Sundrel::ShowInterstitial([self] {
        if (GameController* gc = self.get()) gc->OnInterstitialCallback();
    });
}

void GameController::OnInterstitialCallback() {
    // Continue once per win: a second continue (two taps, or the ad callback after a direct
    // continue) would skip a section or reset the group twice.
    if (!IsLevelCompleted() || groupResetAsked_) return;
    if (ABTestManager::Current().TestingIncrementalSkins)
        if (auto* inc = Service<IIncrementalCanvas>(incremental_)) inc->ShowIncrementalUI();
    OnLevelCompleted.Invoke();
    // Level is still the one just won. With 6 sections, level 12 leaves no remainder and ends its
    // group, while level 8 goes on to the next section within the same scene.
    if (Level % BusStopCount() == 0) {
        groupResetAsked_ = true;
        ResetGamePlay();
        return;
    }
    ICanvasController* cc = canvas();
    if (cc) cc->FillLevelBar(0.f);
    SetState(GameState::Playing);
    // LevelCompleted has already saved the raised number, so reading it back is what moves the
    // field on; LoadLevel below depends on it.
    Level = TData::Get<int>(Data::Level);
    if (cc) {
        cc->HideLevelCompletedPanel();
        cc->ShowHud();
        cc->LevelBar0(Level);
    }
    if (engine::GameObject* c = levelCompletedConfetti.get()) c->SetActive(false);
    // OnApplicationQuit reads this saved flag together with the level number, so it goes down once
    // the next level is under way.
    TData::Set(Data::HideHomePanel, false);
    CurrentEnvChild += 1;
    Score = TData::Get<int>(Data::Score);
    Level = TData::Get<int>(Data::Level);
    LoadLevel();

    // Searched again after LoadLevel, so that the points read below belong to the road now in the
    // scene.
    if (engine::GameObject* road = engine::GameObject::Find("Road")) roadTf = road->transform();
    RoadPoints road = Road();
    IVehicleSpawner* spawner = busSpawner();
    if (!spawner) return;
    spawner->ActivateFirstVehicle();
    if (currentLevelType == LevelType::Crossroad) {
        spawner->SetFirstVehicleType(BusType::Out);
        if (auto* cars = Service<ICarSpawner>(carSpawner_)) cars->StartRoadCars();
    }
    // Without road points the first vehicle stays active where it is and is not driven in.
    if (!road.valid) return;
    if (VehicleTypes::IsCoupled(_vehicleType)) {
        spawner->MoveTrainIntoLevel(road, currentLevelType == LevelType::DoubleRoad);
    } else {
        glm::vec3 start = road.entry;
        start.x -= 20.f;
        spawner->DriveFirstVehicleIn(start, road.stop.x);
    }
}

void GameController::OnRevive() {
    // The state turns to Playing below, so a second tap on revive does nothing.
    if (!IsGameOver()) return;
    HasAlreadyRevived = true;
    IPeopleSpawner* people = peopleSpawner();
    IVehicleSpawner* spawner = busSpawner();
    const int skin = Tools::LoopIdx(CurrentEnvChild, people ? people->PersonTemplateCount() : 0);
    if (people) people->RemoveCurrentWayfolk();
    const int left = spawner ? spawner->BusListCount() : 0;
    // With vehicles still listed, or nobody left to board, the level's full number of people is
    // staged again.
    if (left > 0 || PeopleCount < 1) {
        if (people) people->StageWayfolk(LastPeopleCount, skin);
        PeopleCount = LastPeopleCount;
    } else {
        // The failed vehicle was the last: leave one seat free so that the revived run can win.
        const int capacity = spawner ? spawner->CurrentBusCapacity() : 0;
        // With 30 seats and 34 people, n is min(34, 29) = 29 and PeopleCount drops to 29; with 10
        // people nothing changes. The max covers a capacity of 0, which would otherwise give -1.
        const int n = std::max(0, std::min(PeopleCount, capacity - 1));
        if (people) people->StageWayfolk(n, skin);
        if (n < PeopleCount) PeopleCount = n;
    }
    if (spawner) spawner->ReplaceCurrentBus();
    // GameOver lowered this flag; the revived run goes on in the same world, so it is raised
    // again.
    IVehicleSpawner::isEnvInit = true;
    TData::Set(Data::HideHomePanel, true);
    lvlBarFillCount = spawner ? spawner->BusListCount() : 0;
    ICanvasController* cc = canvas();
    if (cc) {
        cc->RebuildLevelBar(lvlBarFillCount);
        cc->FillLevelBar(0.f);
        cc->HideGameOverPanel();
        cc->ShowHud();
    }
    SetState(GameState::Playing);
    OnReviveEvent.Invoke();
    // Called last, when the people are staged, the state is Playing and the revive listeners have
    // run.
    if (spawner) spawner->StartNextBus();
}

void GameController::SkipLevel() {
    if (!IsGameOver()) return;
    // At the group's last level the reset's Replay already reloads the scene (after its
    // interstitial): a second reload here would build the next group twice.
    const bool groupEnds = Level % BusStopCount() == 0;
    if (groupEnds) ResetGamePlay();
    Sundrel::OnGameFinished(false, Score);
    IVehicleSpawner::isEnvInit = false;
    SetState(GameState::LevelCompleted);
    // GameOver wrote 0 to the saved score; writing the field back lets the run's score carry on
    // into the next level.
    TData::Set(Data::Score, Score);
    TData::Set(Data::Level, Level + 1);
    TData::Set(Data::HideHomePanel, true);
    if (groupEnds) return;
    if (engine::Scene* s = engine::SceneManager::GetActiveScene()) engine::SceneManager::LoadScene(s->name());
}

// ---------------------------------------------------------------------------------------------
// End of a group

void GameController::UpdateVehicleType() {
    // Steps to the next authored type, or draws one when the list is used up. With 3 entries,
    // index 1 becomes 2; from 2, i is 3, so a type is drawn and 3 is saved. Saving the size and
    // not i keeps the index at 3 for all later groups, which ChooseVehicleType reads as "take the
    // saved type".
    const int i = TData::Get<int>(Data::VehicleTypeOrderIdx) + 1;
    if (i >= 0 && i < static_cast<int>(vehicleTypeOrder.size())) {
        _vehicleType = vehicleTypeOrder[static_cast<size_t>(i)];
        TData::Set(Data::VehicleTypeOrderIdx, i);
        TData::Set(Data::VehicleTypeIdx, static_cast<int>(_vehicleType));
        return;
    }
    const int draw = static_cast<int>(DrawVehicleType(TData::Get<int>(Data::VehicleTypeIdx)));
    _vehicleType = static_cast<VehicleType>(draw);
    TData::Set(Data::VehicleTypeIdx, draw);
    TData::Set(Data::VehicleTypeOrderIdx, static_cast<int>(vehicleTypeOrder.size()));
}

VehicleType GameController::DrawVehicleType(int prev) {
    // Among the types that may be drawn (each with templates: start-up checks it), never the
    // previous group's twice running while another is allowed.
    std::vector<VehicleType> pool = VehicleTypes::Drawable();
    if (pool.size() >= 2) std::erase_if(pool, [prev](VehicleType t) { return static_cast<int>(t) == prev; });
    // Bus stands in when no type may be drawn, so the index below never meets an empty pool.
    if (pool.empty()) return VehicleType::Bus;
    return pool[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(pool.size())))];
}

// Prepares the next group: the vehicle type changes, the environment may change, a reload is asked
// for, and the saved layouts and recipe sequence are dropped so that the new group does not reuse
// them.
void GameController::ResetGamePlay() {
    UpdateVehicleType();
    IVehicleSpawner::isEnvInit = false;
    IEnvironmentSpawner* env = environmentSpawner();
    if (env && env->CheckChangeLevelData()) {
        const int count = env->EnvCount();
        // Drawing until the result differs from the previous environment needs at least two; with
        // one the loop would never end.
        if (count >= 2) {
            const int prev = TData::Get<int>(Data::EnvIdx);
            int draw = engine::Random::Range(0, count);
            while (draw == prev) draw = engine::Random::Range(0, count);
            TData::Set(Data::EnvIdx, draw);
        }
    }
    ICanvasController* cc = canvas();
    // The scene is replayed here only when there is no canvas or its Replay returns false, so just
    // one of the two asks for the reload.
    if (!cc || !cc->Replay()) ReplayScene();
    TData::Set(Data::PfDatas, std::string());
    TData::Set(Data::NaturePfDatas, std::string());
    TData::Set(Data::LastLevel, std::string());
}

// What the canvas's Replay does, for scenes without a canvas: an interstitial, then the active
// scene is loaded again.
void GameController::ReplayScene() {
    // Only while this scene's controller is alive: a reload asked by another path meanwhile wins.
    Ref<GameController> self(this);
    Sundrel::ShowInterstitial([self] {
        if (!self.get()) return;
        if (engine::Scene* s = engine::SceneManager::GetActiveScene()) engine::SceneManager::LoadScene(s->name());
    });
}

void GameController::OnApplicationQuit() {
    SendEvent(Tracking::c_LEVEL_QUIT, {{Tracking::c_LEVEL_TYPE, ToString(currentLevelType)}});
    // A win at the group's last level leaves the saved flag true until the player continues.
    // Quitting at that point must still change the group, or the next launch would start it with
    // the old vehicle type, layouts and recipes.
    if (Level % BusStopCount() == 0 && TData::Get<bool>(Data::HideHomePanel)) ResetGamePlay();
    TData::Set(Data::Score, 0);
    // Lowered after the test above, which needs the old value; the next launch then waits for a
    // tap.
    TData::Set(Data::HideHomePanel, false);
}
