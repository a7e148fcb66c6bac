#pragma once
// A small world-building fixture: a runtime, an in-memory save store, the world content and a
// game controller (left inactive, so only its recipes and statics are used).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/world/WorldContent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/save/Prefs.h"
#include "game/GameController.h"
#include "game/TData.h"
#include "world/EnvironmentSpawner.h"

namespace worldtest {

// Collects the warnings logged while it lives.
class WarningLog {
public:
    WarningLog() {
        id_ = engine::Log::AddListener([this](const engine::LogMessage& m) {
            if (m.level == engine::LogLevel::Warning) texts.push_back(m.text);
        });
    }
    ~WarningLog() { engine::Log::RemoveListener(id_); }
    bool Has(const std::string& part) const {
        for (const auto& t : texts)
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    int Count(const std::string& part) const {
        int n = 0;
        for (const auto& t : texts)
            if (t.find(part) != std::string::npos) ++n;
        return n;
    }
    std::vector<std::string> texts;

private:
    int id_ = 0;
};

class WorldFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Prefs::OpenInMemory();
        engine::Prefs::DeleteAll();
        GameController::ResetStaticState();
        engine::Random::InitState(1234);
        content::RegisterWorld();
    }
    void TearDown() override { GameController::ResetStaticState(); }

    // A game controller whose recipes 0..5 have the given kinds (one per section).
    GameController* MakeController(const std::vector<LevelType>& kinds) {
        engine::GameObject* go = engine::GameObject::Create("GameController");
        go->SetActive(false);
        auto* gc = go->AddComponent<GameController>();
        gc->isLevel = false;
        for (LevelType k : kinds) {
            LevelData d;
            d.levelType = k;
            gc->levelDatasVariety.push_back(d);
        }
        return gc;
    }

    // The main scene's world part, with sections of the given kinds, not yet built.
    EnvironmentSpawner* MakeWorld(const std::vector<LevelType>& kinds, int envIdx,
                                  VehicleType vehicle = VehicleType::Bus) {
        MakeController(kinds);
        content::BuildWorld(*rt.activeScene());
        auto* env = engine::FindObjectOfType<EnvironmentSpawner>();
        std::vector<int> recipes;
        for (size_t i = 0; i < kinds.size(); ++i) recipes.push_back(static_cast<int>(i));
        env->SetBridgeDataFromLvl(recipes);
        TData::Set(Data::EnvIdx, envIdx);
        GameController::_vehicleType = vehicle;
        return env;
    }

    EnvironmentSpawner* BuildWorld(const std::vector<LevelType>& kinds, int envIdx,
                                   VehicleType vehicle = VehicleType::Bus) {
        EnvironmentSpawner* env = MakeWorld(kinds, envIdx, vehicle);
        env->Init();
        return env;
    }

    static std::vector<LevelType> AllSimple() { return std::vector<LevelType>(6, LevelType::Simple); }

    engine::Runtime rt;
};

}  // namespace worldtest
