#pragma once
// The whole main scene with the authored content, opened at level 1 with recipe 0 replaced by
// the one a test gives and the group's vehicle type chosen, for the road-traffic tests. Play is
// driven like a player: queued pointer presses and releases.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/save/Prefs.h"
#include "game/GameController.h"
#include "game/LevelTable.h"
#include "game/TData.h"
#include "passengers/People.h"
#include "passengers/PeopleSpawner.h"
#include "sdk/Sundrel.h"
#include "vehicles/VehicleMovement.h"
#include "vehicles/VehicleSpawner.h"
#include "world/CarSpawner.h"
#include "world/RoadCar.h"

namespace traffic_test {

constexpr float kDt = 1.f / 60.f;

inline LevelData Recipe(LevelType type, int vehicles, int index = 0, int cabin = 0) {
    LevelData d;
    d.levelType = type;
    d.totalPeoplePct = 0.85f;
    for (int i = 0; i < vehicles; ++i) d.vehicleList.push_back({index, cabin, 0.f});
    return d;
}

class TrafficScene : public ::testing::Test {
public:
    bool IsHeld() const { return held; }
    void Hold() { Press(); }
    void Let() { Release(); }
    void Step() { Frames(1); }
    void Stretch(float& lo, float& hi) const { CrossingStretch(lo, hi); }
    CarSpawner* Cars() const { return cars; }

protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("rs_traffic_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        GameController::ResetStaticState();
        engine::Prefs::OpenInMemory();
        engine::Prefs::DeleteAll();
        Sundrel::Reset();
        engine::Input::Reset();
    }
    void TearDown() override {
        rt.reset();
        Sundrel::Reset();
        GameController::ResetStaticState();
        engine::Prefs::Close();
        std::filesystem::remove_all(dir);
    }

    // Opens the main scene at level 1 (or `startLevel`) playing `recipe` with `vehicle`, seeded with `seed`, and
    // starts play through the name panel's play button.
    void Open(const LevelData& recipe, VehicleType vehicle, uint64_t seed = 7) { Open(std::vector<LevelData>{recipe}, vehicle, seed); }
    // Recipes 0, 1, ... replaced by `recipes` (levels 1, 2, ... of the first group).
    void Open(const std::vector<LevelData>& recipes, VehicleType vehicle, uint64_t seed = 7) {
        if (rt) {  // a second run in the same test starts from a fresh save
            rt.reset();
            Sundrel::Reset();
            GameController::ResetStaticState();
            engine::Prefs::DeleteAll();
            std::filesystem::remove_all(dir);
        }
        rt = std::make_unique<engine::Runtime>();
        Sundrel::Configure({"", false, dir.string(), true, 1.f});
        ASSERT_TRUE(content::RegisterAllContent()) << content::LoadError();
        auto table = engine::Resources::LoadAsset<LevelTable>(content::kLevelTableAsset);
        ASSERT_TRUE(table);
        for (size_t i = 0; i < recipes.size(); ++i) table->levels[i] = recipes[i];
        TData::Set(Data::VehicleTypeOrderIdx, 1000);  // past the authored order: the saved type
        TData::Set(Data::VehicleTypeIdx, static_cast<int>(vehicle));
        if (startLevel > 1) TData::Set(Data::Level, startLevel);
        engine::Random::InitState(seed);
        engine::SceneManager::LoadSceneNow("Preload");
        Frames(3);
        gc = GameController::Instance();
        ASSERT_NE(gc, nullptr);
        vs = vehicles::VehicleSpawner::Instance();
        cars = engine::FindObjectOfType<CarSpawner>();
        ASSERT_NE(vs, nullptr);
        ASSERT_NE(cars, nullptr);
        gc->StartGame();
        Frames(1);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt->Frame(kDt);
    }
    template <class P>
    bool RunUntil(P pred, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            Frames(1);
        }
        return pred();
    }
    void Press() {
        engine::Input::Queue({engine::PointerAction::Press, {270.f, 700.f}});
        held = true;
    }
    void Release() {
        engine::Input::Queue({engine::PointerAction::Release, {270.f, 700.f}});
        held = false;
    }

    // The stretch of the over road the alighting passengers cross: the current vehicle's
    // length, with a margin, in world x.
    void CrossingStretch(float& xLow, float& xHigh) const {
        vehicles::VehicleMovement* bus = vs->currentBus.get();
        float cx = bus ? bus->transform()->position().x : 0.f;
        float half = 6.f;
        if (bus)
            if (engine::Transform* roof = bus->transform()->Find("Roof")) half = roof->localScale().x * 0.5f + 1.5f;
        xLow = cx - half;
        xHigh = cx + half;
    }

    // A careful player: holds while the current vehicle stands unloading and no crossing car
    // comes within `margin` seconds of the passengers' path, lets go when one does.
    void CarefulStep(float margin) {
        bool want = false;
        if (vs->isBusStopped() && vs->currentBus && vs->currentBus->type == BusType::Out) {
            float lo = 0.f, hi = 0.f;
            CrossingStretch(lo, hi);
            want = cars->SecondsUntilCarIn(lo, hi) > margin;
        }
        if (want && !held) Press();
        if (!want && held) Release();
        Frames(1);
    }

    // The analytics events named `name`, in order.
    std::vector<nlohmann::json> Events(const std::string& name) const {
        std::vector<nlohmann::json> out;
        std::ifstream in(dir / "analytics.jsonl");
        for (std::string line; std::getline(in, line);) {
            nlohmann::json j = nlohmann::json::parse(line);
            if (j["event"] == name) out.push_back(j);
        }
        return out;
    }

    std::filesystem::path dir;
    std::unique_ptr<engine::Runtime> rt;
    GameController* gc = nullptr;
    vehicles::VehicleSpawner* vs = nullptr;
    CarSpawner* cars = nullptr;
    bool held = false;
    int startLevel = 1;  // the saved level Open starts at
};

}  // namespace traffic_test
