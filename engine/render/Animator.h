#pragma once
// Animator: a small state machine per layer driven by named parameters (triggers, bools, floats,
// ints), whose states play procedural clips. A clip is a function of normalised time (0..1)
// applied to the animated object: a brake dip, a lid opening, a star pop, an upgrade hop. The
// content builds an AnimatorController once and shares it between objects; each Animator keeps
// its own parameters and state.
//
// Evaluated in LateUpdate, so a trigger set in any Update takes effect in the same frame:
//   1. the first transition of the current state (then the layer's any-state transitions) whose
//      conditions all hold fires; a trigger it tests is consumed; one transition per frame;
//   2. the state's time advances by the frame's game seconds (unscaled when `unscaledTime`) times
//      the state speed; a clip that does not loop holds its last pose;
//   3. the clip samples the new normalised time.
// Triggers nobody consumes stay set until ResetTrigger (as in the common engines).
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class Animator;
class Transform;

struct AnimationClip {
    std::string name;
    float length = 1.f;  // seconds for normalised time 0 -> 1
    bool loop = false;
    // Applies the pose at normalised time t (0..1; for looping clips the fraction of the cycle).
    std::function<void(Animator&, float t)> apply;

    // A pose relative to the target's rest pose (captured the first time the clip touches it):
    // position offset (local units), rotation offset (Euler degrees), scale multiplier. Only the
    // channels the curve ever moves are written; the others stay free for game code.
    struct Pose {
        glm::vec3 position{0.f};
        glm::vec3 euler{0.f};
        glm::vec3 scale{1.f};
    };
    // `targetPath` is a child path below the animator's object ("" for the object itself).
    static AnimationClip Procedural(std::string name, float length, std::function<Pose(float t)> pose,
                                    std::string targetPath = "", bool loop = false);
    // Puts the target back to its rest pose on every channel (for a resting state such as a
    // closed lid, so entering it again, or restarting the animator, resets the object).
    static AnimationClip Rest(std::string name, std::string targetPath = "");
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    std::string parameter;  // trigger or bool for If/IfNot; float or int for the others
    float threshold = 0.f;
};

struct AnimatorTransition {
    std::string to;
    std::vector<AnimatorCondition> conditions;
    float exitTime = -1.f;  // >= 0: also needs the state's normalised time to reach it (1 = end)
};

struct AnimatorState {
    std::string name;
    AnimationClip clip;  // clip.apply may be empty (an idle state: the pose is left as it is)
    float speed = 1.f;
    std::vector<AnimatorTransition> transitions;
};

struct AnimatorLayer {
    std::string name = "Base Layer";
    std::vector<AnimatorState> states;
    std::string defaultState;  // empty: the first state
    std::vector<AnimatorTransition> anyState;  // checked after the current state's, never to itself

    AnimatorState& AddState(const std::string& stateName, AnimationClip clip = {});
    AnimatorState* FindState(const std::string& stateName);
    const AnimatorState* FindState(const std::string& stateName) const;
};

class AnimatorController {
public:
    std::string name;
    std::vector<AnimatorLayer> layers{AnimatorLayer{}};

    AnimatorLayer& layer(int i = 0) { return layers.at(i); }
    // Convenience: from -> to when `trigger` is set (consumed).
    AnimatorTransition& AddTriggerTransition(const std::string& from, const std::string& to, const std::string& trigger,
                                             int layer = 0);
    // from -> to when the bool equals `value`.
    AnimatorTransition& AddBoolTransition(const std::string& from, const std::string& to, const std::string& boolName,
                                          bool value, int layer = 0);
    // from -> to once the state's clip has played (normalised time 1).
    AnimatorTransition& AddExitTransition(const std::string& from, const std::string& to, int layer = 0,
                                          float exitTime = 1.f);
};

using AnimatorControllerPtr = std::shared_ptr<AnimatorController>;

class Animator : public Component {
    RS_COMPONENT(Animator)
public:
    Animator() = default;
    explicit Animator(AnimatorControllerPtr c) : controller(std::move(c)) {}
    // A copy shares the controller and parameters; it starts in the default state.
    Animator(const Animator& o);

    AnimatorControllerPtr controller;
    float speed = 1.f;
    bool unscaledTime = false;  // UI animators that run while the game is paused

    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool GetTrigger(const std::string& name) const;
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name) const;
    void SetInteger(const std::string& name, int value);
    int GetInteger(const std::string& name) const;

    // Jumps to a state at once (normalised time `normalizedTime`); unknown names log a warning.
    void Play(const std::string& stateName, int layer = 0, float normalizedTime = 0.f);
    // Name of the current state ("" when there is no controller or no such layer).
    const std::string& GetCurrentStateName(int layer = 0) const;
    bool IsInState(const std::string& stateName, int layer = 0) const { return GetCurrentStateName(layer) == stateName; }
    float GetNormalizedTime(int layer = 0) const;  // may exceed 1 for a clip that holds its end
    int layerCount() const;

    // Advances by `dt` seconds (LateUpdate passes the frame's game seconds).
    void Tick(float dt);
    // Rest poses for Procedural clips, keyed by the transform animated.
    struct RestPose {
        glm::vec3 position;
        glm::quat rotation;
        glm::vec3 scale;
    };
    const RestPose& RestPoseOf(Transform* t);

    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    struct LayerState {
        int state = -1;
        float time = 0;  // seconds in the current state
    };
    void EnsureLayers();
    void Enter(int layer, int state, float normalizedTime);
    void Sample(int layer);
    bool ConditionsHold(const AnimatorTransition& tr, const AnimatorState& st, const LayerState& ls) const;
    void Consume(const AnimatorTransition& tr);

    std::map<std::string, bool> triggers_;
    std::map<std::string, bool> bools_;
    std::map<std::string, float> floats_;
    std::map<std::string, int> ints_;
    std::vector<LayerState> layers_;
    const AnimatorController* built_ = nullptr;  // the controller layers_ was made for
    // By the transform's handle (never its address: a replaced child must not inherit a pose).
    std::map<uint64_t, RestPose> rest_;  // never copied: a copy captures its own
};

}  // namespace engine
