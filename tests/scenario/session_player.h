#pragma once
// A real game session (GameSession: the runtime, the save, the content, the main scene) driven
// by a player's finger through engine::Input, for the scenario tests: start a level, hold and let
// go, tap a button where it shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/GameSession.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"
#include "game/GameController.h"
#include "vehicles/VehicleMovement.h"
#include "vehicles/VehicleSpawner.h"

namespace session_player {

using rushstop::GameSession;
using rushstop::Options;

inline std::string FreshDir(const std::string& name) {
    std::string dir = std::filesystem::temp_directory_path().string() + "/rushstop-scenario-" + name + "-" +
                      std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    return dir;
}

inline Options Headless(uint64_t seed = 5) {
    Options o;
    o.headless = true;
    o.seed = seed;
    o.rewarded = false;
    return o;
}

// A player's finger on a real session: presses and releases go through engine::Input.
class Player {
public:
    Player(const Options& o, const std::string& dir) : s(o, dir) {
        std::string error;
        started = s.Start(error);
        EXPECT_TRUE(started) << error;
    }
    // Steps until `done` or `maxFrames`; false when it never came.
    template <class F>
    bool Until(F done, int maxFrames = 60 * 120) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            if (!s.Step()) return done();
        }
        return done();
    }
    void Press() { engine::Input::Queue({engine::PointerAction::Press, Spot()}); }
    void Release() { engine::Input::Queue({engine::PointerAction::Release, Spot()}); }
    void Tap() {
        Press();
        s.Step();
        Release();
        s.Step();
    }
    // Taps the named button where it shows, when nothing covers it.
    bool TapButton(const std::string& name) {
        for (engine::Button* b : engine::FindObjectsOfType<engine::Button>()) {
            if (b->gameObject()->name != name || !b->isActiveAndEnabled() || !b->IsInteractable()) continue;
            auto* rt = b->GetComponent<engine::RectTransform>();
            if (!rt) continue;
            glm::vec2 c = rt->screenRect().center();
            auto hits = engine::EventSystem::RaycastAll(c);
            if (hits.empty() || !hits.front().gameObject->transform()->IsChildOf(b->transform())) continue;
            engine::Input::Queue({engine::PointerAction::Press, c});
            s.Step();
            engine::Input::Queue({engine::PointerAction::Release, c});
            s.Step();
            return true;
        }
        return false;
    }
    static vehicles::VehicleMovement* Bus() {
        auto* sp = vehicles::VehicleSpawner::Instance();
        return sp ? sp->currentBus.get() : nullptr;
    }
    static bool Loading() {
        vehicles::VehicleMovement* b = Bus();
        return b && b->type == BusType::In && b->isStopped() && !b->openDoors.empty() && GameController::IsPlaying();
    }
    // From the title screen to the first vehicle standing open at the stop.
    void StartLevel() {
        ASSERT_TRUE(Until([] { return GameController::IsStarting(); }));
        s.Step();
        Tap();
        ASSERT_TRUE(Until([] { return GameController::IsPlaying(); }));
        ASSERT_TRUE(Until(&Player::Loading));
    }
    // The lose screen's way on (waits for it to show).
    void LeaveLoseScreen() {
        ASSERT_TRUE(Until([this] { return s.levels()->levelsEnded() > 0 || TapButton("NoThanksButton"); }, 60 * 30));
        ASSERT_TRUE(Until([this] { return s.levels()->levelsEnded() > 0; }, 60 * 10));
    }

    GameSession s;
    bool started = false;

private:
    static glm::vec2 Spot() {
        const float w = static_cast<float>(engine::Screen::width());
        const float h = static_cast<float>(engine::Screen::height());
        for (glm::vec2 p : {glm::vec2{w * 0.5f, h * 0.45f}, glm::vec2{w * 0.5f, h * 0.3f}, glm::vec2{w * 0.3f, h * 0.55f}})
            if (!engine::EventSystem::IsPointerOverUIObject(p)) return p;
        return {w * 0.5f, h * 0.45f};
    }
};

}  // namespace session_player
