/*
 * Builds procedural clips and the states and transitions of a controller, then plays them per
 * object by writing local position, rotation and scale. Awake, Tick and Play go through
 * EnsureLayers, which creates the per-layer state; Enter and Tick set a state and its time, and
 * Sample turns that time into a call of the clip. Clips call back into the animator for the
 * target's rest pose, so each sample is computed from the same base and offsets do not pile up
 * over frames. The controller is only read during playback, while parameters, times and rest poses
 * belong to the animator.
 */
#include "engine/render/Animator.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

// ---- Clips and controller ---------------------------------------------------------------------

AnimationClip AnimationClip::Procedural(std::string name, float length, std::function<Pose(float)> pose,
                                        std::string targetPath, bool loop) {
    AnimationClip c;
    c.name = std::move(name);
    c.length = length;
    c.loop = loop;
    // Only the channels the pose ever moves are written, so a rotation clip leaves the scale that
    // game code sets (a swelling body) alone. Found by sampling the curve once here.
    bool movesPos = false, movesRot = false, movesScale = false;
    // Samples t = 0, 0.05, ... 1, so the pose function is called 21 times while the clip is built.
    // A channel that leaves its neutral value only between two samples, say from 0.51 to 0.54,
    // counts as unmoved and is never written.
    for (int i = 0; i <= 20; ++i) {
        Pose p = pose(static_cast<float>(i) / 20.f);
        movesPos |= p.position != glm::vec3(0.f);
        movesRot |= p.euler != glm::vec3(0.f);
        movesScale |= p.scale != glm::vec3(1.f);
    }
    // The pose function is moved into the lambda, so the sampling above has to come first. The
    // path is looked up on each sample, and a child that is absent at that moment just skips it.
    c.apply = [pose = std::move(pose), path = std::move(targetPath), movesPos, movesRot, movesScale](Animator& a, float t) {
        Transform* target = path.empty() ? a.transform() : a.transform()->Find(path);
        if (!target) return;
        // Fetched before the writes below, because the first call records the transform as it
        // stands.
        const Animator::RestPose& rest = a.RestPoseOf(target);
        Pose p = pose(t);
        if (movesPos) target->SetLocalPosition(rest.position + p.position);
        // Multiplying on the right turns the offset about the target's own rest axes. Scale
        // multiplies as well: rest 2 with pose 1.5 gives 3.
        if (movesRot) target->SetLocalRotation(rest.rotation * Transform::EulerToQuat(p.euler));
        if (movesScale) target->SetLocalScale(rest.scale * p.scale);
    };
    return c;
}

AnimationClip AnimationClip::Rest(std::string name, std::string targetPath) {
    AnimationClip c;
    c.name = std::move(name);
    c.length = 1.f;
    // Writes all three channels on each sample, so while such a state is current it overrides
    // whatever else moves the target. If this is the first clip to touch the target, the pose
    // found there becomes the rest pose.
    c.apply = [path = std::move(targetPath)](Animator& a, float) {
        Transform* target = path.empty() ? a.transform() : a.transform()->Find(path);
        if (!target) return;
        const Animator::RestPose& rest = a.RestPoseOf(target);
        target->SetLocalPosition(rest.position);
        target->SetLocalRotation(rest.rotation);
        target->SetLocalScale(rest.scale);
    };
    return c;
}

AnimatorState& AnimatorLayer::AddState(const std::string& stateName, AnimationClip clip) {
    // An existing name gets only its clip replaced; its speed and transitions stay.
    if (AnimatorState* s = FindState(stateName)) {
        s->clip = std::move(clip);
        return *s;
    }
    states.push_back({stateName, std::move(clip), 1.f, {}});
    // The reference lasts until the next state is added to this layer, since the vector may then
    // reallocate.
    return states.back();
}

AnimatorState* AnimatorLayer::FindState(const std::string& stateName) {
    for (auto& s : states)
        if (s.name == stateName) return &s;
    return nullptr;
}
const AnimatorState* AnimatorLayer::FindState(const std::string& stateName) const {
    for (auto& s : states)
        if (s.name == stateName) return &s;
    return nullptr;
}

namespace {
// Creates what is missing: asking for layer 2 of a one-layer controller appends two layers. An
// existing state is returned untouched, whereas AddState would replace its clip with an empty one.
AnimatorState& StateOrAdd(AnimatorController& c, const std::string& name, int layer) {
    while (static_cast<int>(c.layers.size()) <= layer) c.layers.push_back({});
    AnimatorLayer& l = c.layers[layer];
    if (AnimatorState* s = l.FindState(name)) return *s;
    return l.AddState(name);
}
}  // namespace

AnimatorTransition& AnimatorController::AddTriggerTransition(const std::string& from, const std::string& to,
                                                             const std::string& trigger, int layer) {
    // The target state is made first: adding it after taking the reference to the source state
    // could reallocate the states and leave that reference dangling.
    StateOrAdd(*this, to, layer);
    auto& st = StateOrAdd(*this, from, layer);
    // The exit time of -1 turns the time test off, so the trigger alone decides.
    st.transitions.push_back({to, {{AnimatorConditionMode::If, trigger, 0.f}}, -1.f});
    return st.transitions.back();
}

AnimatorTransition& AnimatorController::AddBoolTransition(const std::string& from, const std::string& to,
                                                          const std::string& boolName, bool value, int layer) {
    // A bool that was never set reads as false, so a transition on false can fire before anyone
    // sets the parameter.
    StateOrAdd(*this, to, layer);
    auto& st = StateOrAdd(*this, from, layer);
    st.transitions.push_back(
        {to, {{value ? AnimatorConditionMode::If : AnimatorConditionMode::IfNot, boolName, 0.f}}, -1.f});
    return st.transitions.back();
}

AnimatorTransition& AnimatorController::AddExitTransition(const std::string& from, const std::string& to, int layer,
                                                          float exitTime) {
    StateOrAdd(*this, to, layer);
    auto& st = StateOrAdd(*this, from, layer);
    // With no conditions, only the exit time gates it. State time is not wrapped for looping
    // clips, so 1 there means the end of the first cycle.
    st.transitions.push_back({to, {}, exitTime});
    return st.transitions.back();
}

// ---- Animator ---------------------------------------------------------------------------------

Animator::Animator(const Animator& o)
    : Component(o), controller(o.controller), speed(o.speed), unscaledTime(o.unscaledTime), triggers_(o.triggers_),
      bools_(o.bools_), floats_(o.floats_), ints_(o.ints_) {}

// A flag, not a counter: setting it twice before it is consumed fires one transition.
void Animator::SetTrigger(const std::string& name) { triggers_[name] = true; }
void Animator::ResetTrigger(const std::string& name) { triggers_[name] = false; }
bool Animator::GetTrigger(const std::string& name) const {
    auto it = triggers_.find(name);
    return it != triggers_.end() && it->second;
}
void Animator::SetBool(const std::string& name, bool value) { bools_[name] = value; }
bool Animator::GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}
void Animator::SetFloat(const std::string& name, float value) { floats_[name] = value; }
float Animator::GetFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.f : it->second;
}
void Animator::SetInteger(const std::string& name, int value) { ints_[name] = value; }
int Animator::GetInteger(const std::string& name) const {
    auto it = ints_.find(name);
    return it == ints_.end() ? 0 : it->second;
}

int Animator::layerCount() const { return controller ? static_cast<int>(controller->layers.size()) : 0; }

// Rebuilds only when the controller pointer or its layer count changes; adding states to a layer
// does not restart playback. A layer without states keeps index -1, which Sample and Tick skip.
void Animator::EnsureLayers() {
    if (!controller) {
        layers_.clear();
        built_ = nullptr;
        return;
    }
    // A controller swapped at run time (or grown) starts over in its default states.
    if (built_ == controller.get() && layers_.size() == controller->layers.size()) return;
    built_ = controller.get();
    layers_.assign(controller->layers.size(), {});
    for (size_t i = 0; i < controller->layers.size(); ++i) {
        const AnimatorLayer& l = controller->layers[i];
        if (l.states.empty()) continue;
        // Stays 0, the first state, when the default name is empty or matches nothing.
        int def = 0;
        if (!l.defaultState.empty())
            for (size_t s = 0; s < l.states.size(); ++s)
                if (l.states[s].name == l.defaultState) def = static_cast<int>(s);
        // Enter samples at once, so the default pose is applied here and not at the next Tick.
        Enter(static_cast<int>(i), def, 0.f);
    }
}

void Animator::Enter(int layer, int state, float normalizedTime) {
    LayerState& ls = layers_[layer];
    ls.state = state;
    const AnimatorState& st = controller->layers[layer].states[state];
    // Time is stored in seconds: 0.5 of a 2 s clip gives 1 s. The tiny minimum length matches the
    // divisions elsewhere, which must not divide by zero.
    ls.time = normalizedTime * std::max(1e-6f, st.clip.length);
    Sample(layer);
}

void Animator::Sample(int layer) {
    const LayerState& ls = layers_[layer];
    if (ls.state < 0) return;
    const AnimatorState& st = controller->layers[layer].states[ls.state];
    if (!st.clip.apply) return;
    float len = std::max(1e-6f, st.clip.length);
    float t = ls.time / len;
    if (st.clip.loop) {
        // Keeps the fraction of the cycle: 2.25 gives 0.25, and -0.25, reachable with a negative
        // speed, gives 0.75.
        t = t - std::floor(t);
    } else {
        t = std::clamp(t, 0.f, 1.f);
    }
    st.clip.apply(*this, t);
}

void Animator::Play(const std::string& stateName, int layer, float normalizedTime) {
    // Builds the layers first, so Play also works before Awake or after a disable.
    EnsureLayers();
    if (!controller || layer < 0 || layer >= static_cast<int>(layers_.size())) {
        Log::Warning("animator", "Play(\"" + stateName + "\"): no controller or no layer " + std::to_string(layer) +
                                     " on " + (gameObject() ? gameObject()->name : std::string("?")));
        return;
    }
    const auto& states = controller->layers[layer].states;
    for (size_t s = 0; s < states.size(); ++s)
        if (states[s].name == stateName) {
            // Restarts the state even if it is already current, and leaves the triggers as they
            // are.
            Enter(layer, static_cast<int>(s), normalizedTime);
            return;
        }
    Log::Warning("animator", "Play: no state \"" + stateName + "\" on " + (gameObject() ? gameObject()->name : std::string("?")));
}

const std::string& Animator::GetCurrentStateName(int layer) const {
    // Static, so the returned reference stays valid after the call.
    static const std::string none;
    if (!controller || layer < 0 || layer >= static_cast<int>(layers_.size())) {
        // Not evaluated yet: the default state is where it will start.
        if (controller && layer >= 0 && layer < static_cast<int>(controller->layers.size())) {
            const AnimatorLayer& l = controller->layers[layer];
            if (!l.defaultState.empty() && l.FindState(l.defaultState)) return l.defaultState;
            if (!l.states.empty()) return l.states.front().name;
        }
        return none;
    }
    const LayerState& ls = layers_[layer];
    if (ls.state < 0) return none;
    return controller->layers[layer].states[ls.state].name;
}

float Animator::GetNormalizedTime(int layer) const {
    if (!controller || layer < 0 || layer >= static_cast<int>(layers_.size()) || layers_[layer].state < 0) return 0.f;
    const auto& st = controller->layers[layer].states[layers_[layer].state];
    return layers_[layer].time / std::max(1e-6f, st.clip.length);
}

bool Animator::ConditionsHold(const AnimatorTransition& tr, const AnimatorState& st, const LayerState& ls) const {
    // Tick tests this before adding the frame's time, so a clip that reaches its end is sampled
    // there once before its exit fires on the next Tick.
    if (tr.exitTime >= 0.f && ls.time / std::max(1e-6f, st.clip.length) < tr.exitTime) return false;
    for (auto& c : tr.conditions) {
        switch (c.mode) {
            case AnimatorConditionMode::If:
                // Triggers and bools share this mode, so either one set under the name is enough.
                if (!GetTrigger(c.parameter) && !GetBool(c.parameter)) return false;
                break;
            case AnimatorConditionMode::IfNot:
                if (GetBool(c.parameter)) return false;
                break;
            case AnimatorConditionMode::Greater:
                // A name missing from one map reads as 0, so the sum is whichever value was set; a
                // name set in both adds up, 2.5 and 3 giving 5.5.
                if (!(GetFloat(c.parameter) + static_cast<float>(GetInteger(c.parameter)) > c.threshold)) return false;
                break;
            case AnimatorConditionMode::Less:
                if (!(GetFloat(c.parameter) + static_cast<float>(GetInteger(c.parameter)) < c.threshold)) return false;
                break;
            case AnimatorConditionMode::Equals:
                // Compares the integer parameter only, with the threshold truncated: 2.9 tests for
                // 2.
                if (GetInteger(c.parameter) != static_cast<int>(c.threshold)) return false;
                break;
            case AnimatorConditionMode::NotEqual:
                if (GetInteger(c.parameter) == static_cast<int>(c.threshold)) return false;
                break;
        }
    }
    return true;
}

// Clears the triggers of the fired transition only. Layers run in order, so a trigger consumed by
// layer 0 is no longer set when layer 1 is tested in the same Tick.
void Animator::Consume(const AnimatorTransition& tr) {
    for (auto& c : tr.conditions)
        if (c.mode == AnimatorConditionMode::If) {
            auto it = triggers_.find(c.parameter);
            if (it != triggers_.end()) it->second = false;
        }
}

void Animator::Tick(float dt) {
    EnsureLayers();
    if (!controller) return;
    for (size_t li = 0; li < layers_.size(); ++li) {
        LayerState& ls = layers_[li];
        const AnimatorLayer& layer = controller->layers[li];
        // The controller is shared and can change after the layers were built, so the index is
        // checked again.
        if (ls.state < 0 || ls.state >= static_cast<int>(layer.states.size())) continue;
        const AnimatorState& cur = layer.states[ls.state];
        const AnimatorTransition* fire = nullptr;
        // The order of adding is the priority: the first transition that holds wins.
        for (auto& tr : cur.transitions)
            if (ConditionsHold(tr, cur, ls)) {
                fire = &tr;
                break;
            }
        // Skipping the current state keeps a bool that stays true from restarting it every frame.
        // A state's own transitions may still lead back to itself.
        if (!fire)
            for (auto& tr : layer.anyState)
                if (tr.to != cur.name && ConditionsHold(tr, cur, ls)) {
                    fire = &tr;
                    break;
                }
        if (fire) {
            Consume(*fire);
            const AnimatorState* next = layer.FindState(fire->to);
            if (next) {
                ls.state = static_cast<int>(next - layer.states.data());
                // Time left over from the old state is dropped; the new one starts at 0 and still
                // gets this frame's step below.
                ls.time = 0.f;
            } else {
                Log::Warning("animator", "transition to unknown state \"" + fire->to + "\"");
            }
        }
        // Looked up again because the index may have just changed, so the new state's speed and
        // clip apply.
        const AnimatorState& st = layer.states[ls.state];
        ls.time += dt * speed * st.speed;
        // Later layers are sampled after earlier ones and win where both write the same channel of
        // a transform.
        Sample(static_cast<int>(li));
    }
}

const Animator::RestPose& Animator::RestPoseOf(Transform* t) {
    const Handle h = t->handle();
    // Widened before the shift so the generation fills the upper 32 bits: generation 1, index 5
    // gives 4294967301.
    const uint64_t key = (static_cast<uint64_t>(h.generation) << 32) | h.index;
    auto it = rest_.find(key);
    // Captured once and not refreshed, so a later move by game code does not shift the base.
    // References into the map survive further insertions.
    if (it == rest_.end())
        it = rest_.emplace(key, RestPose{t->localPosition(), t->localRotation(), t->localScale()}).first;
    return it->second;
}

void Animator::Awake() { EnsureLayers(); }

void Animator::LateUpdate() { Tick(unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime()); }

// Rest poses are kept, so a restart works from the original base and not from a pose frozen
// halfway. Parameters are kept too: a trigger still set can fire after re-enabling.
void Animator::OnDisable() {
    // Re-enabling starts again from the default state; the pose stays where it was left.
    layers_.clear();
    built_ = nullptr;
}

}  // namespace engine
