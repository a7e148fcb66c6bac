#pragma once
// The built-in player of --autoplay. It plays through what a person sees: it taps to start,
// holds while the current vehicle stands at the stop with its doors open, lets go when the
// vehicle's count reaches a target fill drawn for that vehicle (on Crossroad levels: holds to
// unload while no crossing car is near and lets go when one comes), and taps the buttons of the end
// screens (sometimes the rewarded ones, when videos are available). Every action is a pointer
// event queued for the next frame, so the game's own input handling decides what it does.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Object.h"

namespace vehicles {
class VehicleMovement;
}
namespace engine {
class Button;
}

namespace rushstop {

class Autoplay {
public:
    // `seed` gives the player its own generator, so its choices never shift the game's draws.
    Autoplay(uint64_t seed, bool rewardedAvailable);

    // Decides and queues this frame's pointer events (call before each Runtime::Frame).
    void BeforeFrame();

    // Share of the capacity the player aims for, per vehicle: [min, max]. Above 1 overfills.
    float minFill = 0.8f, maxFill = 1.03f;
    // Seconds between deciding to let go and letting go (0: at once, like a machine).
    float reactionS = 0.f;
    // Spread of that time from one release to the next (standard deviation, seconds): a person
    // is sometimes quick and sometimes slow. 0: always exactly `reactionS`.
    float reactionSdS = 0.f;
    // Each vehicle takes at least its share of those still waiting: the crowd divided over the
    // free seats of this and the later vehicles.
    bool share = false;
    // How far ahead (frames) the player reckons the flow of boarding passengers when letting go.
    float leadFrames = 5.f;
    // Chance of taking a rewarded offer on an end screen when one is available.
    float rewardedChance = 0.35f;
    float boostChance = 0.33f;  // takes the HUD's coin boost offer this often (videos on)

    int taps() const { return taps_; }
    int holds() const { return holds_; }

private:
    float Uniform();  // [0, 1)
    float ReactionTime();  // seconds, drawn per release when a spread is set
    void Press(glm::vec2 at);
    void Release();
    void Tap(glm::vec2 at);
    bool TapButton(const std::vector<std::string>& names);
    glm::vec2 FreeSpot() const;
    void PlayVehicle();
    void HoldWhile(bool want, bool boarding = false);
    bool HeldLongEnoughToClose() const;  // the current hold would close the doors on release
    // Sum of distances from the waiting passengers to `at`.
    float WaitingGap(const glm::vec3& at) const;
    void Unload(vehicles::VehicleMovement* bus);  // Crossroad levels
    bool AnswerScreen();
    bool MaybeTakeBoost();

    uint64_t s_[2];
    bool rewarded_;
    bool held_ = false;
    bool releaseNext_ = false;  // a tap's release goes out on the following frame
    int waitFrames_ = 0;        // frames to wait before the next screen action (reaction time)
    engine::Handle bus_;        // the vehicle the target below was drawn for
    float targetFill_ = 1.f;
    int shareCount_ = 0;        // with `share`: aboard count this vehicle should reach at least
    float letGoIn_ = -1.f;      // seconds until the decided release; < 0: none decided
    std::vector<int> history_;  // the vehicle's count over the last frames
    int lastCount_ = -1;
    int stallFrames_ = 0;       // frames held since the count last changed
    // Sum of the waiting passengers' distances to the vehicle when the stall clock last started:
    // while the crowd keeps closing in, the player keeps holding (units).
    float stallGap_ = -1.f;
    int pressFrame_ = 0;        // frame of the press that began the current hold
    int openFrames_ = 0;        // frames the finger has been up at the open vehicle
    int lastLevelSeen_ = -1;
    bool decidedRewarded_ = false;
    bool takeRewarded_ = false;
    int taps_ = 0, holds_ = 0;
    int screenCheck_ = 0;
    int boostDecidedLevel_ = -1;  // the level the boost offer was last weighed in
};

}  // namespace rushstop
