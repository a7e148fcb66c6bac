#pragma once
// RestBehindScreens: once a level is lost and the lose screen is up, the bodies left in the world
// — the crowd, the passengers and parts of a burst vehicle, often 200-350 of them — are put to
// sleep, so the physics costs nothing while the player reads the screen. From kDelay (the
// screen opens) a body sleeps once it has been at rest for kRestFrames frames in a row (below
// kRestSpeed and kRestSpin: one passing through the top of a bounce is not frozen in the air);
// from kPauseAfter everything still rolling or tumbling is stopped too (the slippery crowd rolls
// for many seconds after a burst). Not after a win: the next level goes on in the same world
// with what is left of this one (a train and its riders), which moves on as it always has. The bots (layer "Bot") walk on. Everything it put to sleep is woken
// when play goes on (a revive; a retry or a skip loads the scene afresh).
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/physics/Rigidbody.h"

enum class GameState;

class RestBehindScreens : public engine::Component {
    RS_COMPONENT(RestBehindScreens)
public:
    static constexpr float kDelay = 1.f;       // s of game time after the end: the screen opens then
    static constexpr float kPauseAfter = 3.f;  // s of game time after the end
    static constexpr float kRestSpeed = 0.3f;  // m/s
    static constexpr float kRestSpin = 1.f;    // rad/s
    static constexpr int kRestFrames = 15;

    void Start() override;
    void OnDestroy() override;
    void Update() override;

    // The bodies it has put to sleep and not yet woken (for tests).
    int sleeping() const { return static_cast<int>(slept_.size()); }

private:
    void OnStateChanged(GameState s);
    void WakeAll();
    int stateHandler_ = 0;
    float endedAt_ = -1.f;  // game time of the end; < 0 while playing
    std::unordered_map<uint64_t, int> slowFrames_;  // body instance id -> frames at rest
    std::vector<engine::Ref<engine::Rigidbody>> slept_;
};
