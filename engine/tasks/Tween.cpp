/*
 * Animates values over time: tweens that write through a setter, offset curves, bare timers, and
 * sequences that play other tweens on a timeline. A new tween is registered with the Tweens
 * system, which holds it and steps it in AfterUpdate; a step turns elapsed time into a loop and a
 * position, and the concrete tween applies them. Joining a sequence marks a tween nested: the
 * system drops it and the parent moves it instead. Death is a flag, so operations that would
 * change a killed tween do nothing. Delay and loop settings are ignored once play has begun.
 */
#include "engine/tasks/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"

namespace engine {
namespace detail {

// ---------------------------------------------------------------------------------------------
// Core state of one tween or sequence.
//
// Time: `elapsedDelay` counts up to `delay`, then `elapsed` counts play time across loops.
// `begun` is true from the first step of a play-through (OnStart fired) until a rewind;
// `started` is true once start values have been read (kept across rewinds).
class TweenCore : public std::enable_shared_from_this<TweenCore> {
public:
    virtual ~TweenCore() = default;

    // Settings.
    float duration = 0;  // one loop, seconds
    // Seconds before play begins. Update scales dt before counting it, so timeScale stretches the
    // delay too.
    float delay = 0;
    int loops = 1;  // >= 1, or -1 endless
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::Unset;
    bool autoKill = true;
    bool realtime = false;
    // Read once, in Startup, so it has to be set before the first step.
    bool relative = false;
    float timeScale = 1.f;
    // Held as a handle, not a pointer, so the owner's death shows up as a failed Resolve.
    Handle link;
    bool linked = false;
    // Indexed by kOnStart, kOnUpdate, kOnStepComplete, kOnComplete and kOnKill.
    TweenFn callbacks[5];

    // State.
    bool active = true;
    bool playing = true;
    bool complete = false;
    bool begun = false;
    bool started = false;
    bool nested = false;
    float elapsedDelay = 0;
    // Double precision keeps small frame steps from being lost in a long endless run.
    double elapsed = 0;
    int loopIndex = 0;  // loop the last applied position lies in
    int completedLoops = 0;

    virtual bool IsSequence() const { return false; }
    // Reads the start values (first play only).
    virtual void Startup() {}
    // Applies loop `idx` at `pos` seconds into it; `prevIdx` is the loop applied before.
    virtual void ApplyLoop(int prevIdx, int idx, float pos, bool fire) = 0;
    // Puts everything back to the start of the timeline without callbacks (started tweens only).
    virtual void ApplyRewind() { ApplyLoop(loopIndex, 0, 0.f, false); }
    virtual void KillChildren() {}

    bool LinkDead() const { return linked && Object::Resolve(link) == nullptr; }
    bool Endless() const { return loops < 0; }
    // Infinity for endless loops, so TweenGoto's upper clamp has no effect on them.
    double PlayLength() const {
        return Endless() ? std::numeric_limits<double>::infinity() : static_cast<double>(duration) * loops;
    }
    // Length on a parent sequence's timeline (endless counts as one loop there).
    double FullLength() const { return delay + static_cast<double>(duration) * std::max(loops, 1); }

    // An unset ease means OutQuad for a single tween but Linear for a sequence, whose children
    // already apply their own easing.
    Ease EffectiveEase() const {
        if (ease != Ease::Unset) return ease;
        return IsSequence() ? Ease::Linear : kDefaultEase;
    }

    // Calls a callback; returns false when the tween was killed by it. The function is copied
    // first so a callback may replace itself.
    bool Fire(int which) {
        if (!callbacks[which]) return active;
        TweenFn fn = callbacks[which];
        fn();
        return active;
    }

    // Moves play time to `e` (seconds after the delay) and applies it. Returns false if killed.
    bool GotoElapsed(double e, bool fire) {
        // Step has normally done this already. TweenGoto comes straight here, so the start values
        // are read now if they never were.
        if (!started) {
            started = true;
            Startup();
        }
        int idx;
        float pos;
        bool done;
        Locate(e, idx, pos, done);
        int prev = loopIndex;
        elapsed = e;
        ApplyLoop(prev, idx, pos, fire);
        // The setter, or a callback inside a sequence, may have killed the tween.
        if (!active) return false;
        loopIndex = idx;
        // Loop ends passed in this move, plus one for the final end if the tween was not complete
        // before. With 3 loops of 2 s, going from 1 s to 6 s gives idx 2 and done, so 2 + 1 = 3
        // OnStepComplete calls. The loop below stops at 4, so a huge step cannot fire a flood of
        // them.
        int crossed = std::max(0, idx - prev) + (done && !complete ? 1 : 0);
        // Written before the callbacks run, so they see the new state.
        completedLoops = done ? std::max(loops, 1) : idx;
        complete = done;
        if (fire)
            for (int i = 0; i < std::min(crossed, 4); ++i)
                if (!Fire(kOnStepComplete)) return false;
        return true;
    }

    // Splits play time into a loop index and the seconds into that loop. With duration 2 and 3
    // loops, 5 s gives idx 2 and pos 1, exactly 2 s already belongs to loop 1 at pos 0, and 6 s or
    // more stays at the end of loop 2 with pos 2 and done set.
    void Locate(double e, int& idx, float& pos, bool& done) const {
        int n = std::max(loops, 1);
        // Zero length leaves nothing to divide by: the first step lands on the last loop and
        // finishes, even when the loops are endless.
        if (duration <= 0.f) {
            idx = n - 1;
            pos = 0;
            done = true;
            return;
        }
        if (!Endless() && e >= PlayLength()) {
            idx = n - 1;
            pos = duration;
            done = true;
            return;
        }
        double k = std::floor(e / duration);
        // Capped to keep the cast within int; pos is taken from the uncapped k.
        idx = static_cast<int>(std::min(k, 1e9));
        pos = static_cast<float>(e - k * duration);
        done = false;
    }

    // One frame of a top-level tween.
    void Update(float dt) {
        if (!active || nested) return;
        if (LinkDead()) {
            Kill();
            return;
        }
        // A finished tween kept by autoKill = false stays still here even after Play; it must be
        // rewound, restarted or moved by Goto first.
        if (!playing || complete) return;
        dt *= timeScale;
        if (elapsedDelay < delay) {
            elapsedDelay += dt;
            if (elapsedDelay < delay) return;
            // Time beyond the delay is played at once: with delay 0.5, a count of 0.4 and dt 0.2
            // reach 0.6, so 0.1 s of play happens in this same frame.
            dt = elapsedDelay - delay;
            elapsedDelay = delay;
        }
        Step(elapsed + dt, true);
    }

    // Plays up to `e`, with OnStart/OnUpdate/OnComplete and auto-kill.
    void Step(double e, bool fire) {
        auto keep = shared_from_this();  // a callback may drop the last handle
        if (!begun) {
            begun = true;
            // Start values are read before OnStart fires, so what that callback does to the target
            // does not change where the tween starts.
            if (!started) {
                started = true;
                Startup();
            }
            if (fire && !Fire(kOnStart)) return;
        }
        // Completion has to be new in this step, or stepping a finished tween would repeat
        // OnComplete.
        bool wasComplete = complete;
        if (!GotoElapsed(e, fire)) return;
        if (fire && !Fire(kOnUpdate)) return;
        if (complete && !wasComplete) {
            // Cleared before OnComplete, so a restart inside the callback can set it again and
            // have it last.
            playing = false;
            if (fire && !Fire(kOnComplete)) return;
            // OnComplete may have restarted it: only a tween still complete is killed.
            if (complete && autoKill) Kill();
        }
    }

    // Driven by a parent sequence: `t` seconds into this tween's span (delay included).
    void GotoLocal(double t, bool fire, bool forward) {
        if (!active) return;
        // Going back to exactly the delay counts as not started, while going forward to it starts
        // the tween. With delay 0.5, t = 0.5 begins play at 0 s when moving forward and rewinds
        // when moving back.
        if (t < delay || (!forward && t <= delay)) {
            if (started && (begun || elapsed > 0 || complete)) {
                ApplyRewind();
                loopIndex = 0;
                completedLoops = 0;
                elapsed = 0;
                complete = false;
            }
            // Lets OnStart fire again when the timeline next enters this span.
            begun = false;
            return;
        }
        auto keep = shared_from_this();
        if (!begun) {
            begun = true;
            if (!started) {
                started = true;
                Startup();
            }
            if (fire && !Fire(kOnStart)) return;
        }
        bool wasComplete = complete;
        if (!GotoElapsed(std::min(t - delay, static_cast<double>(duration) * std::max(loops, 1)), fire)) return;
        if (fire && !Fire(kOnUpdate)) return;
        // Unlike Step, this does not auto-kill the finished tween: a sequence that loops or
        // rewinds needs its children again.
        if (complete && !wasComplete && fire) Fire(kOnComplete);
    }

    // Goes back to the start and leaves the tween paused; TweenRestart sets `playing` afterwards.
    // `started` stays true, so a replay uses the start values read the first time.
    void Rewind(bool includeDelay) {
        // Has to come before the resets: the test reads the old state, and the base ApplyRewind
        // passes loopIndex on as the loop being left.
        if (started && (begun || elapsed > 0 || complete)) ApplyRewind();
        elapsed = 0;
        loopIndex = 0;
        completedLoops = 0;
        complete = false;
        begun = false;
        playing = false;
        // Without the delay, the counter is set as already full, so Update goes straight to play.
        elapsedDelay = includeDelay ? 0.f : delay;
    }

    void Kill() {
        if (!active) return;
        auto keep = shared_from_this();
        // Cleared first, so a Kill from inside OnKill returns at once.
        active = false;
        playing = false;
        KillChildren();
        Fire(kOnKill);
        for (auto& cb : callbacks) cb = nullptr;  // drop captured state now
    }

    // Gate for the handle operations: a dead tween is refused silently, a nested one with a
    // warning that names the operation. A null `what` lets nested tweens through.
    bool Editable(const char* what) const {
        if (!active) return false;
        if (nested && what) {
            Log::Warning("tween", std::string(what) + " ignored: the tween is inside a sequence, which drives it");
            return false;
        }
        return true;
    }
};

// ---------------------------------------------------------------------------------------------
// Value tweens.

template <class V>
V Mix(const V& a, const V& b, float k) {
    // k is not clamped, so Back and Elastic eases can carry the value past either end.
    return a + (b - a) * k;
}
template <>
double Mix(const double& a, const double& b, float k) {
    return a + (b - a) * static_cast<double>(k);
}
template <>
glm::quat Mix(const glm::quat& a, const glm::quat& b, float k) {
    // Slerp keeps the result a unit rotation and turns at an even rate, which a component-wise mix
    // would not.
    return glm::slerp(a, b, k);
}

// Moves a value from where the getter finds it at first play to an end value. `endSetting` stays
// as given and `end` is worked out from it in Startup, because a relative end is unknown until the
// start has been read.
template <class V>
class ValueTween final : public TweenCore {
public:
    std::function<V()> get;
    std::function<void(V)> set;
    V endSetting{};  // as given (an offset when relative)
    V start{}, end{};
    bool wrapDegrees = false;  // euler angles: each axis the short way round

    void Startup() override {
        if (get) start = get();
        end = endSetting;
        if constexpr (std::is_same_v<V, glm::quat>) {
            // Rotations combine by multiplication; with the offset on the right, it turns about
            // the start rotation's own axes.
            if (relative) end = start * endSetting;
        } else {
            if (relative) end = start + endSetting;
            if constexpr (std::is_same_v<V, glm::vec3>) {
                if (wrapDegrees)
                    for (int i = 0; i < 3; ++i) {
                        // Replaces the difference by the equal angle of at most 180 degrees: from
                        // 10 to 350, 340 becomes -20 and the end is -10. The end may therefore lie
                        // outside 0 to 360.
                        float d = std::fmod(end[i] - start[i], 360.f);
                        if (d > 180.f) d -= 360.f;
                        if (d < -180.f) d += 360.f;
                        end[i] = start[i] + d;
                    }
            }
        }
    }

    void ApplyLoop(int, int idx, float pos, bool) override {
        // A child in a sequence does not pass through the link check in Update, so the owner is
        // tested here before the setter touches it.
        if (!set || LinkDead()) return;
        // A tween of zero length jumps to its end value.
        float t = duration > 0.f ? pos / duration : 1.f;
        // Odd yoyo loops run backwards, so an even number of loops finishes on the start value.
        if (loopType == LoopType::Yoyo && (idx & 1)) t = 1.f - t;
        float k = EaseValue(EffectiveEase(), t);
        if constexpr (std::is_same_v<V, glm::quat>) {
            set(Mix(start, end, k));
        } else {
            V s = start, e = end;
            // Each incremental loop starts where the last one ended: for a tween from 0 to 10,
            // loop 2 runs from 20 to 30. Rotations are not shifted and repeat the same turn.
            if (loopType == LoopType::Incremental && idx > 0) {
                V change = end - start;
                if constexpr (std::is_same_v<V, double>) {
                    s = start + change * static_cast<double>(idx);
                } else {
                    s = start + change * static_cast<float>(idx);
                }
                e = s + change;
            }
            set(Mix(s, e, k));
        }
    }
    void ApplyRewind() override {
        if (set && !LinkDead()) set(start);
    }
};

// Punches and shakes: an offset curve added to the value the tween found at its start.
class OffsetTween final : public TweenCore {
public:
    std::function<glm::vec3()> get;
    std::function<void(glm::vec3)> set;
    glm::vec3 amount{0.f};
    // Half swings over the whole tween for a punch, but offsets per second for a shake.
    int vibrato = 10;
    float elasticity = 1.f;
    bool shake = false;
    // Read once, at first play. The offset is zero at both ends of the curve, so the value comes
    // back to exactly this.
    glm::vec3 base{0.f};
    std::vector<glm::vec3> points;  // shake: random offsets, one per vibration

    void Startup() override {
        if (get) base = get();
        if (shake) {
            // With vibrato 10 and 0.25 s this is ceil(2.5) = 3 offsets, faded by 1, 2/3 and 1/3,
            // followed by the zero point that brings the shake back to base. Replays reuse the
            // same points, since Startup runs once.
            int n = std::max(2, static_cast<int>(std::ceil(vibrato * std::max(duration, 0.f))));
            points.clear();
            for (int i = 0; i < n; ++i) {
                float fade = 1.f - static_cast<float>(i) / n;
                points.push_back(Random::InsideUnitSphere() * amount * fade);
            }
            points.push_back(glm::vec3(0.f));
        }
    }
    glm::vec3 Offset(float t) const {
        // Zero at and beyond both ends, which also covers eases whose result leaves the 0 to 1
        // range.
        if (t <= 0.f || t >= 1.f) return glm::vec3(0.f);
        if (shake) {
            // Maps t onto the point list and blends the two neighbours: with 4 points, t = 0.5
            // gives f = 1.5, halfway between points 1 and 2.
            float f = t * static_cast<float>(points.size() - 1);
            size_t i = static_cast<size_t>(f);
            float k = f - static_cast<float>(i);
            return points[i] + (points[i + 1] - points[i]) * k;
        }
        // vibrato half swings; odd (back) swings scaled by elasticity, all shrinking to 0.
        float phase = t * static_cast<float>(std::max(vibrato, 1)) * 3.14159265f;
        // With vibrato 10 and elasticity 0.5, t = 0.05 is the peak of swing 0 and gives 0.95 of
        // `amount`. At t = 0.15, the peak of swing 1, the sine is -1 and the result is -0.5 * 0.85
        // = -0.425 of it.
        float s = std::sin(phase);
        int swing = static_cast<int>(t * std::max(vibrato, 1));
        if (swing & 1) s *= elasticity;
        return amount * s * (1.f - t);
    }
    void ApplyLoop(int, int idx, float pos, bool) override {
        if (!set || LinkDead()) return;
        float t = duration > 0.f ? pos / duration : 1.f;
        if (loopType == LoopType::Yoyo && (idx & 1)) t = 1.f - t;
        set(base + Offset(EaseValue(EffectiveEase(), t)));
    }
    void ApplyRewind() override {
        if (set && !LinkDead()) set(base);
    }
};

// Plain timers (delayed calls, intervals): nothing to apply.
class TimerTween final : public TweenCore {
public:
    // The timing and callbacks of the base class do all the work.
    void ApplyLoop(int, int, float, bool) override {}
};

// ---------------------------------------------------------------------------------------------
// Sequences.

class SequenceCore final : public TweenCore {
public:
    // One entry of the timeline, either a child tween or a callback. `order` counts insertions and
    // settles ties between entries at the same time.
    struct Item {
        double at = 0;
        std::shared_ptr<TweenCore> tween;  // null for a callback
        TweenFn fn;
        uint64_t order = 0;
    };
    std::vector<Item> items;
    std::vector<size_t> sorted;  // items by (at, order)
    bool sortedDirty = true;
    // Start time of the tween added last, where Join puts the next one. Adding a callback does not
    // change it.
    double lastInsert = 0;
    double pos = -1;  // timeline position; -1 before the start (callbacks at 0 still due)
    uint64_t nextOrder = 0;

    bool IsSequence() const override { return true; }

    // Sorts a list of indices and leaves `items` in place. The dirty flag keeps the call in MoveTo
    // cheap when nothing was added.
    void Sort() {
        if (!sortedDirty) return;
        sorted.resize(items.size());
        for (size_t i = 0; i < items.size(); ++i) sorted[i] = i;
        std::stable_sort(sorted.begin(), sorted.end(), [&](size_t a, size_t b) {
            return items[a].at < items[b].at || (items[a].at == items[b].at && items[a].order < items[b].order);
        });
        sortedDirty = false;
    }

    // Applies the sequence's own ease to the timeline as a whole. Eases are exact at both ends, so
    // 0 gives 0 and `duration` gives `duration`; in between, an overshooting ease can leave that
    // range.
    double Eased(double timelinePos) const {
        if (duration <= 0.f) return 0;
        float t = static_cast<float>(timelinePos / duration);
        return static_cast<double>(EaseValue(EffectiveEase(), t)) * duration;
    }

    // Moves the timeline to `to`; children and callbacks between the old and new positions run
    // in time order (reverse order when going back). Returns false when this sequence was killed.
    bool MoveTo(double to, bool fire) {
        Sort();
        auto keep = shared_from_this();
        double from = pos;
        // A callback may append to the list (moving its entries): read each entry's time and
        // tween before anything runs, and copy a callback only when it fires. The tween itself
        // stays alive in the list.
        if (to >= from) {
            for (size_t k = 0; k < sorted.size(); ++k) {
                const Item& it = items[sorted[k]];
                const double at = it.at;
                if (!it.tween) {
                    // The window excludes `from` and includes `to`: moving from 1 to 2 runs a
                    // callback at 2 but not one at 1, which ran on arrival there. Starting from -1
                    // lets one at 0 run.
                    if (fire && from < at && at <= to) {
                        TweenFn fn = it.fn;
                        fn();
                        if (!active) return false;
                    }
                    continue;
                }
                TweenCore* tw = it.tween.get();
                double end = at + tw->FullLength();
                if (to < at) continue;
                // Finished and left behind. Going on would write its end value and fire its
                // OnUpdate again on each later step.
                if (from >= end && from >= 0 && tw->complete) continue;
                // Limited to the child's span, so a child passed over in a single step still lands
                // on its end.
                tw->GotoLocal(std::min(to, end) - at, fire, true);
                if (!active) return false;
            }
        } else {
            // Undone from last to first: when two children drive the same property, the earlier
            // one writes last and its value stands.
            for (size_t k = sorted.size(); k-- > 0;) {
                const Item& it = items[sorted[k]];
                const double at = it.at;
                if (!it.tween) {
                    if (fire && to < at && at <= from) {
                        TweenFn fn = it.fn;
                        fn();
                        if (!active) return false;
                    }
                    continue;
                }
                TweenCore* tw = it.tween.get();
                double end = at + tw->FullLength();
                // Skips children that were not reached yet and those whose end still lies at or
                // before the new position.
                if (from < at || to >= end) continue;
                tw->GotoLocal(std::max(to - at, 0.0), fire, false);
                if (!active) return false;
            }
        }
        pos = to;
        return true;
    }

    // Position on the timeline of loop `idx` at `p` seconds (yoyo loops run backwards).
    double Timeline(int idx, float p) const {
        // With duration 4, loop 1 of a yoyo at p = 1 gives position 3 before easing.
        double t = (loopType == LoopType::Yoyo && (idx & 1)) ? duration - p : p;
        return Eased(t);
    }

    void ApplyLoop(int prevIdx, int idx, float p, bool fire) override {
        // Going back over a loop boundary: everything returns to the start, then the timeline
        // plays up to the target as in a first pass.
        if (idx < prevIdx) {
            ApplyRewind();
        } else {
            // Finish each loop that was crossed, then begin the next one.
            int crossed = idx - prevIdx;
            // From loop 0 to loop 50, only two passes are run to their end before loop 50 begins;
            // callbacks of the other loops do not fire.
            if (crossed > 2) prevIdx = idx - 2;  // a huge step: only the last loops matter
            for (int k = prevIdx; k < idx; ++k) {
                if (!MoveTo(Timeline(k, duration), fire)) return;
                // A yoyo timeline already stands where its next loop begins. Other loop types go
                // back to the start, which also sets pos to -1 so that callbacks at 0 run again.
                if (loopType != LoopType::Yoyo) ApplyRewind();
            }
        }
        MoveTo(Timeline(idx, p), fire);
    }

    void ApplyRewind() override {
        // Unwinds in reverse time order first. The loop below follows insertion order, which on
        // its own could leave the wrong start value on a property shared by two children.
        if (pos > 0) MoveTo(0, false);
        // Children back before their start so their OnStart fires again next time.
        for (auto& it : items)
            if (it.tween) it.tween->GotoLocal(0, false, false);
        pos = -1;
    }

    void KillChildren() override {
        // Clears only the flags, so children do not get OnKill when their sequence is killed.
        // Nested sequences pass this on to their own children.
        for (auto& it : items)
            if (it.tween && it.tween->active) {
                it.tween->active = false;
                it.tween->playing = false;
                it.tween->KillChildren();
            }
    }

    // Changes nothing itself, so a refused tween leaves the sequence as it was. `started` survives
    // a rewind, so a sequence that has played once stays closed to new tweens.
    bool CanAdd(const std::shared_ptr<TweenCore>& t) const {
        if (!active) return false;
        if (begun || started) {
            Log::Warning("tween", "a sequence cannot change once it has started playing");
            return false;
        }
        if (!t || !t->active) {
            Log::Warning("tween", "a killed or empty tween cannot join a sequence");
            return false;
        }
        if (t.get() == this || t->nested || t->begun) {
            Log::Warning("tween", "a tween can join one sequence only, before it has played");
            return false;
        }
        return true;
    }

    void AddTween(double at, std::shared_ptr<TweenCore> t) {
        if (!CanAdd(t)) return;
        if (t->Endless()) {
            Log::Warning("tween", "endless loops inside a sequence play once");
            t->loops = 1;
        }
        t->nested = true;
        t->playing = false;
        lastInsert = at;
        items.push_back({at, t, nullptr, nextOrder++});
        // An insert inside the timeline need not lengthen it: with duration 2, a 3 s tween at 1
        // gives max(2, 4) = 4, while a 0.5 s tween at 1 leaves it at 2.
        duration = std::max(duration, static_cast<float>(at + t->FullLength()));
        sortedDirty = true;
    }
    void AddCallback(double at, TweenFn fn) {
        // Late callbacks are dropped silently, without the warning that CanAdd logs for tweens.
        if (!active || begun || started) return;
        items.push_back({at, nullptr, std::move(fn), nextOrder++});
        duration = std::max(duration, static_cast<float>(at));
        sortedDirty = true;
    }
    // Moves all entries by the same amount, so their order holds and no new sort is needed.
    void Shift(double by) {
        for (auto& it : items) it.at += by;
        duration += static_cast<float>(by);
        lastInsert += by;
    }
};

// ---------------------------------------------------------------------------------------------
// Handle operations.

void TweenSetEase(TweenCore* c, Ease e) {
    if (c && c->active) c->ease = e;
}
void TweenSetDelay(TweenCore* c, float s) {
    if (c && c->active && !c->begun) c->delay = std::max(0.f, s);
}
void TweenSetLoops(TweenCore* c, int loops, LoopType type) {
    if (!c || !c->active || c->begun) return;
    // Any negative count means endless, and 0 becomes 1.
    c->loops = loops < 0 ? -1 : std::max(loops, 1);
    c->loopType = type;
}
void TweenSetAutoKill(TweenCore* c, bool on) {
    if (c && c->active) c->autoKill = on;
}
void TweenSetUpdate(TweenCore* c, bool realtime) {
    if (c && c->active) c->realtime = realtime;
}
void TweenSetTimeScale(TweenCore* c, float s) {
    // Negative scales become 0, which freezes the tween, its delay included.
    if (c && c->active) c->timeScale = std::max(0.f, s);
}
void TweenSetLink(TweenCore* c, const Object* owner) {
    if (!c || !c->active) return;
    // A null owner removes the link.
    c->linked = owner != nullptr;
    c->link = owner ? owner->handle() : Handle{};
}
void TweenSetRelative(TweenCore* c, bool on) {
    if (c && c->active && !c->started) c->relative = on;
}
void TweenSetCallback(TweenCore* c, int which, TweenFn fn) {
    if (c && c->active) c->callbacks[which] = std::move(fn);
}
void TweenPlay(TweenCore* c) {
    if (c && c->Editable("Play")) c->playing = true;
}
void TweenPause(TweenCore* c) {
    if (c && c->Editable("Pause")) c->playing = false;
}
void TweenRestart(TweenCore* c, bool includeDelay) {
    if (!c || !c->Editable("Restart")) return;
    c->Rewind(includeDelay);
    c->playing = true;
}
void TweenRewind(TweenCore* c, bool includeDelay) {
    if (c && c->Editable("Rewind")) c->Rewind(includeDelay);
}
// Skips what is left of the delay and steps to the end of the last loop with callbacks, OnStart
// included if it had not fired. Endless tweens have no end to go to, so the call is ignored for
// them.
void TweenComplete(TweenCore* c) {
    if (!c || !c->Editable("Complete") || c->complete || c->Endless()) return;
    if (c->LinkDead()) {
        c->Kill();
        return;
    }
    c->elapsedDelay = c->delay;
    c->Step(c->PlayLength(), true);
}
void TweenKill(TweenCore* c, bool complete) {
    if (!c || !c->Editable("Kill")) return;
    if (complete) TweenComplete(c);
    // Does nothing if completing has already killed the tween through autoKill.
    c->Kill();
}
void TweenGoto(TweenCore* c, float seconds, bool andPlay) {
    if (!c || !c->Editable("Goto")) return;
    if (c->LinkDead()) {
        c->Kill();
        return;
    }
    c->elapsedDelay = c->delay;
    // Marked as begun without calling OnStart, so later steps will not fire it either.
    c->begun = true;
    double e = std::clamp(static_cast<double>(seconds), 0.0, c->PlayLength());
    auto keep = c->shared_from_this();
    // With fire = false no callbacks run, and a jump to the end does not auto-kill, because that
    // happens in Step.
    c->GotoElapsed(e, false);
    c->playing = andPlay && !c->complete;
}
bool TweenIsActive(const TweenCore* c) { return c && c->active; }
bool TweenIsPlaying(const TweenCore* c) { return c && c->active && c->playing && !c->complete; }
bool TweenIsComplete(const TweenCore* c) { return c && c->complete; }
float TweenDuration(const TweenCore* c, bool includeLoops) {
    if (!c) return 0;
    // Endless tweens report the length of one loop in either case.
    if (!includeLoops || c->Endless()) return c->duration;
    return c->duration * c->loops;
}
float TweenElapsed(const TweenCore* c, bool includeLoops) {
    if (!c) return 0;
    if (includeLoops) return static_cast<float>(c->elapsed);
    // Seconds into the current loop. Exactly at a loop's end this is 0, not the duration: 4 s with
    // duration 2 gives 0.
    return c->duration > 0 ? static_cast<float>(std::fmod(c->elapsed, c->duration)) : 0.f;
}
float TweenDelay(const TweenCore* c) { return c ? c->delay : 0.f; }
int TweenCompletedLoops(const TweenCore* c) { return c ? c->completedLoops : 0; }

namespace {
template <class C>
std::shared_ptr<C> Register(std::shared_ptr<C> c) {
    // Without a runtime the tween is still returned and can be configured, but no system steps it.
    if (Tweens* sys = Tweens::Instance())
        sys->Add(c);
    else
        Log::Error("tween", "no runtime: the tween will never play");
    return c;
}

// Common body of the MakeTween overloads. The getter is only stored here and called at first play,
// so a tween in a sequence starts from the value that earlier ones left. A negative duration
// becomes 0, an instant tween.
template <class V>
Tween Make(std::function<V()> get, std::function<void(V)> set, V end, float duration) {
    auto c = std::make_shared<ValueTween<V>>();
    c->get = std::move(get);
    c->set = std::move(set);
    c->endSetting = end;
    c->duration = std::max(0.f, duration);
    return Tween(Register(c));
}
}  // namespace

Tween MakeTween(std::function<float()> g, std::function<void(float)> s, float e, float d) {
    return Make(std::move(g), std::move(s), e, d);
}
Tween MakeTween(std::function<double()> g, std::function<void(double)> s, double e, float d) {
    return Make(std::move(g), std::move(s), e, d);
}
Tween MakeTween(std::function<glm::vec2()> g, std::function<void(glm::vec2)> s, glm::vec2 e, float d) {
    return Make(std::move(g), std::move(s), e, d);
}
Tween MakeTween(std::function<glm::vec3()> g, std::function<void(glm::vec3)> s, glm::vec3 e, float d) {
    return Make(std::move(g), std::move(s), e, d);
}
Tween MakeTween(std::function<glm::vec4()> g, std::function<void(glm::vec4)> s, glm::vec4 e, float d) {
    return Make(std::move(g), std::move(s), e, d);
}
Tween MakeTween(std::function<glm::quat()> g, std::function<void(glm::quat)> s, glm::quat e, float d) {
    return Make(std::move(g), std::move(s), e, d);
}

}  // namespace detail

using detail::SequenceCore;
using detail::TweenCore;

// ---------------------------------------------------------------------------------------------
// Sequence building.

namespace {
// Null for an empty handle or a plain tween, which turns the building calls below into no-ops.
SequenceCore* Seq(const std::shared_ptr<TweenCore>& c) {
    return c && c->IsSequence() ? static_cast<SequenceCore*>(c.get()) : nullptr;
}
}  // namespace

Sequence& Sequence::Append(const Tween& t) {
    if (auto* s = Seq(core_)) s->AddTween(s->duration, t.core());
    return *this;
}
Sequence& Sequence::Join(const Tween& t) {
    if (auto* s = Seq(core_)) s->AddTween(s->lastInsert, t.core());
    return *this;
}
Sequence& Sequence::Insert(float at, const Tween& t) {
    if (auto* s = Seq(core_)) s->AddTween(std::max(0.f, at), t.core());
    return *this;
}
Sequence& Sequence::Prepend(const Tween& t) {
    auto* s = Seq(core_);
    // Tested before Shift, or a refused tween would still push the whole timeline back.
    if (!s || !s->CanAdd(t.core())) return *this;
    s->Shift(t.core()->FullLength());
    // This also sets lastInsert to 0, so a Join that follows runs alongside the prepended tween.
    s->AddTween(0, t.core());
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    // Only the length grows; the gap appears when the next Append starts at the new end, or as a
    // pause before the sequence completes.
    if (auto* s = Seq(core_); s && !s->started) s->duration += std::max(0.f, seconds);
    return *this;
}
Sequence& Sequence::PrependInterval(float seconds) {
    if (auto* s = Seq(core_); s && !s->started) s->Shift(std::max(0.f, seconds));
    return *this;
}
Sequence& Sequence::AppendCallback(detail::TweenFn fn) {
    if (auto* s = Seq(core_)) s->AddCallback(s->duration, std::move(fn));
    return *this;
}
Sequence& Sequence::InsertCallback(float at, detail::TweenFn fn) {
    if (auto* s = Seq(core_)) s->AddCallback(std::max(0.f, at), std::move(fn));
    return *this;
}
Sequence& Sequence::PrependCallback(detail::TweenFn fn) {
    if (auto* s = Seq(core_)) s->AddCallback(0, std::move(fn));
    return *this;
}

Sequence NewSequence() { return Sequence(detail::Register(std::make_shared<SequenceCore>())); }

// A timer of zero duration: the first step after the delay completes it, calls fn and kills it
// through autoKill. With delay 0 the call still comes from the system's step, not from here.
Tween DelayedCall(float delay, std::function<void()> fn, bool realtime) {
    auto c = std::make_shared<detail::TimerTween>();
    c->delay = std::max(0.f, delay);
    c->realtime = realtime;
    c->callbacks[detail::kOnComplete] = std::move(fn);
    return Tween(detail::Register(c));
}

// `from` is captured by value, so the getter returns it whenever the tween first plays.
Tween DOVirtual(float from, float to, float duration, std::function<void(float)> onValue) {
    return DOTo([from] { return from; }, std::move(onValue), to, duration);
}
Tween DOVirtual(double from, double to, float duration, std::function<void(double)> onValue) {
    return DOTo([from] { return from; }, std::move(onValue), to, duration);
}

// ---------------------------------------------------------------------------------------------
// Transform shortcuts.

namespace {
// Links to the GameObject, the same handle that KillLinked looks for when it is given a Transform.
Tween Linked(Tween t, Transform* tf) {
    if (tf) t.SetLink(tf->gameObject());
    return t;
}
// A missing transform gives a killed tween (calls on it do nothing).
Tween Dead() {
    auto c = std::make_shared<detail::TimerTween>();
    // Not registered, since the system would only drop it again.
    c->active = false;
    return Tween(c);
}
template <int Axis>
Tween Axis1(Transform* t, float to, float d, bool local) {
    if (!t) return Dead();
    auto get = [t, local] { return (local ? t->localPosition() : t->position())[Axis]; };
    auto set = [t, local](float v) {
        // Reads the position afresh and changes one component, so tweens on other axes can run at
        // the same time.
        glm::vec3 p = local ? t->localPosition() : t->position();
        p[Axis] = v;
        local ? t->SetLocalPosition(p) : t->SetPosition(p);
    };
    return Linked(DOTo(get, set, to, d), t);
}
template <int Axis>
Tween ScaleAxis(Transform* t, float to, float d) {
    if (!t) return Dead();
    auto get = [t] { return t->localScale()[Axis]; };
    auto set = [t](float v) {
        glm::vec3 s = t->localScale();
        s[Axis] = v;
        t->SetLocalScale(s);
    };
    return Linked(DOTo(get, set, to, d), t);
}
// Builds the core directly instead of going through DOTo, so that wrapDegrees can be set on it.
Tween Euler(Transform* t, const glm::vec3& to, float d, bool local) {
    if (!t) return Dead();
    auto c = std::make_shared<detail::ValueTween<glm::vec3>>();
    c->get = [t, local] { return local ? t->localEulerAngles() : t->eulerAngles(); };
    c->set = [t, local](glm::vec3 v) { local ? t->SetLocalEulerAngles(v) : t->SetEulerAngles(v); };
    c->endSetting = to;
    c->wrapDegrees = true;
    c->duration = std::max(0.f, d);
    return Linked(Tween(detail::Register(c)), t);
}
// `what` picks the local property to offset: 0 is position, 1 is scale, anything else is Euler
// angles.
Tween Offset(Transform* t, int what, const glm::vec3& amount, float d, int vibrato, float elasticity, bool shake) {
    if (!t) return Dead();
    auto c = std::make_shared<detail::OffsetTween>();
    switch (what) {
        case 0:
            c->get = [t] { return t->localPosition(); };
            c->set = [t](glm::vec3 v) { t->SetLocalPosition(v); };
            break;
        case 1:
            c->get = [t] { return t->localScale(); };
            c->set = [t](glm::vec3 v) { t->SetLocalScale(v); };
            break;
        default:
            c->get = [t] { return t->localEulerAngles(); };
            c->set = [t](glm::vec3 v) { t->SetLocalEulerAngles(v); };
            break;
    }
    c->amount = amount;
    c->duration = std::max(0.f, d);
    c->vibrato = std::max(vibrato, 1);
    c->elasticity = std::clamp(elasticity, 0.f, 1.f);
    c->shake = shake;
    // The points of a shake already fade, so it runs at an even pace; a punch swings fast at first
    // and then slows down.
    c->ease = shake ? Ease::Linear : Ease::OutQuad;
    return Linked(Tween(detail::Register(c)), t);
}
}  // namespace

Tween DOMove(Transform* t, const glm::vec3& to, float d) {
    if (!t) return Dead();
    return Linked(DOTo([t] { return t->position(); }, [t](glm::vec3 v) { t->SetPosition(v); }, to, d), t);
}
Tween DOMoveX(Transform* t, float to, float d) { return Axis1<0>(t, to, d, false); }
Tween DOMoveY(Transform* t, float to, float d) { return Axis1<1>(t, to, d, false); }
Tween DOMoveZ(Transform* t, float to, float d) { return Axis1<2>(t, to, d, false); }
Tween DOLocalMove(Transform* t, const glm::vec3& to, float d) {
    if (!t) return Dead();
    return Linked(DOTo([t] { return t->localPosition(); }, [t](glm::vec3 v) { t->SetLocalPosition(v); }, to, d), t);
}
Tween DOLocalMoveX(Transform* t, float to, float d) { return Axis1<0>(t, to, d, true); }
Tween DOLocalMoveY(Transform* t, float to, float d) { return Axis1<1>(t, to, d, true); }
Tween DOLocalMoveZ(Transform* t, float to, float d) { return Axis1<2>(t, to, d, true); }
Tween DORotate(Transform* t, const glm::vec3& e, float d) { return Euler(t, e, d, false); }
Tween DOLocalRotate(Transform* t, const glm::vec3& e, float d) { return Euler(t, e, d, true); }
Tween DORotateQuaternion(Transform* t, const glm::quat& to, float d) {
    if (!t) return Dead();
    return Linked(DOTo([t] { return t->rotation(); }, [t](glm::quat q) { t->SetRotation(q); }, to, d), t);
}
Tween DOLocalRotateQuaternion(Transform* t, const glm::quat& to, float d) {
    if (!t) return Dead();
    return Linked(DOTo([t] { return t->localRotation(); }, [t](glm::quat q) { t->SetLocalRotation(q); }, to, d), t);
}
Tween DOScale(Transform* t, const glm::vec3& to, float d) {
    if (!t) return Dead();
    return Linked(DOTo([t] { return t->localScale(); }, [t](glm::vec3 v) { t->SetLocalScale(v); }, to, d), t);
}
Tween DOScale(Transform* t, float uniform, float d) { return DOScale(t, glm::vec3(uniform), d); }
Tween DOScaleX(Transform* t, float to, float d) { return ScaleAxis<0>(t, to, d); }
Tween DOScaleY(Transform* t, float to, float d) { return ScaleAxis<1>(t, to, d); }
Tween DOScaleZ(Transform* t, float to, float d) { return ScaleAxis<2>(t, to, d); }
Tween DOPunchPosition(Transform* t, const glm::vec3& p, float d, int v, float e) { return Offset(t, 0, p, d, v, e, false); }
Tween DOPunchScale(Transform* t, const glm::vec3& p, float d, int v, float e) { return Offset(t, 1, p, d, v, e, false); }
Tween DOPunchRotation(Transform* t, const glm::vec3& p, float d, int v, float e) { return Offset(t, 2, p, d, v, e, false); }
// Shakes pass an elasticity of 1, which the shake branch of the offset curve does not read.
Tween DOShakePosition(Transform* t, float d, const glm::vec3& s, int v) { return Offset(t, 0, s, d, v, 1.f, true); }
Tween DOShakeScale(Transform* t, float d, const glm::vec3& s, int v) { return Offset(t, 1, s, d, v, 1.f, true); }
Tween DOShakeRotation(Transform* t, float d, const glm::vec3& s, int v) { return Offset(t, 2, s, d, v, 1.f, true); }

int KillTweensOf(const Object* owner, bool complete) {
    if (!owner || !Runtime::Exists()) return 0;
    // Looked up without Instance(), so asking to kill tweens does not create the system.
    Tweens* sys = Runtime::Get().GetSystem<Tweens>();
    return sys ? sys->KillLinked(owner, complete) : 0;
}

// ---------------------------------------------------------------------------------------------
// The system.

Tweens* Tweens::Instance() {
    if (!Runtime::Exists()) return nullptr;
    Runtime& rt = Runtime::Get();
    if (auto* s = rt.GetSystem<Tweens>()) return s;
    return rt.AddSystem<Tweens>();
}

// The list shares ownership, so a tween plays on after the caller drops its handle.
void Tweens::Add(std::shared_ptr<detail::TweenCore> c) { tweens_.push_back(std::move(c)); }

void Tweens::AfterUpdate(float scaledDt, float unscaledDt) {
    // Callbacks create, kill and nest tweens while we walk, but nothing leaves the list before
    // the walk ends: the tweens there when it began are stepped by index (the list may grow and
    // move, each core stays alive in it). Tweens created during this walk first move next frame.
    const size_t count = tweens_.size();
    for (size_t i = 0; i < count; ++i) {
        TweenCore* c = tweens_[i].get();
        // Realtime tweens take the unscaled step, so they keep moving when scaled time stands
        // still.
        c->Update(c->realtime ? unscaledDt : scaledDt);
    }
    // Nested tweens leave as well; their sequence's items keep them alive.
    std::erase_if(tweens_, [](const std::shared_ptr<TweenCore>& c) { return !c->active || c->nested; });
}

// Paused tweens count, and so do finished ones kept by autoKill = false.
int Tweens::ActiveCount() const {
    int n = 0;
    for (auto& c : tweens_)
        if (c->active && !c->nested) ++n;
    return n;
}

int Tweens::KillAll(bool complete) {
    // Walks a copy, because OnComplete and OnKill may add tweens and move the list. Tweens added
    // meanwhile are not killed, and one that an earlier callback killed is skipped and not
    // counted.
    std::vector<std::shared_ptr<TweenCore>> now = tweens_;
    int n = 0;
    for (auto& c : now)
        if (c->active && !c->nested) {
            detail::TweenKill(c.get(), complete);
            ++n;
        }
    return n;
}

int Tweens::KillLinked(const Object* owner, bool complete) {
    Handle h = owner->handle();
    // Transform shortcuts link to the GameObject: a Transform stands for its object here.
    if (auto* tf = dynamic_cast<const Transform*>(owner); tf && tf->gameObject()) h = tf->gameObject()->handle();
    // Copied for the same reason as in KillAll. Children of a sequence are passed over, so only
    // the link of the sequence itself decides whether it is killed.
    std::vector<std::shared_ptr<TweenCore>> now = tweens_;
    int n = 0;
    for (auto& c : now)
        if (c->active && !c->nested && c->linked && c->link == h) {
            detail::TweenKill(c.get(), complete);
            ++n;
        }
    return n;
}

}  // namespace engine
