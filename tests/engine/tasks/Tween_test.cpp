// Tweens: eases, loops, sequences, callbacks that change their own tween, owners and time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/tasks/Tween.h"

using namespace engine;

namespace {

// Smallest possible component with a tweenable float. It lets a test link a tween to a component
// rather than to its GameObject, and write to memory that goes away with that object.
class Host : public Component {
    RS_COMPONENT(Host)
public:
    float value = 0;
};

// Frames of 1/8 s: exact in binary, so positions are checked without rounding slop.
constexpr float kStep = 0.125f;

class TweenTest : public ::testing::Test {
protected:
    // Plays whole frames until the given time is covered, so Run(0.5f) is four frames of 1/8 s.
    // The 1e-6 slack stops rounding in the sum of a dt that is not exact in binary from adding one
    // frame too many.
    void Run(float seconds, float dt = kStep) {
        for (float t = 0; t < seconds - 1e-6f; t += dt) rt.Frame(dt);
    }
    // Drives the fixture's x through lambdas that capture this, so every tween made here shares
    // that one value. Linear is set explicitly because the default ease is OutQuad, and the tests
    // need x to be proportional to elapsed time.
    Tween FloatTween(float end, float duration) {
        return DOTo([this] { return x; }, [this](float v) { x = v; }, end, duration).SetEase(Ease::Linear);
    }
    // GoogleTest builds a new fixture for each test, so each starts with its own runtime and with
    // x at 0.
    Runtime rt;
    float x = 0;
};

}  // namespace

TEST(Ease, EveryEaseLandsExactlyOnItsEnds) {
    // Walks the enum up to Count, so an ease added before Count is covered here without touching
    // the test. It then also needs a name that ParseEase maps back to it.
    for (int i = 0; i < static_cast<int>(Ease::Count); ++i) {
        auto e = static_cast<Ease>(i);
        SCOPED_TRACE(EaseName(e));
        EXPECT_EQ(EaseValue(e, 0.f), 0.f);
        EXPECT_EQ(EaseValue(e, 1.f), 1.f);
        EXPECT_EQ(EaseValue(e, -0.5f), 0.f);  // clamped
        EXPECT_EQ(EaseValue(e, 1.5f), 1.f);
        // Continuous near the ends: no jump bigger than an overshoot ease makes.
        EXPECT_NEAR(EaseValue(e, 1e-6f), 0.f, 0.01f);
        EXPECT_NEAR(EaseValue(e, 1.f - 1e-6f), 1.f, 0.01f);
        Ease parsed = Ease::Linear;
        ASSERT_TRUE(ParseEase(EaseName(e), parsed));
        EXPECT_EQ(parsed, e);
    }
    // Starts at a value other than the default, so a failed parse that overwrote its output with a
    // fallback would show up.
    Ease untouched = Ease::OutBack;
    EXPECT_FALSE(ParseEase("OutWobble", untouched));
    EXPECT_EQ(untouched, Ease::OutBack);
}

TEST(Ease, KnownMidpoints) {
    struct Case {
        Ease e;
        float t, expected;
    } cases[] = {
        {Ease::Linear, 0.3f, 0.3f},     {Ease::InQuad, 0.5f, 0.25f},     {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InCubic, 0.5f, 0.125f},  {Ease::OutCubic, 0.5f, 0.875f},  {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::InQuint, 0.5f, 0.03125f}, {Ease::InSine, 0.5f, 0.29289f}, {Ease::OutSine, 0.5f, 0.70711f},
        {Ease::InExpo, 0.5f, 0.03125f}, {Ease::OutExpo, 0.5f, 0.96875f}, {Ease::InCirc, 0.5f, 0.13397f},
        {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::Unset, 0.5f, 0.75f},  // the default is OutQuad
    };
    // The Out values mirror the In values at the middle: OutExpo is 1 - 0.03125 = 0.96875 and
    // InBounce is 1 - 0.765625 = 0.234375. The tolerance covers the entries rounded to five
    // digits.
    for (const auto& c : cases) {
        SCOPED_TRACE(EaseName(c.e));
        EXPECT_NEAR(EaseValue(c.e, c.t), c.expected, 1e-4f);
    }
    // Every in-out ease is symmetric about its middle.
    for (Ease e : {Ease::InOutSine, Ease::InOutQuad, Ease::InOutCubic, Ease::InOutQuart, Ease::InOutQuint,
                   Ease::InOutExpo, Ease::InOutCirc, Ease::InOutBack, Ease::InOutElastic, Ease::InOutBounce}) {
        SCOPED_TRACE(EaseName(e));
        EXPECT_NEAR(EaseValue(e, 0.5f), 0.5f, 1e-4f);
        // InOutQuad, for example, gives 0.08 at 0.2 and 0.92 at 0.8, which add up to 1.
        EXPECT_NEAR(EaseValue(e, 0.2f) + EaseValue(e, 0.8f), 1.f, 1e-4f);
    }
}

TEST(Ease, BackOvershootsByTenPercent) {
    float peak = -1, peakT = 0, dip = 1, dipT = 0;
    // Samples both curves in steps of 0.001 and keeps their extremes. InBack is OutBack turned
    // about the centre, so a peak of 1.10 at 0.58 pairs with a dip of -0.10 at 1 - 0.58 = 0.42.
    for (int i = 0; i <= 1000; ++i) {
        float t = i / 1000.f;
        if (float v = EaseValue(Ease::OutBack, t); v > peak) peak = v, peakT = t;
        if (float v = EaseValue(Ease::InBack, t); v < dip) dip = v, dipT = t;
    }
    EXPECT_NEAR(peak, 1.10f, 0.005f);
    EXPECT_NEAR(peakT, 0.58f, 0.01f);
    EXPECT_NEAR(dip, -0.10f, 0.005f);
    EXPECT_NEAR(dipT, 0.42f, 0.01f);
}

TEST_F(TweenTest, PlaysToItsEndAndReadsStartWhenItFirstPlays) {
    x = 5;
    auto t = FloatTween(10.f, 1.f).SetDelay(0.25f).Pause();
    x = 2;  // changed after building: the start value is read when it plays
    // The delay does not run down during the pause: after Play() the full 0.25 s still has to pass
    // before x moves.
    Run(0.5f);
    EXPECT_EQ(x, 2.f);
    t.Play();
    Run(0.25f);  // the delay
    EXPECT_EQ(x, 2.f);
    // Half way from 2 to 10 is 2 + 8 * 0.5 = 6. Had the start been taken as 5 when the tween was
    // built, x would be 7.5 here.
    Run(0.5f);
    EXPECT_FLOAT_EQ(x, 6.f);
    Run(0.5f);
    EXPECT_EQ(x, 10.f);
    EXPECT_FALSE(t.IsActive());  // auto-killed on completion
}

TEST_F(TweenTest, LoopKinds) {
    struct Case {
        LoopType type;
        int loops;
        // A Restart loop's boundary belongs to the next loop, so x reads 0 at 1 s, and only the
        // last loop keeps its end value. Incremental adds the whole range per loop, ending at 3.
        // The repeated last value checks that x stays put after completion.
        std::vector<float> expected;  // x after each 0.5 s, from 0 to 1 over 1 s
    } cases[] = {
        {LoopType::Restart, 2, {0.5f, 0.f, 0.5f, 1.f, 1.f}},  // at 1 s the second loop begins
        {LoopType::Yoyo, 2, {0.5f, 1.f, 0.5f, 0.f, 0.f}},
        {LoopType::Yoyo, 3, {0.5f, 1.f, 0.5f, 0.f, 0.5f, 1.f, 1.f}},
        {LoopType::Incremental, 3, {0.5f, 1.f, 1.5f, 2.f, 2.5f, 3.f, 3.f}},
    };
    for (const auto& c : cases) {
        // Packs the case into one number for failure messages: the last digit is the loop count
        // and the digits before it are the enum value.
        SCOPED_TRACE(static_cast<int>(c.type) * 10 + c.loops);
        // Each case must reset x, because the new tween takes its start value from wherever the
        // previous case left it.
        x = 0;
        int steps = 0;
        // Fires at the end of each loop, the last one included, so the count equals the number of
        // loops.
        auto t = FloatTween(1.f, 1.f).SetLoops(c.loops, c.type).OnStepComplete([&] { ++steps; });
        for (size_t i = 0; i < c.expected.size(); ++i) {
            Run(0.5f);
            EXPECT_FLOAT_EQ(x, c.expected[i]) << "after " << (i + 1) * 0.5f << " s";
        }
        EXPECT_EQ(steps, c.loops);
        EXPECT_FALSE(t.IsActive());
    }
}

TEST_F(TweenTest, EndlessLoopsNeverComplete) {
    bool completed = false;
    auto t = FloatTween(1.f, 0.5f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { completed = true; });
    // 10.25 s is 20.5 loops of 0.5 s, so the tween is half way through its 21st loop and x is 0.5.
    Run(10.25f);
    EXPECT_TRUE(t.IsPlaying());
    EXPECT_FLOAT_EQ(x, 0.5f);
    t.Complete();  // endless: left alone
    EXPECT_FALSE(completed);
    EXPECT_TRUE(t.IsActive());
}

TEST_F(TweenTest, SequenceTimelineWithJoinInsertIntervalAndCallbacks) {
    std::vector<std::string> log;
    float a = 0, b = 0, c = 0;
    // The name is captured by value because the callbacks run long after mk has returned. The
    // value pointers and the log are locals of the test and outlive the playback.
    auto mk = [&](float* v, float end, float dur, std::string name) {
        return DOTo([v] { return *v; }, [v](float n) { *v = n; }, end, dur)
            .SetEase(Ease::Linear)
            .OnStart([&log, name] { log.push_back(name + ".start"); })
            .OnComplete([&log, name] { log.push_back(name + ".done"); });
    };
    Sequence s = NewSequence();
    s.Append(mk(&a, 1.f, 1.f, "a"))                       // [0.5, 1.5] after the prepend
        .Join(mk(&b, 1.f, 0.5f, "b"))                     // [0.5, 1.0]
        .AppendInterval(0.5f)                             // to 2.0
        .AppendCallback([&] { log.push_back("cb"); })     // at 2.0
        .Insert(0.25f, mk(&c, 1.f, 0.25f, "c"))           // [0.75, 1.0] after the prepend
        .InsertCallback(0.f, [&] { log.push_back("half"); })  // at 0.5 after the prepend
        .PrependInterval(0.5f)
        .OnComplete([&] { log.push_back("seq.done"); });
    // The append gives 1 s, the interval 0.5 s and the prepend 0.5 s. The joined and inserted
    // tweens end before a does, so they add nothing.
    EXPECT_FLOAT_EQ(s.Duration(), 2.f);

    Run(0.5f);
    EXPECT_EQ(a, 0.f);
    // At 0.75 s, a has played 0.25 of its 1 s and b 0.25 of its 0.5 s, while c is only just
    // starting and still reads 0.
    Run(0.25f);  // 0.75
    EXPECT_FLOAT_EQ(a, 0.25f);
    EXPECT_FLOAT_EQ(b, 0.5f);
    EXPECT_EQ(c, 0.f);
    Run(0.25f);  // 1.0
    EXPECT_FLOAT_EQ(b, 1.f);
    EXPECT_FLOAT_EQ(c, 1.f);
    // Runs from 1.0 s to 2.5 s, past the end at 2.0 s, so the log also shows that a's completion,
    // the callback and the sequence's own completion come in that order.
    Run(1.5f);
    EXPECT_EQ(a, 1.f);
    // Same start time: in the order they were added.
    const std::vector<std::string> expected = {"a.start", "b.start", "half", "c.start", "b.done",
                                               "c.done",  "a.done",  "cb",   "seq.done"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, LaterTweensOnTheSameValueStartWhereEarlierOnesEnded) {
    // Grow to 1.2, then back to 1: one 0.5 s step crosses the hand-over.
    auto go = GameObject::Create("label");
    Sequence s = NewSequence();
    s.Append(DOScale(go->transform(), 1.2f, 0.1f)).Append(DOScale(go->transform(), 1.f, 0.3f).SetEase(Ease::Linear));
    // The growth uses 0.1 s of this frame and the remaining 0.15 s is half of the second tween:
    // 1.2 - 0.2 * 0.5 = 1.1. This only works if the second tween reads its start after the first
    // has written 1.2. With a start of 1 it would never move.
    rt.Frame(0.25f);
    EXPECT_NEAR(go->transform()->localScale().x, 1.1f, 1e-5f);
    rt.Frame(0.25f);
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 1.f);
}

TEST_F(TweenTest, YoyoSequenceWithEaseReturnsToItsStart) {
    // A pulse: grow to 1.3 and back, the sequence eased, restarted by its own completion.
    auto go = GameObject::Create("button");
    int pulses = 0;
    Sequence s = NewSequence();
    s.Append(DOScale(go->transform(), 1.3f, 0.5f))
        .SetEase(Ease::OutQuad)
        .SetDelay(0.25f)
        .SetLoops(2, LoopType::Yoyo)
        .SetAutoKill(false);
    // Captures the handle by reference, so s must stay in scope for as long as the sequence can
    // complete.
    s.OnComplete([&pulses, &s] {
        ++pulses;
        s.Restart();
    });
    Run(0.75f);  // delay + one grow
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 1.3f);
    Run(0.5f);
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 1.f);
    EXPECT_EQ(pulses, 1);
    Run(0.25f);  // the delay again
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 1.f);
    Run(0.25f);
    // A purely linear pulse would be at 1.15 here, so the bound of 1.2 also proves that easing
    // still applies after the restart.
    EXPECT_GT(go->transform()->localScale().x, 1.2f);  // out-quad: 75 % of the way at half time
    EXPECT_TRUE(s.IsPlaying());
}

TEST_F(TweenTest, KilledWithItsOwnerEvenWhilePaused) {
    auto go = GameObject::Create("popup");
    auto* host = go->AddComponent<Host>();
    int kills = 0;
    Sequence s = NewSequence();
    s.Append(DOLocalMoveY(go->transform(), 7.f, 0.2f)).SetAutoKill(false).Pause().OnKill([&] { ++kills; });
    // Both lambdas dereference the raw host pointer, so the tween must be gone before the
    // component is freed. The link is what ensures this.
    auto getter = DOTo([host] { return host->value; }, [host](float v) { host->value = v; }, 1.f, 1.f)
                      .SetLink(host)
                      .OnKill([&] { ++kills; });
    auto plain = FloatTween(1.f, 5.f);
    // Linking works after building and on a paused sequence. Since auto-kill is off too, the link
    // is the only thing that can end s here.
    s.SetLink(go);
    rt.Frame(kStep);
    Destroy(go);
    rt.Frame(kStep);  // the object is freed at the end of this frame
    rt.Frame(kStep);
    EXPECT_FALSE(s.IsActive());
    EXPECT_FALSE(getter.IsActive());
    EXPECT_EQ(kills, 2);
    EXPECT_TRUE(plain.IsActive());
    s.Restart();  // harmless on a killed handle
    getter.Complete();
    rt.Frame(kStep);
    // Only the unlinked tween is left, so neither Restart() nor Complete() brought a killed tween
    // back.
    EXPECT_EQ(Tweens::Instance()->ActiveCount(), 1);
}

TEST_F(TweenTest, KillTweensOfATransformOrAnOwner) {
    auto go = GameObject::Create("slot");
    auto* host = go->AddComponent<Host>();
    auto move = DOLocalMoveX(go->transform(), 5.f, 1.f);
    // The explicit link replaces the one to the object, so the call for the transform below finds
    // one tween and not two, although both change the same transform.
    auto scale = DOScale(go->transform(), 2.f, 1.f).SetLink(host);
    auto other = FloatTween(1.f, 1.f);
    // Passing true finishes the tween before killing it: the position is 5 although no frame has
    // run.
    EXPECT_EQ(KillTweensOf(go->transform(), true), 1);  // the move, linked to the object
    EXPECT_EQ(go->transform()->localPosition().x, 5.f);
    EXPECT_TRUE(scale.IsActive());
    EXPECT_EQ(KillTweensOf(host), 1);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(scale.IsActive());
    EXPECT_TRUE(other.IsActive());
}

TEST_F(TweenTest, CallbacksMayKillRestartOrReplaceTheirOwnTween) {
    int updates = 0, kills = 0;
    Tween t = FloatTween(1.f, 1.f);
    t.OnUpdate([&] {
        if (++updates == 3) t.Kill();
    });
    t.OnKill([&] { ++kills; });
    Run(1.f);
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(kills, 1);
    // The third update comes after the third frame's value was written, so x stops at 0.375, and
    // the five frames left in the run change nothing.
    EXPECT_FLOAT_EQ(x, 3 * kStep);

    // Restarted by its own completion while auto-kill is on: it keeps playing.
    int completions = 0;
    Tween r = FloatTween(2.f, 0.25f);
    r.OnComplete([&] {
        // Each play lasts two frames, so three plays fit in the run. The third completion does not
        // restart, and auto-kill then removes the tween.
        if (++completions < 3) r.Restart();
    });
    Run(1.f);
    EXPECT_EQ(completions, 3);
    EXPECT_FALSE(r.IsActive());

    // A completion that replaces itself with one that kills the tween.
    int first = 0;
    Tween q = FloatTween(1.f, 0.25f).SetAutoKill(false);
    q.OnComplete([&] {
        ++first;
        // Replaces the callback while it is still running, and the next line still uses its
        // captured q. The running callable therefore has to survive its own replacement.
        q.OnComplete([&] { q.Kill(); });
        q.Restart();
    });
    Run(1.f);
    EXPECT_EQ(first, 1);
    EXPECT_FALSE(q.IsActive());

    // A sequence callback that kills the sequence stops everything after it.
    float after = 0;
    Sequence s = NewSequence();
    // The callback and the appended tween share time 0, so the kill must take effect within the
    // same pass over the timeline, before the tween writes its first value.
    s.AppendCallback([&] { s.Kill(); }).Append(DOTo([&] { return after; }, [&](float v) { after = v; }, 1.f, 0.5f));
    Run(1.f);
    EXPECT_EQ(after, 0.f);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, PausedRestartRewindComplete) {
    std::vector<std::string> log;
    x = 1;
    auto t = FloatTween(3.f, 1.f)
                 .SetDelay(0.5f)
                 .SetAutoKill(false)
                 .OnStart([&] { log.push_back("start"); })
                 .OnComplete([&] { log.push_back("done"); })
                 .Pause();
    Run(1.f);
    EXPECT_EQ(x, 1.f);
    EXPECT_FALSE(t.IsPlaying());
    t.Restart();
    Run(1.f);  // delay, then half way
    EXPECT_FLOAT_EQ(x, 2.f);
    t.Complete();
    EXPECT_EQ(x, 3.f);
    EXPECT_TRUE(t.IsActive());  // auto-kill off
    EXPECT_TRUE(t.IsComplete());
    t.Rewind();
    EXPECT_EQ(x, 1.f);  // back to the start value it read
    EXPECT_FALSE(t.IsPlaying());
    t.Restart(false);  // without the delay
    Run(0.25f);
    EXPECT_FLOAT_EQ(x, 1.5f);
    // Goto counts from the start of the movement, without the delay: 1 + 2 * 0.75 = 2.5. It also
    // leaves the tween paused.
    t.Goto(0.75f);
    EXPECT_FLOAT_EQ(x, 2.5f);
    EXPECT_FALSE(t.IsPlaying());
    // Complete() fires the completion callback, while Rewind() and Goto() add no entries. Playing
    // again after the rewind fires the start callback a second time.
    const std::vector<std::string> expected = {"start", "done", "start"};
    EXPECT_EQ(log, expected);
    // Passing true jumps to the end value first, even though Goto left the tween paused.
    t.Kill(true);
    EXPECT_EQ(x, 3.f);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, SequenceRestartReplaysFromTheStart) {
    auto go = GameObject::Create("tip");
    int atStart = 0;
    Sequence s = NewSequence();
    // The callback moves the object at time 0, before the move begins at 0.125 s, so the move has
    // to read -1500 as its start. At 0.25 s it is half way, at -750.
    s.InsertCallback(0.f, [&] {
         ++atStart;
         go->transform()->SetLocalPosition({-1500.f, 0, 0});
     })
        .Insert(0.125f, DOLocalMoveX(go->transform(), 0.f, 0.25f).SetEase(Ease::Linear))
        .SetAutoKill(false)
        .Pause();
    Run(1.f);
    EXPECT_EQ(atStart, 0);
    s.Restart();
    Run(0.25f);
    EXPECT_EQ(atStart, 1);
    EXPECT_FLOAT_EQ(go->transform()->localPosition().x, -750.f);
    Run(0.5f);
    EXPECT_EQ(go->transform()->localPosition().x, 0.f);
    s.Restart();
    // One frame brings the sequence to 0.125 s, exactly where the move begins. The callback has
    // run again and the move is still at its start.
    rt.Frame(kStep);
    EXPECT_EQ(atStart, 2);
    EXPECT_EQ(go->transform()->localPosition().x, -1500.f);
}

TEST_F(TweenTest, RealtimeTweensIgnoreTheTimeScale) {
    Time::setTimeScale(0.f);
    float y = 0;
    auto scaled = FloatTween(1.f, 1.f);
    // SetUpdate(true) puts the tween on unscaled time, as the last argument of DelayedCall does
    // for a call.
    auto real = DOTo([&] { return y; }, [&](float v) { y = v; }, 1.f, 1.f).SetEase(Ease::Linear).SetUpdate(true);
    int gameCalls = 0, realCalls = 0;
    DelayedCall(0.5f, [&] { ++gameCalls; });
    DelayedCall(0.5f, [&] { ++realCalls; }, true);
    Run(0.5f);
    EXPECT_EQ(x, 0.f);
    EXPECT_FLOAT_EQ(y, 0.5f);
    EXPECT_EQ(gameCalls, 0);
    EXPECT_EQ(realCalls, 1);
    Time::setTimeScale(0.5f);
    // One real second at scale 0.5 is 0.5 s of game time: x gets half way and the scaled call
    // comes due. The realtime tween has had 1.5 s and is finished.
    Run(1.f);
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_EQ(gameCalls, 1);
    EXPECT_EQ(realCalls, 1);
    EXPECT_TRUE(scaled.IsActive());
    EXPECT_FALSE(real.IsActive());
}

TEST_F(TweenTest, EulerRotationTurnsTheShortWay) {
    auto go = GameObject::Create("card");
    go->transform()->SetLocalEulerAngles({0, 0, -12.f});
    DOLocalRotate(go->transform(), {0, 0, 12.f}, 1.f).SetEase(Ease::Linear);
    Run(0.5f);
    // A half turn would give w = 0, which is where interpolating from 348 to 12 degrees would
    // lead. The absolute value is taken because q and -q are the same rotation.
    EXPECT_NEAR(std::abs(go->transform()->localRotation().w), 1.f, 1e-5f);  // through 0, not 180
    Run(0.5f);
    EXPECT_NEAR(go->transform()->localEulerAngles().z, 12.f, 1e-3f);
}

TEST_F(TweenTest, PunchAndShakeEndWhereTheyBegan) {
    auto go = GameObject::Create("coin");
    go->transform()->SetLocalPosition({1, 2, 3});
    auto p = DOPunchScale(go->transform(), glm::vec3(0.3f), 0.5f);
    auto s = DOShakePosition(go->transform(), 0.5f, glm::vec3(1.f));
    Run(0.25f);
    EXPECT_NE(go->transform()->localPosition(), glm::vec3(1, 2, 3));
    Run(0.5f);
    // Compared exactly, not within a tolerance: the last step has to put back the stored start
    // value, with no leftover from the offsets.
    EXPECT_EQ(go->transform()->localPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(go->transform()->localScale(), glm::vec3(1.f));
}

TEST_F(TweenTest, MisuseIsRefusedWithAWarning) {
    auto inner = FloatTween(1.f, 1.f);
    Sequence a = NewSequence(), b = NewSequence();
    a.Append(inner);
    b.Append(inner);  // already in a: ignored
    EXPECT_FLOAT_EQ(b.Duration(), 0.f);
    // If the pause took effect, x would still be 0 after the run. Only the sequence controls a
    // tween it contains.
    inner.Pause();    // driven by a: ignored
    Run(0.5f);
    EXPECT_FLOAT_EQ(x, 0.5f);
    a.Append(FloatTween(1.f, 1.f));  // a has started: ignored
    EXPECT_FLOAT_EQ(a.Duration(), 1.f);
    // A default handle refers to no tween, yet its setters still return something that can be
    // chained.
    Tween empty;
    empty.SetEase(Ease::InBack).Restart();
    EXPECT_FALSE(empty.IsActive());
}
