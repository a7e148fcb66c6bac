#pragma once
// The real Main scene played headless by the pointer, at a chosen level and vehicle type: the
// saved level and vehicle-type order index are set before the scene loads, as a player's save.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <unistd.h>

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
#include "sdk/Sundrel.h"
#include "vehicles/TrainMovement.h"
#include "vehicles/VehicleMovement.h"
#include "vehicles/VehicleSpawner.h"

namespace trains_test {

namespace fs = std::filesystem;

class MainScene : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("rs_trains_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        GameController::ResetStaticState();
        engine::Prefs::OpenInMemory();
        Sundrel::Reset();
        engine::Random::InitState(7);
        rt = std::make_unique<engine::Runtime>();
        Sundrel::Configure({"", false, dir.string(), true, 0.5f});
        ASSERT_TRUE(content::RegisterAllContent()) << content::LoadError();
        vehicles::VehicleSpawner::isEnvInit = false;
    }
    void TearDown() override {
        rt.reset();
        GameController::ResetStaticState();
        Sundrel::Reset();
        engine::Prefs::Close();
        fs::remove_all(dir);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt->Frame(1.f / 60.f);
    }
    void Press() { engine::Input::Queue({engine::PointerAction::Press, {270.f, 480.f}}); }
    void Release() { engine::Input::Queue({engine::PointerAction::Release, {270.f, 480.f}}); }
    bool HasEvent(const std::string& name) {
        std::ifstream in(dir / "analytics.jsonl");
        for (std::string line; std::getline(in, line);)
            if (nlohmann::json::parse(line)["event"] == name) return true;
        return false;
    }
    // The authored order's index of `type`, so the save plays that type's group.
    static int OrderIdxOf(VehicleType type) {
        auto table = engine::Resources::LoadAsset<LevelTable>(content::kLevelTableAsset);
        for (size_t i = 0; table && i < table->vehicleTypeOrder.size(); ++i)
            if (table->vehicleTypeOrder[i] == type) return static_cast<int>(i);
        return -1;
    }
    // Loads the saved game at `level` with `type` and starts play with a tap.
    void StartLevel(int level, VehicleType type) {
        engine::Prefs::SetInt("Level", level);
        // A returning player who already put the seasonal panel away (it greets level 5 and up).
        engine::Prefs::SetInt("HalloweenPopUp", 1);
        const int idx = OrderIdxOf(type);
        ASSERT_GE(idx, 0) << "the authored order has no " << ToString(type);
        engine::Prefs::SetInt("VehicleTypeOrderIdx", idx);
        engine::Prefs::SetInt("VehicleTypeIdx", static_cast<int>(type));
        engine::SceneManager::LoadSceneNow("Preload");
        Frames(3);
        ASSERT_TRUE(spawner()) << "no vehicle spawner in the Main scene";
        ASSERT_EQ(GameController::vehicleType(), type);
        ASSERT_GT(GameController::PeopleCount, 0) << "nothing to carry";
        Press();
        Frames(1);
        Release();
        Frames(1);
        ASSERT_TRUE(GameController::IsPlaying());
    }
    vehicles::VehicleSpawner* spawner() { return vehicles::VehicleSpawner::Instance(); }
    vehicles::VehicleMovement* bus() { return spawner() ? spawner()->currentBus.get() : nullptr; }
    bool WaitStopped(int maxFrames = 1200) {
        for (int i = 0; i < maxFrames; ++i) {
            if (bus() && bus()->isStopped() && !bus()->isDoorsClosed) return true;
            if (!GameController::IsPlaying()) return false;
            Frames(1);
        }
        return false;
    }
    // Holds until the current vehicle holds `fill` of its capacity, the level ends or
    // `maxFrames` pass, then lets go; returns the count at the release.
    int HoldUntil(float fill, int maxFrames = 1500) {
        vehicles::VehicleMovement* v = bus();
        Press();
        int n = 0;
        while (n < maxFrames && v->passengerCount < fill * v->capacity && GameController::IsPlaying()) {
            Frames(1);
            ++n;
        }
        const int count = v->passengerCount;
        Release();
        Frames(1);
        return count;
    }

    fs::path dir;
    std::unique_ptr<engine::Runtime> rt;
};

}  // namespace trains_test
