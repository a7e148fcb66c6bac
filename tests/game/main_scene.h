#pragma once
// The real Main scene, headless, as a player meets it: a fresh in-memory save, the publisher
// services configured as the app does, every content registered, the scene loaded through
// "Preload", and the pointer driven through engine::Input. The scenario tests of tests/game/
// derive their fixtures from MainScene and set what differs in Settings before SetUp runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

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
#include "passengers/People.h"
#include "passengers/PeopleSpawner.h"
#include "sdk/Sundrel.h"
#include "vehicles/VehicleMovement.h"
#include "vehicles/VehicleSpawner.h"

namespace main_scene {

namespace fs = std::filesystem;

class MainScene : public ::testing::Test {
protected:
    // What a fixture changes before SetUp (in its constructor).
    struct Settings {
        bool rewarded = false;         // rewarded videos available
        float videoSeconds = 0.5f;     // length of the house placeholder video
        bool analytics = true;         // analytics.jsonl in a fresh folder of this test (else none)
        std::optional<uint64_t> seed;  // the game's generator seeded, or left as it is
        bool launch = true;            // SetUp ends with Launch (else the test launches)
    } settings;

    void SetUp() override {
        if (settings.analytics) {
            dir = fs::temp_directory_path() / ("rs_scene_" + std::to_string(::getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
            fs::remove_all(dir);
            fs::create_directories(dir);
        }
        GameController::ResetStaticState();
        engine::Prefs::OpenInMemory();
        engine::Prefs::DeleteAll();
        if (settings.launch) Launch();
    }
    void TearDown() override {
        rt.reset();
        GameController::ResetStaticState();
        Sundrel::Reset();
        engine::Prefs::Close();
        if (!dir.empty()) fs::remove_all(dir);
    }

    // An app start on the saved data as it is: a new runtime, the services and the content (the
    // scene itself loads with Boot or StartLevel). `beforeContent` runs on the new runtime first
    // (a test's renderer or sound device).
    void Launch(const std::function<void()>& beforeContent = {}) {
        rt.reset();
        GameController::ResetStaticState();
        Sundrel::Reset();
        if (settings.seed) engine::Random::InitState(*settings.seed);
        rt = std::make_unique<engine::Runtime>();
        if (beforeContent) beforeContent();
        Sundrel::Configure({"", settings.rewarded, dir.string(), true, settings.videoSeconds});
        ASSERT_TRUE(content::RegisterAllContent()) << content::LoadError();
    }
    // Loads the game from "Preload" and lets it settle on its first screen.
    void Boot() {
        engine::SceneManager::LoadSceneNow("Preload");
        Frames(3);
    }

    // Runs `n` frames of 1/60 s, calling AfterFrame after each.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            rt->Frame(1.f / 60.f);
            AfterFrame();
        }
    }
    virtual void AfterFrame() {}

    static constexpr glm::vec2 kField{270.f, 480.f};  // the play field, no UI over it
    void Press(glm::vec2 at = kField) { engine::Input::Queue({engine::PointerAction::Press, at}); }
    void Release(glm::vec2 at = kField) { engine::Input::Queue({engine::PointerAction::Release, at}); }

    // Analytics events of this run named `name`.
    int Events(const std::string& name) const {
        std::ifstream in(dir / "analytics.jsonl");
        int n = 0;
        for (std::string line; std::getline(in, line);)
            if (nlohmann::json::parse(line)["event"] == name) ++n;
        return n;
    }
    bool HasEvent(const std::string& name) const { return Events(name) > 0; }

    // The authored order's index of `type`, so the save plays that type's group (-1: none).
    static int OrderIdxOf(VehicleType type) {
        auto table = engine::Resources::LoadAsset<LevelTable>(content::kLevelTableAsset);
        for (size_t i = 0; table && i < table->vehicleTypeOrder.size(); ++i)
            if (table->vehicleTypeOrder[i] == type) return static_cast<int>(i);
        return -1;
    }
    // Opens the saved game at `level` (in its group's authored vehicle type, or in `type`) and
    // starts play with a tap; with `mustPlay` the level must then be in play.
    void StartLevel(int level, std::optional<VehicleType> type = std::nullopt, bool mustPlay = true) {
        engine::Prefs::SetInt("Level", level);
        // A returning player who already put the seasonal panel away (it greets level 5 and up).
        engine::Prefs::SetInt("HalloweenPopUp", 1);
        if (type) {
            const int idx = OrderIdxOf(*type);
            ASSERT_GE(idx, 0) << "the authored order has no " << ToString(*type);
            engine::Prefs::SetInt("VehicleTypeOrderIdx", idx);
            engine::Prefs::SetInt("VehicleTypeIdx", static_cast<int>(*type));
        } else {
            engine::Prefs::SetInt("VehicleTypeOrderIdx", (level - 1) / 6);
        }
        Boot();
        ASSERT_TRUE(spawner()) << "no vehicle spawner in the Main scene";
        if (type) {
            ASSERT_EQ(GameController::vehicleType(), *type);
        }
        if (mustPlay) {
            ASSERT_GT(GameController::PeopleCount, 0) << "nothing to carry";
        }
        Press();
        Frames(1);
        Release();
        Frames(1);
        if (mustPlay) {
            ASSERT_TRUE(GameController::IsPlaying());
        }
    }

    static vehicles::VehicleSpawner* spawner() { return vehicles::VehicleSpawner::Instance(); }
    static vehicles::VehicleMovement* bus() { return spawner() ? spawner()->currentBus.get() : nullptr; }
    // Until the current vehicle stands at the stop with its doors open; false when play ends or
    // `maxFrames` pass first.
    bool WaitStopped(int maxFrames = 1200) {
        for (int i = 0; i < maxFrames; ++i) {
            if (bus() && bus()->isStopped() && !bus()->isDoorsClosed) return true;
            if (!GameController::IsPlaying()) return false;
            Frames(1);
        }
        return false;
    }
    // The passengers still waiting (not aboard).
    static std::vector<passengers::People*> Waiting() {
        std::vector<passengers::People*> out;
        if (auto* ps = passengers::PeopleSpawner::Instance())
            for (engine::Transform* c : ps->transform()->children())
                if (auto* p = c->gameObject()->GetComponent<passengers::People>(); p && !p->insideVehicle) out.push_back(p);
        return out;
    }

    fs::path dir;  // this test's analytics folder (empty without analytics)
    std::unique_ptr<engine::Runtime> rt;
};

}  // namespace main_scene
