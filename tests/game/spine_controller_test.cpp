// The game controller's lifecycle, run in a small main scene with recording stand-ins for the
// vehicle spawner, the passenger spawner, the world builder and the canvas.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <unistd.h>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/save/Prefs.h"
#include "game/AnalyticsManager2.h"
#include "game/GameController.h"
#include "game/LevelServices.h"
#include "sdk/Sundrel.h"

using engine::Prefs;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_calls;
std::vector<GameState> g_states;

// The vehicle side: a queue of vehicles with capacities; the current one is the first.
class FakeSpawner : public engine::Component, public IVehicleSpawner {
    RS_COMPONENT(FakeSpawner)
public:
    std::vector<int> capacities = {30};
    // SpawnBuses sets this to the full number of capacities and StartNextBus takes one off, so
    // with a single capacity it is 0 once play has begun.
    int left = 0;  // vehicles still to come
    int SpawnBuses(const std::vector<VehicleData>& list) override {
        g_calls.push_back("SpawnBuses " + std::to_string(list.size()));
        left = static_cast<int>(capacities.size());
        int sum = 0;
        // The total seats go back to the controller, which derives the passenger count from them:
        // one vehicle of 30 at 0.75 gives 22, and 12 + 9 on a Crossroad level gives 21.
        for (int c : capacities) sum += c;
        return sum;
    }
    void StartNextBus() override {
        g_calls.push_back("StartNextBus");
        if (left > 0) --left;
    }
    int BusCount() const override { return static_cast<int>(capacities.size()); }
    int BusListCount() const override { return left; }
    int LevelIdxOf(bool oldBus) const override { return oldBus ? 1 : 0; }
    void SendOffRoad(bool oldBus, float x) override {
        g_calls.push_back(std::string("SendOffRoad ") + (oldBus ? "old " : "current ") + std::to_string(int(x)));
    }
    void ActivateFirstVehicle() override { g_calls.push_back("ActivateFirstVehicle"); }
    void DriveFirstVehicleIn(const glm::vec3& start, float stopX) override {
        g_calls.push_back("DriveIn " + std::to_string(int(start.x)) + " " + std::to_string(int(stopX)));
    }
    int CurrentBusCapacity() const override { return capacities.back(); }
    void ReplaceCurrentBus() override {
        g_calls.push_back("ReplaceCurrentBus");
        ++left;  // the fresh vehicle waits in the list
    }
};

class FakePeople : public engine::Component, public IPeopleSpawner {
    RS_COMPONENT(FakePeople)
public:
    int PersonTemplateCount() const override { return 2; }
    void SpawnWayfolk(int count, int skin) override {
        g_calls.push_back("SpawnWayfolk " + std::to_string(count) + " skin " + std::to_string(skin));
    }
    void RemoveCurrentWayfolk() override { g_calls.push_back("RemoveCurrentWayfolk"); }
};

class FakeWorld : public engine::Component, public IEnvironmentSpawner {
    RS_COMPONENT(FakeWorld)
public:
    bool changeEnv = true;
    int envCount = 3;
    std::vector<int> bridgeData;
    void SetBridgeDataFromLvl(const std::vector<int>& r) override { bridgeData = r; }
    bool CheckChangeLevelData() override { return changeEnv; }
    int EnvCount() const override { return envCount; }
};

class FakeCanvas : public engine::Component, public ICanvasController {
    RS_COMPONENT(FakeCanvas)
public:
    void ShowHud() override { g_calls.push_back("ShowHud"); }
    void HidePause() override {
        g_calls.push_back("HidePause");
        GameController::SetState(GameState::Playing);
    }
    void LevelCompleted(int level, bool) override { g_calls.push_back("WinScreen " + std::to_string(level)); }
    void GameOver(int score, int, int, bool) override { g_calls.push_back("LoseScreen " + std::to_string(score)); }
    void NewBest(int score, int, bool) override { g_calls.push_back("NewBest " + std::to_string(score)); }
    void SetNewTutorialActive(bool on) override { g_calls.push_back(on ? "Tutorial on" : "Tutorial off"); }
};

// Settings for the next scene build. BuildMain reads them when the scene loads, so a test must
// change them before Load or PlayLevel; a later change has no effect on the scene already running.
struct SceneSetup {
    bool canvas = true;
    std::vector<int> capacities = {30};
    int recipes = 24;
    LevelType type = LevelType::Simple;
    float pct = 0.75f;
};
SceneSetup g_setup;

// Registered under "Main" in SetUp, so it runs again when the controller reloads the scene. That
// is why the options come from a global: the reloaded scene is built with the same ones.
void BuildMain(engine::Scene&) {
    auto* road = engine::GameObject::Create("Road");
    // Sections run along -x; the entry is ahead of the stop, the exit behind it.
    engine::GameObject::Create("Entry", road->transform())->transform()->SetLocalPosition({30, 0, 0});
    engine::GameObject::Create("Stop", road->transform())->transform()->SetLocalPosition({0, 0, 0});
    engine::GameObject::Create("Exit", road->transform())->transform()->SetLocalPosition({-40, 0, 0});
    auto* go = engine::GameObject::Create("GameController");
    auto* gc = go->AddComponent<GameController>();
    gc->vehicleTypeOrder = {VehicleType::Bus, VehicleType::Boat};
    for (int i = 0; i < g_setup.recipes; ++i)
        gc->levelDatasVariety.push_back({g_setup.type, g_setup.pct, {{0, 0, 0}}});
    go->AddComponent<AnalyticsManager2>();
    engine::GameObject::Create("Spawner")->AddComponent<FakeSpawner>()->capacities = g_setup.capacities;
    engine::GameObject::Create("People")->AddComponent<FakePeople>();
    engine::GameObject::Create("World")->AddComponent<FakeWorld>();
    if (g_setup.canvas) gc->canvasController = engine::GameObject::Create("Canvas")->AddComponent<FakeCanvas>();
}

// Gives each test a new in-memory save, its own analytics folder and its own runtime. The scene is
// registered but not loaded, so a test can still set preferences and g_setup before calling Load
// or PlayLevel.
class SpineController : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name make the folder unique, so test processes running side by side
        // don't mix their analytics files.
        dir = fs::temp_directory_path() / ("rs_gc_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        g_calls.clear();
        g_states.clear();
        g_setup = {};
        GameController::ResetStaticState();
        Prefs::OpenInMemory();
        Sundrel::Reset();
        engine::Random::InitState(3);
        rt = std::make_unique<engine::Runtime>();
        Sundrel::Configure({"", false, dir.string(), true, 0.5f});
        engine::SceneManager::Register("Main", BuildMain);
        GameController::onStateChanged.Add([](GameState s) { g_states.push_back(s); });
    }
    void TearDown() override {
        // The runtime goes first, while the preferences and Sundrel are still up, because tearing
        // down the scene may still reach them.
        rt.reset();
        GameController::ResetStaticState();
        Sundrel::Reset();
        Prefs::Close();
        fs::remove_all(dir);
    }
    void Load() { engine::SceneManager::LoadSceneNow("Main"); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt->Frame(1.f / 60.f);
    }
    void Touch(glm::vec2 at = {100, 100}) {
        engine::Input::Queue({engine::PointerAction::Press, at});
        Frames(1);
        engine::Input::Queue({engine::PointerAction::Release, at});
        Frames(1);
    }
    // Looked up anew on each call, as a reload destroys the old objects and a pointer kept across
    // it would dangle.
    GameController* GC() { return GameController::Instance(); }
    FakeSpawner* Spawner() { return engine::FindObjectOfType<FakeSpawner>(); }
    bool Called(const std::string& c) const { return std::find(g_calls.begin(), g_calls.end(), c) != g_calls.end(); }
    // Reads the whole file again on each call, one JSON object per line, so events written since
    // the last call are included. No file yet gives an empty list; a malformed line makes parse
    // throw and fails the test.
    std::vector<nlohmann::json> Events() {
        std::vector<nlohmann::json> out;
        std::ifstream in(dir / "analytics.jsonl");
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
        return out;
    }
    nlohmann::json LastEvent(const std::string& name) {
        nlohmann::json found;
        for (auto& e : Events())
            if (e["event"] == name) found = e;
        return found;
    }
    // Loads at `level` and plays until the state is Playing.
    void PlayLevel(int level) {
        // The level must be stored before the load, since the controller takes it from the
        // preferences as the scene starts.
        Prefs::SetInt("Level", level);
        Load();
        Frames(1);
        Touch();
        ASSERT_TRUE(GameController::IsPlaying());
    }
    fs::path dir;
    std::unique_ptr<engine::Runtime> rt;
};

// ---- recipe sequence and vehicle type (pure rules) ----

TEST(SpineRecipes, SequenceForAGroup) {
    // `saved` is the stored sequence going in. An empty `want` marks a case whose result is
    // random, so `drew` alone is checked.
    struct Case {
        int level, recipes;
        std::string saved;
        std::vector<int> want;
        bool drew;
    };
    // A group's authored block starts at ((level - 1) / 6) * 6: level 7 gives 6 to 11, and level
    // 15 gives 12 to 17, which fits in 19 recipes but not in 14. Levels 27 and 31 lie in different
    // groups yet return the same saved sequence: the function doesn't notice a new group, so the
    // text must be cleared when a group ends.
    const Case cases[] = {
        {1, 24, "", {0, 1, 2, 3, 4, 5}, false},
        {6, 24, "", {0, 1, 2, 3, 4, 5}, false},
        {7, 24, "", {6, 7, 8, 9, 10, 11}, false},
        {13, 24, "", {12, 13, 14, 15, 16, 17}, false},
        {15, 14, "7 3 9 10 16 2", {}, true},  // saved holds 16 >= 14 recipes: redrawn
        {15, 19, "7 3 9 10 16 2", {12, 13, 14, 15, 16, 17}, false},  // the authored block still fits
        {27, 24, "7 3 9 10 16 2", {7, 3, 9, 10, 16, 2}, false},
        {31, 24, "7 3 9 10 16 2", {7, 3, 9, 10, 16, 2}, false},
    };
    for (const Case& c : cases) {
        std::string saved = c.saved;
        bool drew = false;
        auto seq = GameController::BuildRecipeSequence(c.level, 6, c.recipes, saved, drew);
        EXPECT_EQ(drew, c.drew) << c.level;
        if (!c.want.empty()) {
            EXPECT_EQ(seq, c.want) << c.level;
        }
    }
    // Level 27 of the saved sequence plays entry (27 - 1) mod 6 = 2: recipe 9.
    std::string saved = "7 3 9 10 16 2";
    bool drew = false;
    EXPECT_EQ(GameController::BuildRecipeSequence(27, 6, 24, saved, drew)[2], 9);
}

// Beyond the authored recipes a group is drawn column-wise: remainder k (1..4) by 5 takes
// recipes k-1, k+4, ...; multiples of 5 take 4, 9, 14 ...; no recipe twice; every index exists.
TEST(SpineRecipes, DrawnSequencesFollowTheColumns) {
    // With 14 recipes the column 4, 9 has just two entries. Six levels in a row hold at most two
    // multiples of 5, as 25 to 30 do with 25 and 30, so even then no recipe has to repeat.
    for (int recipes : {14, 19, 24}) {
        for (int level : {25, 31, 37, 43, 15, 13}) {
            for (int seed = 1; seed <= 40; ++seed) {
                engine::Random::InitState(static_cast<uint64_t>(seed));
                std::string saved;
                bool drew = false;
                auto seq = GameController::BuildRecipeSequence(level, 6, recipes, saved, drew);
                // These combinations return the authored block and draw nothing. Level 13 has the
                // block 12 to 17: its end, 18, is within 19 recipes, so it is skipped, but exceeds
                // 14, so it is checked there.
                if (recipes >= level && ((level - 1) / 6) * 6 + 6 <= recipes) continue;  // authored block
                ASSERT_TRUE(drew);
                ASSERT_EQ(seq.size(), 6u);
                EXPECT_EQ(std::set<int>(seq.begin(), seq.end()).size(), 6u);
                std::string text;
                for (size_t i = 0; i < seq.size(); ++i) {
                    // The column follows the level passed in plus the position, not the start of
                    // the group: from level 15 the remainders run 0, 1, 2, 3, 4, 0, so the first
                    // and last picks both come from 4, 9, 14 and so on.
                    int c = level + static_cast<int>(i);
                    int k = c % 5;
                    EXPECT_GE(seq[i], 0);
                    EXPECT_LT(seq[i], recipes);
                    if (k != 0) {
                        EXPECT_EQ(seq[i] % 5, k - 1);
                    } else {
                        EXPECT_TRUE(seq[i] % 5 == 4 && seq[i] >= 4);
                    }
                    text += (i ? " " : "") + std::to_string(seq[i]);
                }
                // The draw is stored as indexes with single spaces between them, the form the
                // function reads back later.
                EXPECT_EQ(saved, text);
            }
        }
    }
}

TEST(SpineRecipes, VehicleTypeFollowsTheOrderThenTheSavedType) {
    const std::vector<VehicleType> order = {VehicleType::Bus, VehicleType::Boat};
    struct Case {
        int orderIdx, typeIdx;
        VehicleType want;
    };
    // An order index inside the list wins over the type index: {0, 2} gives Bus although 2 means
    // Train. Outside the list, even at -1, the type index is used, and one that names no type, 3
    // or -1, falls back to Bus.
    const Case cases[] = {
        {0, 2, VehicleType::Bus}, {1, 0, VehicleType::Boat}, {2, 1, VehicleType::Boat}, {2, 2, VehicleType::Train},
        {2, 3, VehicleType::Bus}, {2, -1, VehicleType::Bus}, {-1, 1, VehicleType::Boat},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameController::ChooseVehicleType(order, c.orderIdx, c.typeIdx), c.want) << c.orderIdx << "," << c.typeIdx;
}

// ---- lifecycle in a scene ----

TEST_F(SpineController, FirstLaunchLoadsLevelOneAndATouchStartsPlay) {
    g_setup.capacities = {30};
    Load();
    Frames(1);
    EXPECT_EQ((std::vector<GameState>{GameState::Paused, GameState::Starting}), g_states);
    EXPECT_EQ(GameController::Level, 1);
    EXPECT_EQ(GameController::_vehicleType, VehicleType::Bus);
    EXPECT_EQ(GameController::PeopleCount, 22);  // 0.75 x 30, truncated
    EXPECT_TRUE(Called("SpawnWayfolk 22 skin 0"));
    EXPECT_EQ(engine::FindObjectOfType<FakeWorld>()->bridgeData, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    Frames(5);
    EXPECT_TRUE(GameController::IsStarting());

    // A touch on the UI does not start play; one outside does.
    UIHitTest::isPointerOverUIObject = [] { return true; };
    Touch();
    EXPECT_TRUE(GameController::IsStarting());
    // The hook is global: left in place it would block the next touch and those of later tests.
    UIHitTest::isPointerOverUIObject = nullptr;
    Touch();
    EXPECT_TRUE(GameController::IsPlaying());
    EXPECT_TRUE(Called("ShowHud"));
    EXPECT_TRUE(Called("StartNextBus"));
    EXPECT_EQ(LastEvent("GameStarted")["event"], "GameStarted");
}

TEST_F(SpineController, OutcomesAreIgnoredUnlessPlaying) {
    Load();
    GC()->LevelCompleted();
    GC()->GameOver();
    EXPECT_TRUE(GameController::IsStarting());
    EXPECT_FALSE(Prefs::HasKey("Level"));
    Touch();
    // The first outcome decides: after this loss the state is no longer Playing, so the completion
    // that follows changes neither state nor saved level.
    GC()->GameOver();
    GC()->LevelCompleted();  // a late completion after the loss
    EXPECT_TRUE(GameController::IsGameOver());
    EXPECT_EQ(TData::Get<int>(Data::Level), 1);
}

// Win of level 5 continues in the same scene; win of level 6 resets the group and reloads.
TEST_F(SpineController, WinContinuesInTheSameWorldOrResetsTheGroup) {
    struct Case {
        int level;
        bool reset;
    };
    for (Case c : {Case{5, false}, Case{6, true}}) {
        SCOPED_TRACE(c.level);
        g_calls.clear();
        Prefs::DeleteAll();
        GameController::ResetStaticState();
        PlayLevel(c.level);
        const uint64_t first = GC()->instanceId();
        int envChild = GameController::CurrentEnvChild;
        // Position in the group, counted from 0: level 5 is child 4, level 6 is child 5 and level
        // 7 starts again at 0.
        EXPECT_EQ(envChild, c.level - 1);
        int completedRaised = 0;
        GC()->OnLevelCompleted.Add([&] { ++completedRaised; });

        GC()->LevelCompleted();
        EXPECT_TRUE(GameController::IsLevelCompleted());
        EXPECT_EQ(Prefs::GetInt("Level"), c.level + 1);
        EXPECT_EQ(Prefs::GetInt("HideHomePanel"), 1);
        EXPECT_EQ(GameController::Level, c.level);  // until the next level starts
        EXPECT_TRUE(Called("SendOffRoad current -40"));
        EXPECT_EQ(LastEvent("LevelWin")["props"], nlohmann::json::parse(R"({"BusCount":1})"));
        EXPECT_EQ(LastEvent("GameFinished")["props"]["levelComplete"], true);
        // 55 frames are about 0.92 s and the 10 below bring it to about 1.08 s, which places the
        // win panel's delay of about one second between them.
        Frames(55);
        EXPECT_FALSE(Called("WinScreen " + std::to_string(c.level)));
        Frames(10);
        EXPECT_TRUE(Called("WinScreen " + std::to_string(c.level)));

        GC()->NextLevel();
        EXPECT_EQ(completedRaised, 0);  // the interstitial answers on a later frame
        Frames(1);
        EXPECT_EQ(completedRaised, 1);
        if (!c.reset) {
            EXPECT_EQ(GC()->instanceId(), first);
            EXPECT_TRUE(GameController::IsPlaying());
            EXPECT_EQ(GameController::Level, c.level + 1);
            EXPECT_EQ(GameController::CurrentEnvChild, envChild + 1);
            EXPECT_EQ(Prefs::GetInt("HideHomePanel"), 0);
            EXPECT_TRUE(Called("DriveIn 10 0"));  // entry x 30 - 20, to the stop at 0
            EXPECT_TRUE(Called("ActivateFirstVehicle"));
        } else {
            EXPECT_EQ(Prefs::GetInt("VehicleTypeOrderIdx"), 1);
            EXPECT_EQ(Prefs::GetInt("VehicleTypeIdx"), 1);
            EXPECT_EQ(GameController::_vehicleType, VehicleType::Boat);
            EXPECT_NE(Prefs::GetInt("EnvIdx", 0), 0);  // redrawn, different from the saved 0
            EXPECT_EQ(Prefs::GetString("LastLevel", "x"), "");
            EXPECT_EQ(Prefs::GetString("PfDatas", "x"), "");
            EXPECT_FALSE(IVehicleSpawner::isEnvInit);
            GC()->OnInterstitialCallback();  // a second continue does nothing
            EXPECT_EQ(Prefs::GetInt("VehicleTypeOrderIdx"), 1);
            Frames(3);  // replay: interstitial, then the scene reloads
            EXPECT_NE(GC()->instanceId(), first);
            EXPECT_EQ(GameController::Level, 7);
            EXPECT_EQ(GameController::CurrentEnvChild, 0);
            Frames(1);
            EXPECT_TRUE(GameController::IsPlaying());  // HideHomePanel: straight into play
        }
    }
}

TEST_F(SpineController, UpdateVehicleTypeDrawsATypeOtherThanTheLast) {
    Load();
    Prefs::SetInt("VehicleTypeOrderIdx", 1);  // the authored order [Bus, Boat] is used up next
    int prev = 1;
    Prefs::SetInt("VehicleTypeIdx", prev);
    // A draw that ignored the last type would still pass 30 rounds about five times in a million,
    // so a repeat is caught almost surely. The order index stays at 2 throughout, since the list
    // is used up.
    for (int i = 0; i < 30; ++i) {
        GC()->UpdateVehicleType();
        int now = Prefs::GetInt("VehicleTypeIdx");
        EXPECT_NE(now, prev);
        EXPECT_GE(now, 0);
        EXPECT_LT(now, 3);
        EXPECT_EQ(static_cast<int>(GameController::_vehicleType), now);
        EXPECT_EQ(Prefs::GetInt("VehicleTypeOrderIdx"), 2);
        prev = now;
    }
}

TEST_F(SpineController, LossSavesFlagsAndOpensTheLoseOrNewBestPanel) {
    struct Case {
        int score, best;
        bool newBest;
    };
    for (Case c : {Case{5, 4, true}, Case{5, 5, false}, Case{0, 0, false}}) {
        SCOPED_TRACE(c.best);
        g_calls.clear();
        Prefs::DeleteAll();
        Prefs::SetInt("Score", c.score);
        Prefs::SetInt("Best", c.best);
        PlayLevel(3);
        IVehicleSpawner::isEnvInit = true;
        Spawner()->left = 0;
        GC()->GameOver();
        EXPECT_TRUE(GameController::IsGameOver());
        EXPECT_FALSE(IVehicleSpawner::isEnvInit);
        EXPECT_EQ(Prefs::GetInt("Score", -1), 0);
        EXPECT_EQ(Prefs::GetInt("HideHomePanel", -1), 0);
        EXPECT_EQ(Prefs::GetInt("Best"), std::max(c.score, c.best));
        EXPECT_EQ(LastEvent("LevelFail")["props"], nlohmann::json::parse(R"({"BusCount":1,"BusLostIndex":1})"));
        // The new-best panel must be requested by now, while the lose panel is given 65 frames,
        // about 1.08 s, to appear.
        EXPECT_EQ(Called("NewBest 5"), c.newBest);
        Frames(65);
        EXPECT_EQ(Called("LoseScreen " + std::to_string(c.score)), !c.newBest);
    }
}

TEST_F(SpineController, ReviveRespawnsThePassengersAndTheFailedVehicle) {
    struct Case {
        int left, peopleCount, lastPeopleCount, capacity;
        std::string spawn;
        int wantPeople;
    };
    // With vehicles left the start count returns in full, even 30 against 25 seats. On the last
    // vehicle the remaining passengers are used, or the start count if none remain, limited to one
    // below the capacity: 40 becomes 24, 10 stays 10, and 0 falls back to 18.
    const Case cases[] = {
        {1, 12, 30, 25, "SpawnWayfolk 30 skin 0", 30},  // vehicles left: the level's start count
        {0, 40, 50, 25, "SpawnWayfolk 24 skin 0", 24},  // last vehicle: one seat left free
        {0, 10, 50, 25, "SpawnWayfolk 10 skin 0", 10},
        {0, 0, 18, 25, "SpawnWayfolk 18 skin 0", 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spawn);
        g_calls.clear();
        Prefs::DeleteAll();
        GameController::ResetStaticState();
        g_setup.capacities = {c.capacity};
        PlayLevel(1);
        GC()->GameOver();
        // These are set after the loss and right before the revive, so they are the values
        // OnRevive works from, not those the level start left behind.
        Spawner()->left = c.left;
        GameController::PeopleCount = c.peopleCount;
        GC()->LastPeopleCount = c.lastPeopleCount;
        int revived = 0;
        GC()->OnReviveEvent.Add([&] { ++revived; });
        GC()->OnRevive();
        EXPECT_TRUE(GameController::IsPlaying());
        EXPECT_TRUE(GC()->HasAlreadyRevived);
        EXPECT_TRUE(Called("RemoveCurrentWayfolk"));
        EXPECT_TRUE(Called(c.spawn));
        EXPECT_EQ(GameController::PeopleCount, c.wantPeople);
        EXPECT_TRUE(Called("ReplaceCurrentBus"));
        EXPECT_TRUE(IVehicleSpawner::isEnvInit);
        EXPECT_EQ(Prefs::GetInt("HideHomePanel"), 1);
        EXPECT_EQ(revived, 1);
        // The order matters: the replacement vehicle waits in the list, so the start call has to
        // come after it to bring it onto the road.
        EXPECT_EQ(g_calls.back(), "StartNextBus");
    }
}

TEST_F(SpineController, SkipCountsTheLevelAsPassedAndReloads) {
    PlayLevel(4);
    const uint64_t first = GC()->instanceId();
    GC()->GameOver();
    // A skip is made from the lost state; it saves level 5 as a win would, while the analytics
    // still report the level as not completed.
    GC()->SkipLevel();
    EXPECT_TRUE(GameController::IsLevelCompleted());
    EXPECT_EQ(Prefs::GetInt("Level"), 5);
    EXPECT_EQ(Prefs::GetInt("HideHomePanel"), 1);
    EXPECT_EQ(LastEvent("GameFinished")["props"]["levelComplete"], false);
    Frames(2);
    EXPECT_NE(GC()->instanceId(), first);
    EXPECT_EQ(GameController::Level, 5);
    EXPECT_TRUE(GameController::IsPlaying());
}

TEST_F(SpineController, QuitAtTheEndOfAGroupResetsIt) {
    struct Case {
        int level;
        bool reset;
    };
    for (Case c : {Case{12, true}, Case{11, false}}) {
        SCOPED_TRACE(c.level);
        Prefs::DeleteAll();
        GameController::ResetStaticState();
        PlayLevel(c.level);
        GC()->LevelCompleted();  // at the win panel
        Prefs::SetString("LastLevel", "1 2 3 4 5 6");
        rt->Quit();
        EXPECT_EQ(LastEvent("LevelQuit")["props"], nlohmann::json::parse(R"({"LevelType":"Simple"})"));
        EXPECT_EQ(Prefs::GetInt("Score", -1), 0);
        EXPECT_EQ(Prefs::GetInt("HideHomePanel", -1), 0);
        EXPECT_EQ(Prefs::GetString("LastLevel") == "", c.reset);
        EXPECT_EQ(Prefs::HasKey("VehicleTypeOrderIdx"), c.reset);
        // Quit ends the runtime, so the next case needs another one. The explicit reset destroys
        // the old one first; assigning alone would build the new runtime while the old still
        // existed.
        rt.reset();
        rt = std::make_unique<engine::Runtime>();
        // SetUp does not run between cases, so the pump and the input state are renewed by hand
        // for the new runtime.
        Sundrel::EnsurePump();
        engine::Input::Reset();
    }
}

TEST_F(SpineController, PausedResumesOnATouch) {
    PlayLevel(2);
    GameController::SetState(GameState::Paused);
    Touch();
    EXPECT_TRUE(Called("HidePause"));
    EXPECT_TRUE(GameController::IsPlaying());
}

TEST_F(SpineController, StartGameShowsTheTutorialOnLevelOneOnly) {
    for (int level : {1, 2}) {
        g_calls.clear();
        Prefs::SetInt("Level", level);
        Load();
        Frames(1);
        GC()->StartGame();
        EXPECT_TRUE(GameController::IsPlaying());
        EXPECT_EQ(Called("Tutorial on"), level == 1);
    }
    EXPECT_TRUE(GC()->IsNewUser());
    GameController::Level = 5;
    EXPECT_FALSE(GC()->IsNewUser());
}

TEST_F(SpineController, CrossroadCountsThePassengersAboard) {
    g_setup.type = LevelType::Crossroad;
    g_setup.capacities = {12, 9};
    Load();
    Frames(1);
    // All 12 + 9 seats are counted; the 0.75 share of the recipe, which would give 15, plays no
    // part on a Crossroad level.
    EXPECT_EQ(GameController::PeopleCount, 21);
    EXPECT_EQ(GameController::levelType(), LevelType::Crossroad);
}

}  // namespace
