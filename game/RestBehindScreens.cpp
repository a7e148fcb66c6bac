#include "game/RestBehindScreens.h"

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/GameController.h"

void RestBehindScreens::Start() {
    stateHandler_ = GameController::onStateChanged.Add([this](GameState s) { OnStateChanged(s); }, this);
    OnStateChanged(GameController::State());
}

void RestBehindScreens::OnDestroy() { GameController::onStateChanged.Remove(stateHandler_); }

void RestBehindScreens::OnStateChanged(GameState s) {
    // Only behind the lose screen: after a win the next level goes on in the same world with
    // what is left of this one (a train's carriages and their riders), which must have moved on
    // as it always has; behind a win there is little awake anyway (the bots, a few riders).
    if (s == GameState::GameOver) {
        if (endedAt_ < 0.f) endedAt_ = engine::Time::time();
        return;
    }
    endedAt_ = -1.f;
    slowFrames_.clear();
    WakeAll();
}

void RestBehindScreens::WakeAll() {
    for (const engine::Ref<engine::Rigidbody>& r : slept_)
        if (engine::Rigidbody* rb = r.get(); rb && rb->IsSleeping()) rb->WakeUp();
    slept_.clear();
}

void RestBehindScreens::Update() {
    if (endedAt_ < 0.f) return;
    const float since = engine::Time::time() - endedAt_;
    if (since < kDelay) return;
    const bool pause = since >= kPauseAfter;
    // The bots walk on behind the screens (their paths feed the shared random draws).
    const int botLayer = engine::Physics::NameToLayer("Bot");
    for (engine::Rigidbody* rb : engine::FindObjectsOfType<engine::Rigidbody>()) {
        if (rb->isKinematic() || !rb->isActiveAndEnabled() || rb->IsSleeping()) continue;
        if (botLayer >= 0 && rb->gameObject()->layer == botLayer) continue;
        const bool still = glm::length(rb->velocity()) < kRestSpeed && glm::length(rb->angularVelocity()) < kRestSpin;
        int& n = slowFrames_[rb->instanceId()];
        n = still ? n + 1 : 0;
        if (n < kRestFrames && !pause) continue;
        rb->Sleep();
        slept_.emplace_back(rb);
        n = 0;
    }
}
