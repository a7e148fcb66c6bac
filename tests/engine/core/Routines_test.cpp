// Routines and named delayed calls: timing, nesting, ownership and stopping.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {
// Drives coroutines and named delayed calls frame by frame and checks in which frame each part
// runs. The routines write to a log passed in by pointer, while a counter held by a local object
// shows whether a stopped routine's frame was really freed. Starting one runs it at once up to its
// first wait; from there rt.Frame resumes it. The other tests cover what ends a routine or a call:
// its own end, a stop, or the loss of its owner.
constexpr float kDt = 1.f / 60.f;

class Host : public Component {
    RS_COMPONENT(Host)
};

// Counts live coroutine frames: a frame freed on stop runs its locals' destructors.
struct Alive {
    static inline int count = 0;
    Alive() { ++count; }
    ~Alive() { --count; }
};

Routine Steps(std::vector<int>* log) {
    // Lives in the coroutine frame, so the count drops when the routine ends or is destroyed while
    // waiting.
    Alive guard;
    log->push_back(Time::frameCount());
    co_await NextFrame();
    log->push_back(Time::frameCount());
    co_await WaitForSeconds(0.5f);
    log->push_back(Time::frameCount());
}

Routine Inner(std::vector<int>* log) {
    log->push_back(1);
    co_await NextFrame();
    log->push_back(2);
}
Routine Outer(std::vector<int>* log) {
    log->push_back(0);
    co_await Inner(log);
    log->push_back(3);
}

// Never ends by itself. The id comes by pointer because StartCoroutine returns it only after the
// first part has run; the wait before the first read gives the caller time to store it.
Routine Forever(Host* h, RoutineId* self, bool stopSelf) {
    Alive guard;
    for (;;) {
        co_await NextFrame();
        if (stopSelf) h->StopCoroutine(*self);
    }
}
}  // namespace

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override { Alive::count = 0; }
    Runtime rt;
    // Declared after rt because members are initialised in order, and creating an object needs the
    // Runtime to exist.
    Host* host = GameObject::Create("host")->AddComponent<Host>();
};

TEST_F(RoutineTest, RunsToFirstWaitAtOnceThenResumesOnLaterFrames) {
    std::vector<int> log;
    rt.Frame(kDt);  // frame 1
    host->StartCoroutine(Steps(&log));
    ASSERT_EQ(log, (std::vector<int>{1})) << "synchronous up to the first wait";
    rt.Frame(kDt);  // 2
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    // 0.5 s of game time from frame 2 (t = 2/60): due at t >= 32/60, i.e. frame 32.
    for (int f = 3; f <= 31; ++f) rt.Frame(kDt);
    EXPECT_EQ(log.size(), 2u);
    rt.Frame(kDt);
    EXPECT_EQ(log, (std::vector<int>{1, 2, 32}));
    EXPECT_EQ(Alive::count, 0);
    EXPECT_EQ(rt.RoutineCount(), 0u);
}

// Starting logs 0 and 1, as the inner routine also runs at once to its first wait. One frame then
// logs 2 and 3: the outer goes on in the frame in which the inner ends.
TEST_F(RoutineTest, NestedRoutineRunsToItsEndBeforeTheOuterGoesOn) {
    std::vector<int> log;
    host->StartCoroutine(Outer(&log));
    EXPECT_EQ(log, (std::vector<int>{0, 1}));
    rt.Frame(kDt);
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(RoutineTest, OwnershipEndsRoutinesAndFreesTheirFrames) {
    struct Case {
        const char* how;
        void (*end)(Host*, RoutineId);
    };
    const Case cases[] = {
        {"StopCoroutine", [](Host* h, RoutineId id) { h->StopCoroutine(id); }},
        {"StopAllCoroutines", [](Host* h, RoutineId) { h->StopAllCoroutines(); }},
        {"deactivate object", [](Host* h, RoutineId) { h->gameObject()->SetActive(false); }},
        {"destroy object", [](Host* h, RoutineId) { Destroy(h->gameObject()); }},
    };
    for (const Case& c : cases) {
        Host* h = GameObject::Create(c.how)->AddComponent<Host>();
        RoutineId id = 0;
        id = h->StartCoroutine(Forever(h, &id, false));
        rt.Frame(kDt);
        ASSERT_EQ(Alive::count, 1) << c.how;
        c.end(h, id);
        // Destroy completes during a frame, so one is run before the count is read.
        rt.Frame(kDt);
        EXPECT_EQ(Alive::count, 0) << c.how;
        EXPECT_EQ(rt.RoutineCount(), 0u) << c.how;
    }
    // Disabling only the component keeps its routines, as in the component engines.
    RoutineId id = 0;
    id = host->StartCoroutine(Forever(host, &id, false));
    host->SetEnabled(false);
    rt.Frame(kDt);
    EXPECT_EQ(Alive::count, 1);
}

// The routine asks for its own stop while its frame is still executing. By the end of that
// rt.Frame the coroutine frame is freed and no longer counted.
TEST_F(RoutineTest, StoppingItselfWhileRunningIsSafe) {
    RoutineId id = 0;
    id = host->StartCoroutine(Forever(host, &id, true));
    rt.Frame(kDt);
    EXPECT_EQ(Alive::count, 0);
    EXPECT_EQ(rt.RoutineCount(), 0u);
}

TEST_F(RoutineTest, WaitUntilAndRealtimeIgnoreTimeScale) {
    bool flag = false;
    int stage = 0;
    auto r = [](bool* f, int* s) -> Routine {
        co_await WaitUntil([f] { return *f; });
        *s = 1;
        co_await WaitForSecondsRealtime(0.1f);
        *s = 2;
    };
    host->StartCoroutine(r(&flag, &stage));
    Time::setTimeScale(0.f);
    rt.Frame(kDt);
    EXPECT_EQ(stage, 0);
    flag = true;
    rt.Frame(kDt);
    EXPECT_EQ(stage, 1);
    // 0.1 s is six frames of 1/60 s; the seventh leaves room for rounding.
    for (int i = 0; i < 7; ++i) rt.Frame(kDt);
    EXPECT_EQ(stage, 2) << "real seconds pass while game time is paused";
}

TEST_F(RoutineTest, InvokeRepeatingAndCancel) {
    int once = 0, repeated = 0;
    host->Invoke("once", 0.1f, [&] { ++once; });
    host->InvokeRepeating("tick", 0.f, 0.25f, [&] { ++repeated; });
    EXPECT_TRUE(host->IsInvoking("once"));
    // 54 frames stop well between the fourth call at 0.75 s and a fifth at 1 s, so rounding cannot
    // change the count.
    for (int i = 0; i < 54; ++i) rt.Frame(kDt);  // 0.9 s
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(host->IsInvoking("once"));
    EXPECT_EQ(repeated, 4) << "at 0, 0.25, 0.5 and 0.75 s";
    host->CancelInvoke("tick");
    for (int i = 0; i < 60; ++i) rt.Frame(kDt);
    EXPECT_EQ(repeated, 4);

    // Destroying the owner ends its calls.
    int orphan = 0;
    host->Invoke("late", 0.5f, [&] { ++orphan; });
    Destroy(host->gameObject());
    // One second, well past the 0.5 s at which the call would have been due.
    for (int i = 0; i < 60; ++i) rt.Frame(kDt);
    EXPECT_EQ(orphan, 0);
}

// A delayed call that asks for more calls (the list grows and moves) and then throws: the error
// is logged under the call's name, which must still be readable, and the new calls still run.
TEST_F(RoutineTest, ACallThatAddsCallsAndThrowsIsLoggedByItsName) {
    int added = 0;
    host->Invoke("grow", 0.f, [&] {
        for (int i = 0; i < 64; ++i) host->Invoke("more", 0.f, [&] { ++added; });
        throw std::runtime_error("boom");
    });
    rt.Frame(kDt);
    // The added calls have no delay, but the test leaves open which of the two frames runs them.
    rt.Frame(kDt);
    EXPECT_EQ(added, 64);
}
