#pragma once
// Tweens: values animated over time by an ease, and sequences of them.
//
//   auto t = engine::DOLocalMoveY(transform(), 7.f, 0.2f).SetEase(engine::Ease::OutBack);
//   engine::Sequence s = engine::NewSequence();
//   s.Append(engine::DOScale(tf, 1.2f, 0.1f))
//    .AppendCallback([this] { label->SetText("x3"); })
//    .Append(engine::DOScale(tf, 1.f, 0.3f))
//    .SetAutoKill(false).SetLink(this).Pause();
//   s.Restart();
//
// Timing. A tween waits `delay` seconds, then plays `duration` seconds per loop, `loops` times
// (-1: endless). Loop kinds: Restart jumps back to the start value, Yoyo plays the same eased
// curve backwards, Incremental adds the change again each loop. The delay is waited once per
// play-through (Restart with includeDelay waits it again). Tweens advance in the Tweens system
// (after Update and routines, before LateUpdate) by the frame's scaled time, or by real time
// after SetUpdate(true), so a time scale of 0 freezes them but not real-time ones.
//
// Start values are read from the getter when the tween first plays (after its delay, or when a
// sequence reaches it), not when it is built, and kept across Restart and loops.
//
// Lifetime. A tween is active from creation until it is killed: by Kill, by completing while
// auto-kill is on (the default; SetAutoKill(false) keeps it for Restart), or when its link (an
// Object: component or GameObject) is destroyed, even while paused. Transform shortcuts link to
// the transform's GameObject by themselves; getter/setter tweens that capture a component must
// call SetLink(component). A Tween value is a shared handle: calls on a killed tween, or on an
// empty handle, do nothing. Callbacks may kill, restart or re-configure their own tween.
//
// Sequences hold tweens on a timeline: Append (after everything), Join (with the last added),
// Insert (at a time), intervals and callbacks. A tween put in a sequence is driven only by it:
// its own delay, loops, ease and callbacks still apply inside the sequence; the sequence's ease
// remaps its whole timeline (a sequence's default ease is Linear).
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "engine/core/Runtime.h"
#include "engine/tasks/Ease.h"

namespace engine {

class Object;
class Transform;

enum class LoopType { Restart, Yoyo, Incremental };

namespace detail {
class TweenCore;
class SequenceCore;
using TweenFn = std::function<void()>;
// Operations behind the handle API (empty or killed cores are ignored).
void TweenSetEase(TweenCore* c, Ease e);
void TweenSetDelay(TweenCore* c, float seconds);
void TweenSetLoops(TweenCore* c, int loops, LoopType type);
void TweenSetAutoKill(TweenCore* c, bool on);
void TweenSetUpdate(TweenCore* c, bool realtime);
void TweenSetTimeScale(TweenCore* c, float scale);
void TweenSetLink(TweenCore* c, const Object* owner);
void TweenSetRelative(TweenCore* c, bool on);
void TweenSetCallback(TweenCore* c, int which, TweenFn fn);
void TweenPlay(TweenCore* c);
void TweenPause(TweenCore* c);
void TweenRestart(TweenCore* c, bool includeDelay);
void TweenRewind(TweenCore* c, bool includeDelay);
void TweenComplete(TweenCore* c);
void TweenKill(TweenCore* c, bool complete);
void TweenGoto(TweenCore* c, float seconds, bool andPlay);
bool TweenIsActive(const TweenCore* c);
bool TweenIsPlaying(const TweenCore* c);
bool TweenIsComplete(const TweenCore* c);
float TweenDuration(const TweenCore* c, bool includeLoops);
float TweenElapsed(const TweenCore* c, bool includeLoops);
float TweenDelay(const TweenCore* c);
int TweenCompletedLoops(const TweenCore* c);
enum { kOnStart, kOnUpdate, kOnStepComplete, kOnComplete, kOnKill };
}  // namespace detail

// The chainable settings and controls shared by tweens and sequences.
template <class Self>
class TweenApi {
public:
    // False for an empty handle and once killed.
    explicit operator bool() const { return IsActive(); }

    Self& SetEase(Ease e) { return Do(detail::TweenSetEase, e); }
    Self& SetDelay(float seconds) { return Do(detail::TweenSetDelay, seconds); }
    // loops: 1 plays once; -1 is endless (not allowed inside a sequence: plays once there).
    Self& SetLoops(int loops, LoopType type = LoopType::Restart) {
        detail::TweenSetLoops(core_.get(), loops, type);
        return self();
    }
    Self& SetAutoKill(bool on) { return Do(detail::TweenSetAutoKill, on); }
    // true: advance by real (unscaled) time.
    Self& SetUpdate(bool realtime) { return Do(detail::TweenSetUpdate, realtime); }
    Self& SetTimeScale(float scale) { return Do(detail::TweenSetTimeScale, scale); }
    // Killed when `owner` is destroyed (checked every frame, paused or not).
    Self& SetLink(const Object* owner) { return Do(detail::TweenSetLink, owner); }
    // End value taken as an offset from the start value (value tweens only).
    Self& SetRelative(bool on = true) { return Do(detail::TweenSetRelative, on); }

    // Callbacks. OnStart: when a play-through begins (after the delay; again after Restart).
    // OnUpdate: after every step that moved the value. OnStepComplete: at the end of each loop.
    // OnComplete: at the end of the last loop. OnKill: once, when killed for any reason.
    Self& OnStart(detail::TweenFn fn) { return Cb(detail::kOnStart, std::move(fn)); }
    Self& OnUpdate(detail::TweenFn fn) { return Cb(detail::kOnUpdate, std::move(fn)); }
    Self& OnStepComplete(detail::TweenFn fn) { return Cb(detail::kOnStepComplete, std::move(fn)); }
    Self& OnComplete(detail::TweenFn fn) { return Cb(detail::kOnComplete, std::move(fn)); }
    Self& OnKill(detail::TweenFn fn) { return Cb(detail::kOnKill, std::move(fn)); }

    Self& Play() { return Do0(detail::TweenPlay); }
    Self& Pause() { return Do0(detail::TweenPause); }
    // Back to the start (values too, once it has played) and playing.
    Self& Restart(bool includeDelay = true) { return Do(detail::TweenRestart, includeDelay); }
    // Back to the start and paused.
    Self& Rewind(bool includeDelay = true) { return Do(detail::TweenRewind, includeDelay); }
    // Jumps to the end, firing OnComplete (and auto-killing). Endless tweens are left alone.
    void Complete() { detail::TweenComplete(core_.get()); }
    // complete: jump to the end first (OnComplete fires), then kill.
    void Kill(bool complete = false) { detail::TweenKill(core_.get(), complete); }
    // Jumps to `seconds` of play time (after the delay, loops included) without callbacks.
    Self& Goto(float seconds, bool andPlay = false) {
        detail::TweenGoto(core_.get(), seconds, andPlay);
        return self();
    }

    bool IsActive() const { return detail::TweenIsActive(core_.get()); }
    bool IsPlaying() const { return detail::TweenIsPlaying(core_.get()); }
    bool IsComplete() const { return detail::TweenIsComplete(core_.get()); }
    // Seconds, without the delay; includeLoops false gives one loop (endless: one loop always).
    float Duration(bool includeLoops = true) const { return detail::TweenDuration(core_.get(), includeLoops); }
    float Elapsed(bool includeLoops = true) const { return detail::TweenElapsed(core_.get(), includeLoops); }
    float Delay() const { return detail::TweenDelay(core_.get()); }
    int CompletedLoops() const { return detail::TweenCompletedLoops(core_.get()); }

    const std::shared_ptr<detail::TweenCore>& core() const { return core_; }

protected:
    TweenApi() = default;
    explicit TweenApi(std::shared_ptr<detail::TweenCore> c) : core_(std::move(c)) {}
    Self& self() { return static_cast<Self&>(*this); }
    template <class A>
    Self& Do(void (*f)(detail::TweenCore*, A), A a) {
        f(core_.get(), a);
        return self();
    }
    Self& Do0(void (*f)(detail::TweenCore*)) {
        f(core_.get());
        return self();
    }
    Self& Cb(int which, detail::TweenFn fn) {
        detail::TweenSetCallback(core_.get(), which, std::move(fn));
        return self();
    }
    std::shared_ptr<detail::TweenCore> core_;
};

class Tween : public TweenApi<Tween> {
public:
    Tween() = default;
    explicit Tween(std::shared_ptr<detail::TweenCore> c) : TweenApi(std::move(c)) {}
};

class Sequence : public TweenApi<Sequence> {
public:
    Sequence() = default;  // empty; use NewSequence()
    explicit Sequence(std::shared_ptr<detail::TweenCore> c) : TweenApi(std::move(c)) {}
    operator Tween() const { return Tween(core_); }  // NOLINT: a sequence nests like a tween

    // A tween (or sequence) can join one sequence, before it has played; else a warning.
    Sequence& Append(const Tween& t);
    Sequence& Join(const Tween& t);  // at the start time of the last added tween
    Sequence& Insert(float atSeconds, const Tween& t);
    Sequence& Prepend(const Tween& t);  // everything else moves later by its length
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(detail::TweenFn fn);
    Sequence& InsertCallback(float atSeconds, detail::TweenFn fn);
    Sequence& PrependCallback(detail::TweenFn fn);  // at time 0
};

// ---- Value tweens on a getter/setter pair. The end value's type picks the kind: float, double,
// glm::vec2, vec3, vec4 (colours: linear RGBA) or glm::quat (spherical).
namespace detail {
Tween MakeTween(std::function<float()> get, std::function<void(float)> set, float end, float duration);
Tween MakeTween(std::function<double()> get, std::function<void(double)> set, double end, float duration);
Tween MakeTween(std::function<glm::vec2()> get, std::function<void(glm::vec2)> set, glm::vec2 end, float duration);
Tween MakeTween(std::function<glm::vec3()> get, std::function<void(glm::vec3)> set, glm::vec3 end, float duration);
Tween MakeTween(std::function<glm::vec4()> get, std::function<void(glm::vec4)> set, glm::vec4 end, float duration);
Tween MakeTween(std::function<glm::quat()> get, std::function<void(glm::quat)> set, glm::quat end, float duration);
}  // namespace detail

template <class V, class Get, class Set>
Tween DOTo(Get&& get, Set&& set, const V& end, float duration) {
    return detail::MakeTween(std::function<V()>(std::forward<Get>(get)), std::function<void(V)>(std::forward<Set>(set)),
                             end, duration);
}
// A value from `from` to `to` handed to `onValue` at every step (counters in labels).
Tween DOVirtual(float from, float to, float duration, std::function<void(float)> onValue);
Tween DOVirtual(double from, double to, float duration, std::function<void(double)> onValue);

// Calls `fn` once after `delay` seconds (game time, or real time when `realtime`). Kill it to
// cancel; link it to an owner so it dies with it.
Tween DelayedCall(float delay, std::function<void()> fn, bool realtime = false);

Sequence NewSequence();

// ---- Transform shortcuts (linked to the transform's GameObject). Euler angles in degrees; an
// euler rotation turns each axis the short way round (-12 -> +12 passes through 0).
Tween DOMove(Transform* t, const glm::vec3& to, float duration);
Tween DOMoveX(Transform* t, float to, float duration);
Tween DOMoveY(Transform* t, float to, float duration);
Tween DOMoveZ(Transform* t, float to, float duration);
Tween DOLocalMove(Transform* t, const glm::vec3& to, float duration);
Tween DOLocalMoveX(Transform* t, float to, float duration);
Tween DOLocalMoveY(Transform* t, float to, float duration);
Tween DOLocalMoveZ(Transform* t, float to, float duration);
Tween DORotate(Transform* t, const glm::vec3& eulerDegrees, float duration);
Tween DOLocalRotate(Transform* t, const glm::vec3& eulerDegrees, float duration);
Tween DORotateQuaternion(Transform* t, const glm::quat& to, float duration);
Tween DOLocalRotateQuaternion(Transform* t, const glm::quat& to, float duration);
Tween DOScale(Transform* t, const glm::vec3& to, float duration);  // local scale
Tween DOScale(Transform* t, float uniform, float duration);
Tween DOScaleX(Transform* t, float to, float duration);
Tween DOScaleY(Transform* t, float to, float duration);
Tween DOScaleZ(Transform* t, float to, float duration);
// Punches: the value swings around where it was by `punch` (world units, scale units or degrees),
// `vibrato` swings over the duration, shrinking to 0; `elasticity` 0..1 scales the back swings.
// They end exactly where they began.
Tween DOPunchPosition(Transform* t, const glm::vec3& punch, float duration, int vibrato = 10, float elasticity = 1.f);
Tween DOPunchScale(Transform* t, const glm::vec3& punch, float duration, int vibrato = 10, float elasticity = 1.f);
Tween DOPunchRotation(Transform* t, const glm::vec3& punch, float duration, int vibrato = 10, float elasticity = 1.f);
// Shakes: random local offsets (drawn from engine::Random) up to `strength`, `vibrato` per second,
// fading out; end where they began.
Tween DOShakePosition(Transform* t, float duration, const glm::vec3& strength, int vibrato = 10);
Tween DOShakeRotation(Transform* t, float duration, const glm::vec3& strength, int vibrato = 10);
Tween DOShakeScale(Transform* t, float duration, const glm::vec3& strength, int vibrato = 10);

// Kills every tween linked to `owner` (complete: jump them to their end first). A Transform
// stands for its GameObject, to which the transform shortcuts link. Returns the count.
int KillTweensOf(const Object* owner, bool complete = false);

// The system that advances every tween. Created on first use in the current Runtime.
class Tweens final : public System {
public:
    int Order() const override { return 100; }
    void AfterUpdate(float scaledDt, float unscaledDt) override;
    // Tweens not killed and not inside a sequence (paused ones included).
    int ActiveCount() const;
    int KillAll(bool complete = false);
    int KillLinked(const Object* owner, bool complete);

    // The current runtime's system (created when missing); null without a runtime.
    static Tweens* Instance();
    void Add(std::shared_ptr<detail::TweenCore> c);

private:
    std::vector<std::shared_ptr<detail::TweenCore>> tweens_;
};

}  // namespace engine
