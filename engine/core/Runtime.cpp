/*
 * Runs the game loop and owns the scenes, systems, coroutines and delayed calls. A Frame advances
 * time, starts new components, runs fixed steps, updates, routines, delayed calls and late
 * updates, renders, then frees queued objects and carries out scene loads. Callbacks may change
 * the lists while they are walked, so the code works from snapshots of handles, nulls list entries
 * instead of erasing them, and compacts afterwards. Destruction goes in stages: mark, run
 * callbacks, unlink, then delete at once or through the graveyard over later frames.
 */
#include "engine/core/Runtime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>
#include <unordered_set>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace engine {

const SceneManager::Builder* FindSceneBuilder(const std::string& name);

namespace {
Runtime* g_runtime = nullptr;

// Headless and windowed frames above this are clamped so a stall does not run a burst of
// physics steps (seconds).
constexpr double kMaxFrameDelta = 1.0 / 3.0;
// Fixed steps per frame at most; beyond this game time slows down instead of spiralling.
constexpr int kMaxFixedStepsPerFrame = 8;

// These values index lists_, kListHooks and each component's listSlot_, so the three must keep the
// same order.
enum ListIndex { kUpdateList = 0, kLateList = 1, kFixedList = 2 };
constexpr uint32_t kListHooks[3] = {kHookUpdate, kHookLateUpdate, kHookFixedUpdate};

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

Runtime::Runtime() {
    if (g_runtime) {
        std::fprintf(stderr, "engine: a second Runtime was created while one exists\n");
        std::abort();
    }
    g_runtime = this;
    // Time and input live outside the Runtime, so without this a new one would carry on from the
    // clock and input of the previous.
    GetTimeState() = TimeState{};
    Input::Reset();
    templates_ = std::make_unique<Scene>("__templates", false);
    kept_ = std::make_unique<Scene>("DontDestroyOnLoad");
    scenes_.push_back(std::make_unique<Scene>("Untitled"));
    activeScene_ = scenes_.back().get();
}

Runtime::~Runtime() {
    // Components get their OnDisable/OnDestroy (static events unsubscribe there) while every
    // system still exists; then templates go quietly, then the systems.
    for (auto& s : scenes_) DestroyScene(s.get());
    DestroyScene(kept_.get());
    FlushDestroys();
    // The flush may have buried objects for later frames; there are none now, so the whole
    // graveyard is freed at once.
    FreeGraveyard(graveyard_.size());
    for (auto& r : routines_) DestroyChain(r);
    routines_.clear();
    invokes_.clear();
    while (!templates_->roots_.empty()) DeleteObject(templates_->roots_.back());
    scenes_.clear();
    systems_.clear();
    g_runtime = nullptr;
}

Runtime& Runtime::Get() {
    if (!g_runtime) {
        std::fprintf(stderr, "engine: no Runtime exists (create an engine::Runtime first)\n");
        std::abort();
    }
    return *g_runtime;
}

bool Runtime::Exists() { return g_runtime != nullptr; }

// Keeps one system per concrete type: a second one is dropped and the existing one returned. The
// list stays sorted by Order(), and upper_bound places equals after earlier ones, so adding 10 to
// 0, 10, 20 gives 0, 10, new 10, 20.
System* Runtime::AddSystemImpl(std::unique_ptr<System> s) {
    for (auto& existing : systems_)
        if (typeid(*existing) == typeid(*s)) return existing.get();
    System* raw = s.get();
    auto at = std::upper_bound(systems_.begin(), systems_.end(), raw->Order(),
                               [](int order, const std::unique_ptr<System>& o) { return order < o->Order(); });
    systems_.insert(at, std::move(s));
    return raw;
}

// Runs a callback so that an exception is logged and the frame goes on. With profiling on, Timer
// records the cost as the function exits, after a throw as well. Nested guarded calls count
// towards both entries, and c is read again after fn returns, so it must outlive the call.
template <class Fn>
void Runtime::Guard(const Component* c, const char* what, Fn&& fn) {
    const bool timed = callProfiling_;
    const auto t0 = timed ? Clock::now() : Clock::time_point{};
    struct Timer {
        Runtime* rt;
        bool on;
        const Component* c;
        const char* what;
        Clock::time_point t0;
        ~Timer() {
            if (on) rt->AddCallCost(c, what, MsSince(t0));
        }
    } timer{this, timed, c, what, t0};
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Exception(c ? c->TypeName() : "runtime", std::string(what) + ": " + e.what());
    } catch (...) {
        Log::Exception(c ? c->TypeName() : "runtime", std::string(what) + ": unknown exception");
    }
}

void Runtime::AddCallCost(const Component* c, const char* what, double ms) {
    const char* type = c ? c->TypeName() : "runtime";
    // Costs add up per type and callback name over one frame; Frame then swaps the list into
    // lastCallCosts_, which is what lastFrameCalls reads.
    for (CallCost& k : callCosts_)
        if (k.type == type && k.what == what) {
            k.ms += ms;
            ++k.calls;
            return;
        }
    callCosts_.push_back({type, what, ms, 1});
}

std::vector<Runtime::CallCost> Runtime::lastFrameCalls() const {
    std::vector<CallCost> out = lastCallCosts_;
    std::sort(out.begin(), out.end(), [](const CallCost& a, const CallCost& b) { return a.ms > b.ms; });
    return out;
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void Runtime::RefreshComponent(Component* c) {
    // Compares what the component should be with its live_ flag and runs just the callbacks needed
    // to close the gap: Awake once, then OnEnable or OnDisable. Repeating the call with nothing
    // changed runs no callback, so callers need not check first.
    GameObject* go = c->gameObject_;
    if (!go || c->IsTransform()) return;
    Scene* s = go->scene_;
    // Objects of the scene being built stay asleep, so no Awake sees a half-built scene; WakeScene
    // refreshes them once building_ is cleared.
    if (!s || !s->IsLive() || s == building_) return;
    Handle h = c->handle();
    bool active = !c->IsDestroyed() && go->activeInHierarchy();
    if (active && !c->awoken_) {
        // Set before the call, so a refresh started inside Awake does not run Awake again.
        c->awoken_ = true;
        Guard(c, "Awake", [&] { c->Awake(); });
        if (!Object::Resolve(h)) return;  // destroyed itself in Awake
        active = go->activeInHierarchy();
    }
    bool shouldLive = active && c->enabled_ && c->awoken_;
    if (shouldLive && !c->live_) {
        c->live_ = true;
        AddToLists(c);
        // Start is queued once: disabling and enabling again before it has run leaves one entry,
        // and after it has run started_ keeps it from being queued.
        if (!c->started_ && !c->startQueued_) {
            c->startQueued_ = true;
            pendingStart_.push_back(c->handle());
        }
        Guard(c, "OnEnable", [&] { c->OnEnable(); });
    } else if (!shouldLive && c->live_) {
        c->live_ = false;
        RemoveFromLists(c);
        Guard(c, "OnDisable", [&] { c->OnDisable(); });
    }
    // Routines end when their object stops being active (a disabled component keeps them).
    if (!active && Object::ResolveIncludingDestroyed(h)) StopRoutinesOf(c);
}

void Runtime::CollectHierarchy(GameObject* go, std::vector<Handle>& out) {
    // Parents come before children, so RefreshHierarchy runs Awake and OnEnable from the top of
    // the hierarchy down.
    for (auto& c : go->components_) out.push_back(c->handle());
    for (Transform* t : go->transform_->children_) CollectHierarchy(t->gameObject(), out);
}

namespace {
// Snapshots of a hierarchy's handles, kept with their capacity for the next walk: a level start
// walks thousands of copies as they wake and a scene unload its whole tree (callbacks inside a
// walk may start another, which takes the next list).
struct SnapshotLease {
    static std::vector<std::vector<Handle>>& Pool() {
        static thread_local std::vector<std::vector<Handle>> pool;
        return pool;
    }
    std::vector<Handle> list;
    SnapshotLease() {
        if (!Pool().empty()) {
            list = std::move(Pool().back());
            Pool().pop_back();
        }
        list.clear();
    }
    ~SnapshotLease() {
        if (list.capacity() <= 1u << 16) Pool().push_back(std::move(list));
    }
};
}  // namespace

void Runtime::RefreshHierarchy(GameObject* go) {
    // Callbacks may add, remove or re-parent anything: walk a snapshot of handles.
    SnapshotLease lease;
    std::vector<Handle>& snapshot = lease.list;
    CollectHierarchy(go, snapshot);
    for (Handle h : snapshot)
        if (auto* c = static_cast<Component*>(Object::ResolveIncludingDestroyed(h))) RefreshComponent(c);
}

void Runtime::AddToLists(Component* c) {
    uint32_t hooks = c->Hooks();
    for (int i = 0; i < 3; ++i) {
        if (!(hooks & kListHooks[i]) || c->listSlot_[i] >= 0) continue;
        // listSlot_ is the component's index in that list, or negative when it is absent;
        // lists_[i][listSlot_[i]] must lead back to the component.
        c->listSlot_[i] = static_cast<int>(lists_[i].size());
        lists_[i].push_back(c);
    }
}

void Runtime::RemoveFromLists(Component* c) {
    for (int i = 0; i < 3; ++i) {
        if (c->listSlot_[i] < 0) continue;
        // Nulling keeps the other slots and any RunList index valid; erasing would shift the
        // entries behind it and the walk would skip one.
        lists_[i][c->listSlot_[i]] = nullptr;  // compacted at the end of the frame
        c->listSlot_[i] = -1;
        listsDirty_ = true;
    }
}

void Runtime::FlushStarts() {
    // Starts may enable more components; those start in the same flush.
    while (!pendingStart_.empty()) {
        std::vector<Handle> batch;
        batch.swap(pendingStart_);
        for (Handle h : batch) {
            auto* c = static_cast<Component*>(Object::Resolve(h));
            if (!c) continue;
            // Cleared before the live_ test, so a component disabled before its Start can be
            // queued again when it is next enabled.
            c->startQueued_ = false;
            if (c->started_ || !c->live_ || c->IsDestroyed()) continue;
            c->started_ = true;
            Guard(c, "Start", [&] { c->Start(); });
        }
    }
}

void Runtime::RunList(int which) {
    auto& list = lists_[which];
    const size_t n = list.size();  // components enabled during the walk run from next frame
    // Walks by index because a callback that enables components appends to this list and may
    // reallocate it.
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c || !c->started_ || c->IsDestroyed()) continue;
        switch (which) {
            case kUpdateList: Guard(c, "Update", [&] { c->Update(); }); break;
            case kLateList: Guard(c, "LateUpdate", [&] { c->LateUpdate(); }); break;
            default: Guard(c, "FixedUpdate", [&] { c->FixedUpdate(); }); break;
        }
    }
}

void Runtime::Compact() {
    if (!listsDirty_) return;
    for (int i = 0; i < 3; ++i) {
        auto& list = lists_[i];
        size_t w = 0;
        for (size_t r = 0; r < list.size(); ++r) {
            if (!list[r]) continue;
            // Order is kept: [A, null, C] becomes [A, C] and C's slot goes from 2 to 1. This must
            // not run during a RunList walk, whose index would then point at the wrong component.
            list[r]->listSlot_[i] = static_cast<int>(w);
            list[w++] = list[r];
        }
        list.resize(w);
    }
    listsDirty_ = false;
}

// ---------------------------------------------------------------------------------------------
// The frame

void Runtime::Frame(float dtIn) {
    auto t0 = Clock::now();
    TimeState& ts = GetTimeState();
    // A 2 s stall counts as 1/3 s on both the scaled and unscaled clocks, and a negative dt counts
    // as 0.
    double dt = std::clamp(static_cast<double>(dtIn), 0.0, kMaxFrameDelta);
    ts.frameCount++;
    ts.unscaledDeltaTime = static_cast<float>(dt);
    ts.deltaTime = static_cast<float>(dt * ts.timeScale);
    ts.unscaledTime += dt;
    ts.time += ts.deltaTime;

    Input::BeginFrame(ts.frameCount);
    auto tStarts = Clock::now();
    FlushStarts();
    stats_.startMs = MsSince(tStarts);

    // Fixed steps: game time in whole 0.02 s steps. The tiny epsilon keeps 1/60 s frames from
    // drifting a step late through rounding.
    auto tFixed = Clock::now();
    // At time scale 1, with 1/60 s frames and 0.02 s steps, the first frame runs no step and the
    // next five run one each, which uses up the 0.1 s exactly. On the sixth the remainder equals
    // the step itself, which is where the tolerance matters.
    fixedAccumulator_ += ts.deltaTime;
    int steps = 0;
    while (fixedAccumulator_ >= ts.fixedDeltaTime - 1e-7 && steps < kMaxFixedStepsPerFrame) {
        fixedAccumulator_ -= ts.fixedDeltaTime;
        ts.fixedTime += ts.fixedDeltaTime;
        ts.inFixedStep = true;
        RunList(kFixedList);
        for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->FixedStep(ts.fixedDeltaTime);
        ts.inFixedStep = false;
        FlushStarts();
        ++steps;
    }
    // Time still owed at the cap is dropped. A 1/3 s frame holds 16 steps of 0.02 s; 8 run, and
    // the remaining 0.173 s is lost instead of burdening the next frame.
    if (steps == kMaxFixedStepsPerFrame) fixedAccumulator_ = 0;
    stats_.fixedMs = MsSince(tFixed);

    auto tUpdate = Clock::now();
    FlushStarts();
    RunList(kUpdateList);
    // Routines and delayed calls come after the Update pass and before LateUpdate, so LateUpdate
    // sees their results.
    TickRoutines();
    TickInvokes();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->AfterUpdate(ts.deltaTime, ts.unscaledDeltaTime);
    RunList(kLateList);
    stats_.updateMs = MsSince(tUpdate);

    auto tRender = Clock::now();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->Render();
    stats_.renderMs = MsSince(tRender);

    auto tEnd = Clock::now();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->EndOfFrame();
    // Comes after rendering and EndOfFrame, so objects queued for destruction this frame still
    // exist, though Refs to them read null, while the systems finish.
    FlushDestroys();
    if (graveyardNext_ < graveyard_.size() && ts.frameCount >= graveyardFromFrame_) FreeGraveyard(kFreedPerFrame);
    stats_.destroyMs = MsSince(tEnd);
    auto tLoads = Clock::now();
    FlushSceneLoads();
    Compact();
    stats_.loadMs = MsSince(tLoads);
    stats_.totalMs = MsSince(t0);
    lastCallCosts_.swap(callCosts_);
    callCosts_.clear();
}

void Runtime::Quit() {
    if (quitDone_) return;
    quitDone_ = true;
    quitRequested_ = true;
    std::vector<Handle> all;
    for (auto& s : scenes_)
        for (GameObject* r : s->roots_) CollectHierarchy(r, all);
    for (GameObject* r : kept_->roots_) CollectHierarchy(r, all);
    for (Handle h : all)
        if (auto* c = static_cast<Component*>(Object::Resolve(h)); c && c->awoken_ && !c->IsTransform())
            Guard(c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
}

// ---------------------------------------------------------------------------------------------
// Routines

size_t Runtime::RoutineCount() const {
    size_t n = 0;
    for (auto& r : routines_)
        if (r.root) ++n;
    return n;
}

RoutineId Runtime::StartRoutine(Component* owner, Routine r) {
    // Release hands the coroutine frame over to this function, so from here each path has to store
    // the handle or destroy it.
    Routine::Handle h = r.Release();
    if (!h) return 0;
    if (!owner || !owner->gameObject_ || !owner->gameObject_->activeInHierarchy() || owner->IsDestroyed()) {
        // Starting a routine on an inactive object is a no-op, as the component engines do.
        Log::Warning("runtime", std::string("routine not started: ") + (owner ? owner->TypeName() : "null") +
                                    " is inactive or destroyed");
        h.destroy();
        return 0;
    }
    RoutineEntry e{nextRoutine_++, owner->handle(), h, h};
    // Runs synchronously up to its first wait.
    RoutineId prevRunning = runningRoutine_;
    bool prevStop = stopRunning_;
    runningRoutine_ = e.id;
    stopRunning_ = false;
    bool alive = ResumeChain(e);
    bool stopped = stopRunning_;
    runningRoutine_ = prevRunning;
    stopRunning_ = prevStop;
    // A routine that ends before its first wait is never listed, yet its id is returned;
    // StopRoutine finds no entry for it and does nothing.
    if (!alive || stopped) {
        DestroyChain(e);
        return e.id;
    }
    routines_.push_back(e);
    return e.id;
}

bool Runtime::ResumeChain(RoutineEntry& e) {
    // Resumes the innermost routine until something really waits. If A awaits B, top moves to B
    // and B runs; when B finishes, its frame is destroyed and A continues in the same call. A
    // false result means the chain ended, was stopped or lost its owner, and leaves the remaining
    // frames for the caller's DestroyChain.
    for (;;) {
        Routine::Handle h = e.top;
        auto& p = h.promise();
        p.wait = WaitKind::None;
        p.until = nullptr;
        h.resume();
        if (stopRunning_ || !Object::Resolve(e.owner)) return false;
        if (p.done) {
            if (h == e.root) return false;
            Routine::Handle parent = p.parent;
            h.destroy();
            parent.promise().child = {};
            e.top = parent;
            continue;  // the awaiting routine goes on at once
        }
        if (p.wait == WaitKind::Child) {
            e.top = p.child;
            continue;  // a nested routine also runs up to its first wait at once
        }
        return true;
    }
}

void Runtime::DestroyChain(RoutineEntry& e) {
    Routine::Handle h = e.top;
    while (h) {
        // The parent is read before destroy() because the promise lives inside the coroutine
        // frame. Freeing runs from the innermost routine out to the root.
        Routine::Handle parent = (h == e.root) ? Routine::Handle{} : h.promise().parent;
        h.destroy();
        h = parent;
    }
    e.top = e.root = {};
}

void Runtime::TickRoutines() {
    const TimeState& ts = GetTimeState();
    tickingRoutines_ = true;
    // Routines started during the tick land past n; StartRoutine has already run them up to their
    // first wait.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        if (!routines_[i].root) continue;
        RoutineEntry e = routines_[i];  // copy: resuming may start routines and grow the list
        Component* owner = static_cast<Component*>(Object::Resolve(e.owner));
        if (!owner) {
            DestroyChain(routines_[i]);
            continue;
        }
        auto& p = e.top.promise();
        // A routine that suspended in this frame is not resumed before the next one, even when its
        // wait is already over.
        if (ts.frameCount <= p.suspendFrame) continue;
        bool ready = false;
        switch (p.wait) {
            case WaitKind::None:
            case WaitKind::NextFrame: ready = true; break;
            case WaitKind::GameSeconds: ready = ts.time >= p.resumeAt; break;
            case WaitKind::RealSeconds: ready = ts.unscaledTime >= p.resumeAt; break;
            // If the condition throws, ready stays false and it is asked again next frame.
            case WaitKind::Until: Guard(owner, "routine wait", [&] { ready = !p.until || p.until(); }); break;
            case WaitKind::Child: ready = false; break;
        }
        if (!ready) continue;
        runningRoutine_ = e.id;
        stopRunning_ = false;
        const auto tResume = callProfiling_ ? Clock::now() : Clock::time_point{};
        bool alive = ResumeChain(e);
        if (callProfiling_) AddCallCost(owner, "routine", MsSince(tResume));
        bool stopped = stopRunning_;
        runningRoutine_ = 0;
        stopRunning_ = false;
        if (!alive || stopped) {
            // DestroyChain clears the handles in the copy, so the list entry needs its own cleared
            // or it would keep pointing at freed frames.
            DestroyChain(e);
            routines_[i].top = routines_[i].root = {};
        } else {
            routines_[i].top = e.top;
        }
    }
    tickingRoutines_ = false;
    std::erase_if(routines_, [](const RoutineEntry& r) { return !r.root; });
}

void Runtime::StopRoutine(RoutineId id) {
    if (id == 0) return;
    if (id == runningRoutine_) {
        stopRunning_ = true;  // freed once it suspends; its frame is on the stack right now
        return;
    }
    for (auto& r : routines_)
        if (r.id == id && r.root) DestroyChain(r);
    // While TickRoutines walks the list, ended entries stay in place with a null root so its
    // indexes hold; it erases them itself at the end.
    if (!tickingRoutines_) std::erase_if(routines_, [](const RoutineEntry& r) { return !r.root; });
}

void Runtime::StopRoutinesOf(const Component* owner) {
    Handle h = owner->handle();
    for (auto& r : routines_) {
        if (!(r.owner == h) || !r.root) continue;
        if (r.id == runningRoutine_)
            stopRunning_ = true;
        else
            DestroyChain(r);
    }
    if (!tickingRoutines_) std::erase_if(routines_, [](const RoutineEntry& r) { return !r.root; });
}

// ---------------------------------------------------------------------------------------------
// Named delayed calls

void Runtime::AddInvoke(Component* owner, const std::string& name, float delay, float repeat,
                        std::function<void()> fn) {
    if (!owner || owner->IsDestroyed()) return;
    // A negative delay counts as 0, and a repeat of 0 or less means a single call. The order
    // number breaks ties and also identifies the entry in TickInvokes.
    InvokeEntry e{owner->handle(), owner, name, GetTimeState().time + std::max(0.f, delay), repeat, std::move(fn),
                  invokeOrder_++};
    invokes_.push_back(std::move(e));
}

void Runtime::CancelInvoke(const Component* owner, const std::string* name) {
    Handle h = owner->handle();
    // Only flagged, because this may be called from inside a TickInvokes callback; the entry is
    // erased when a tick ends. A null name cancels all the owner's calls.
    for (auto& e : invokes_)
        if (e.owner == h && (!name || e.name == *name)) e.cancelled = true;
}

bool Runtime::IsInvoking(const Component* owner, const std::string& name) const {
    Handle h = owner->handle();
    for (auto& e : invokes_)
        if (e.owner == h && !e.cancelled && e.name == name) return true;
    return false;
}

void Runtime::TickInvokes() {
    const double now = GetTimeState().time;
    // Due calls in due-time order (ties: the order they were asked for), so results never
    // depend on container layout.
    std::vector<size_t> due;
    for (size_t i = 0; i < invokes_.size(); ++i)
        if (!invokes_[i].cancelled && invokes_[i].dueAt <= now) due.push_back(i);
    std::sort(due.begin(), due.end(), [&](size_t a, size_t b) {
        if (invokes_[a].dueAt != invokes_[b].dueAt) return invokes_[a].dueAt < invokes_[b].dueAt;
        return invokes_[a].order < invokes_[b].order;
    });
    std::vector<uint64_t> dueOrders;
    for (size_t i : due) dueOrders.push_back(invokes_[i].order);
    for (uint64_t order : dueOrders) {
        // Indexes shift when callbacks add invokes; find by order each time.
        auto it = std::find_if(invokes_.begin(), invokes_.end(), [&](const InvokeEntry& e) { return e.order == order; });
        if (it == invokes_.end() || it->cancelled) continue;
        auto* owner = static_cast<Component*>(Object::Resolve(it->owner));
        if (!owner) {
            it->cancelled = true;
            continue;
        }
        // Copies: the call may add invokes, which moves the entries (and a short name with them).
        std::function<void()> fn = it->fn;
        const std::string name = it->name;
        // Done before the call, which may cancel the entry or move it in memory. The next time
        // counts from the due time, not from now: due at 1.0 with repeat 0.5 and ticked at 1.7, it
        // runs once, becomes due at 1.5 and runs again on the next tick.
        if (it->repeat > 0)
            it->dueAt += it->repeat;
        else
            it->cancelled = true;
        Guard(owner, name.c_str(), fn);
    }
    std::erase_if(invokes_, [](const InvokeEntry& e) {
        return e.cancelled || !Object::Resolve(e.owner);
    });
}

// ---------------------------------------------------------------------------------------------
// Destruction

// Everything in the hierarchy reads as gone from now on; it is freed at the end of the frame.
void Runtime::MarkDestroyed(GameObject* go) {
    detail::StructureChanged();
    go->destroyed_ = true;
    for (auto& c : go->components_) c->destroyed_ = true;
    for (Transform* t : go->transform_->children_) MarkDestroyed(t->gameObject());
}

void Runtime::QueueDestroy(Object* obj, float delay) {
    if (!obj || obj->IsDestroyed()) return;
    if (delay > 0) {
        // A delayed destroy does not mark the object, so Refs to it keep working until
        // FlushDestroys finds it due. The delay runs in scaled game time.
        destroys_.push_back({obj->handle(), obj, GetTimeState().time + delay});
        return;
    }
    if (auto* go = dynamic_cast<GameObject*>(obj)) {
        MarkDestroyed(go);
    } else if (auto* c = dynamic_cast<Component*>(obj)) {
        if (c->IsTransform()) {
            Log::Error("runtime", "a Transform cannot be destroyed; destroy its GameObject");
            return;
        }
        c->destroyed_ = true;
        detail::StructureChanged();
    }
    // Stored as a handle, since the object may be freed with an ancestor before its turn comes.
    destroyNow_.push_back(obj->handle());
}

void Runtime::DestroyNow(GameObject* go) {
    if (!go) return;
    if (!go->IsDestroyed()) {
        MarkDestroyed(go);
    }
    // The callbacks run and the object is given up before this returns, so the caller must not use
    // go afterwards. If its handle is still in destroyNow_, it is skipped there once the object is
    // freed.
    DestroyHierarchy(go);
    FreePending();
}

// Runs OnDisable then OnDestroy for every component of the hierarchy and frees it.
void Runtime::DestroyHierarchy(GameObject* go) {
    Handle goHandle = go->handle();
    SnapshotLease lease;
    std::vector<Handle>& comps = lease.list;
    CollectHierarchy(go, comps);
    // Two passes: the OnDisable calls of the whole hierarchy run before the first OnDestroy.
    // Handles are resolved each time because a callback may free components.
    for (Handle h : comps) {
        auto* c = static_cast<Component*>(Object::ResolveIncludingDestroyed(h));
        if (!c || !c->live_) continue;
        c->live_ = false;
        RemoveFromLists(c);
        Guard(c, "OnDisable", [&] { c->OnDisable(); });
    }
    for (Handle h : comps) {
        auto* c = static_cast<Component*>(Object::ResolveIncludingDestroyed(h));
        if (!c || c->IsTransform()) continue;
        StopRoutinesOf(c);
        CancelInvoke(c, nullptr);
        if (c->awoken_) {
            c->awoken_ = false;  // OnDestroy once
            Guard(c, "OnDestroy", [&] { c->OnDestroy(); });
        }
    }
    if (auto* g = static_cast<GameObject*>(Object::ResolveIncludingDestroyed(goHandle))) toFree_.push_back(g);
}

// Unlinks every hierarchy in toFree_ and frees it. Scene root lists are compacted once per batch
// so that clearing a crowd costs linear time.
void Runtime::FreePending() {
    if (toFree_.empty()) return;
    std::vector<GameObject*> batch;
    batch.swap(toFree_);
    std::vector<Scene*> touched;
    for (GameObject* go : batch) {
        // Unlinking also keeps a child from being deleted twice when its parent is in the same
        // batch, as the parent's tree no longer reaches it. Roots only note their scene, whose
        // list is swept once below.
        if (Transform* p = go->transform_->parent_) {
            std::erase(p->children_, go->transform_);
            go->transform_->parent_ = nullptr;
            go->scene_ = nullptr;  // not a root of any scene
        } else if (go->scene_ && std::find(touched.begin(), touched.end(), go->scene_) == touched.end()) {
            touched.push_back(go->scene_);
        }
    }
    std::unordered_set<GameObject*> freed(batch.begin(), batch.end());
    for (Scene* s : touched) std::erase_if(s->roots_, [&](GameObject* r) { return freed.count(r) != 0; });
    // A crowd destroyed at once (a revived level's passengers, each a dozen objects) is freed
    // over the next frames like a going scene, not in the frame that destroyed it.
    const bool bury = burying_ || batch.size() >= kBuriedFromRoots;
    for (GameObject* go : batch) {
        if (bury) Bury(go);
        else DeleteTree(go);
    }
}

void Runtime::Bury(GameObject* root) {
    // Post-order, so a parent is freed after its children (as DeleteTree does).
    const size_t first = graveyard_.size();
    // Each stack entry holds an object and the index of its next child, so depth does not use the
    // call stack. A root with children A and B is stored as A, B, root.
    std::vector<std::pair<GameObject*, size_t>> stack{{root, 0}};
    while (!stack.empty()) {
        auto& [go, next] = stack.back();
        const auto& children = go->transform_->children_;
        if (next < children.size()) {
            // next is advanced before push_back, which may move the stack and leave both
            // references dangling; the loop fetches them afresh.
            GameObject* child = children[next++]->gameObject();
            stack.push_back({child, 0});
            continue;
        }
        graveyard_.push_back(go);
        stack.pop_back();
    }
    // Buried in frame 10, freeing starts in frame 12; a later burial pushes the start back for
    // everything still waiting.
    if (graveyard_.size() > first) graveyardFromFrame_ = GetTimeState().frameCount + 2;
}

void Runtime::FreeGraveyard(size_t count) {
    const size_t end = std::min(graveyard_.size(), graveyardNext_ + count);
    for (; graveyardNext_ < end; ++graveyardNext_) {
        GameObject* go = graveyard_[graveyardNext_];
        for (auto& c : go->components_) {
            if (c->live_) RemoveFromLists(c.get());
            c->live_ = false;
            StopRoutinesOf(c.get());
        }
        delete go;
    }
    if (graveyardNext_ == graveyard_.size()) {
        graveyard_.clear();
        graveyardNext_ = 0;
    }
}

void Runtime::DeleteTree(GameObject* go) {
    for (Transform* c : go->transform_->children_) DeleteTree(c->gameObject());
    for (auto& c : go->components_) {
        // A component deleted while still listed would leave a dangling pointer for RunList to
        // call.
        if (c->live_) RemoveFromLists(c.get());
        c->live_ = false;
        StopRoutinesOf(c.get());
    }
    delete go;
}

// Deletes a hierarchy with no OnDisable or OnDestroy, taking each object out of its parent or
// scene list itself; DeleteTree leaves that to FreePending.
void Runtime::DeleteObject(GameObject* go) {
    // Children first, so nothing points at a freed parent.
    while (!go->transform_->children_.empty()) DeleteObject(go->transform_->children_.back()->gameObject());
    for (auto& c : go->components_) {
        if (c->live_) RemoveFromLists(c.get());
        c->live_ = false;
        StopRoutinesOf(c.get());
    }
    if (Transform* p = go->transform_->parent_) {
        std::erase(p->children_, go->transform_);
    } else {
        RemoveRoot(go);
    }
    delete go;
}

void Runtime::FlushDestroys() {
    const double now = GetTimeState().time;
    // Delayed destroys that are due become immediate.
    for (size_t i = 0; i < destroys_.size();) {
        if (destroys_[i].dueAt <= now) {
            PendingDestroy d = destroys_[i];
            destroys_.erase(destroys_.begin() + static_cast<long>(i));
            // This appends to destroyNow_, so due objects go through the loop below in the same
            // flush.
            if (Object* o = Object::Resolve(d.handle)) QueueDestroy(o, 0.f);
        } else {
            ++i;
        }
    }
    // Callbacks may destroy more; loop until the queue is empty.
    while (!destroyNow_.empty()) {
        std::vector<Handle> batch;
        batch.swap(destroyNow_);
        for (Handle h : batch) {
            Object* o = Object::ResolveIncludingDestroyed(h);
            if (!o) continue;  // freed with an ancestor already
            if (auto* go = dynamic_cast<GameObject*>(o)) {
                DestroyHierarchy(go);
            } else if (auto* c = static_cast<Component*>(o)) {
                if (c->live_) {
                    c->live_ = false;
                    RemoveFromLists(c);
                    Guard(c, "OnDisable", [&] { c->OnDisable(); });
                }
                StopRoutinesOf(c);
                CancelInvoke(c, nullptr);
                if (c->awoken_) {
                    c->awoken_ = false;
                    Guard(c, "OnDestroy", [&] { c->OnDestroy(); });
                }
                // OnDestroy may have freed the whole object, and c with it, so c is touched only
                // if its handle still resolves.
                if (!Object::ResolveIncludingDestroyed(h)) continue;
                GameObject* owner = c->gameObject_;
                if (owner) {
                    auto& list = owner->components_;
                    auto it = std::find_if(list.begin(), list.end(), [c](auto& u) { return u.get() == c; });
                    if (it != list.end()) list.erase(it);  // frees c
                }
            }
        }
        FreePending();
    }
}

// ---------------------------------------------------------------------------------------------
// Scenes

void Runtime::AddRoot(Scene* s, GameObject* go) {
    if (!s) s = activeScene_;
    go->scene_ = s;
    s->roots_.push_back(go);
    detail::StructureChanged();
}

void Runtime::RemoveRoot(GameObject* go) {
    if (!go->scene_) return;
    // A root is listed once; the one taken off is most often the newest (a copy leaving the
    // template store, which holds every template), so the search runs from the back.
    auto& roots = go->scene_->roots_;
    // A reverse iterator's base() is one past its element, so for C in [A, B, C]
    // std::next(it).base() is C itself.
    if (auto it = std::find(roots.rbegin(), roots.rend(), go); it != roots.rend()) roots.erase(std::next(it).base());
    detail::StructureChanged();
}

void Runtime::MoveToKept(GameObject* go) {
    if (go->scene_ == kept_.get() || go->IsTemplate()) return;
    // Must come first: RemoveRoot finds the list through scene_, which the visit overwrites.
    RemoveRoot(go);
    go->Visit(true, [this](const GameObject* g) {
        const_cast<GameObject*>(g)->scene_ = kept_.get();
        return true;
    });
    kept_->roots_.push_back(go);
    detail::StructureChanged();
}

void Runtime::DestroyScene(Scene* s) {
    std::vector<GameObject*> roots = s->roots_;
    for (GameObject* r : roots) QueueDestroy(r, 0.f);
}

void Runtime::RequestSceneLoad(const std::string& name, LoadSceneMode mode) {
    // Checked before the queue is touched, so an unknown name leaves earlier requests in place.
    if (!FindSceneBuilder(name)) {
        Log::Error("scene", "no scene is registered under the name \"" + name + "\"");
        return;
    }
    // A single load replaces everything, earlier loads of this frame included: only the last
    // single load and what is asked after it are carried out.
    if (mode == LoadSceneMode::Single) loads_.clear();
    loads_.push_back({name, mode});
}

void Runtime::LoadSceneNow(const std::string& name, LoadSceneMode mode) {
    RequestSceneLoad(name, mode);
    FlushDestroys();
    FlushSceneLoads();
    Compact();
}

void Runtime::UnloadScene(const std::string& name) {
    for (auto it = scenes_.begin(); it != scenes_.end(); ++it) {
        Scene* s = it->get();
        if (s->name() != name) continue;
        DestroyScene(s);
        FlushDestroys();
        // Objects made by OnDestroy handlers in this scene go with it.
        while (!s->roots_.empty()) DestroyNow(s->roots_.back());
        s->loaded_ = false;
        std::unique_ptr<Scene> owned = std::move(*it);
        scenes_.erase(it);
        // activeScene_ must not point at the scene being dropped; the first remaining one takes
        // over, or a new empty "Untitled".
        if (activeScene_ == s) {
            if (scenes_.empty()) scenes_.push_back(std::make_unique<Scene>("Untitled"));
            activeScene_ = scenes_.front().get();
        }
        return;
    }
    Log::Warning("scene", "UnloadScene: \"" + name + "\" is not loaded");
}

void Runtime::WakeScene(Scene* s) {
    std::vector<GameObject*> roots = s->roots_;
    for (GameObject* r : roots) {
        Handle h = r->handle();
        if (Object::Resolve(h)) RefreshHierarchy(r);
    }
}

void Runtime::FlushSceneLoads() {
    while (!loads_.empty()) {
        // Taken off the queue first, because the builder and callbacks may request further loads,
        // which this loop also carries out.
        PendingLoad load = loads_.front();
        loads_.erase(loads_.begin());
        const SceneManager::Builder* builder = FindSceneBuilder(load.name);
        if (!builder) continue;
        if (load.mode == LoadSceneMode::Single) {
            for (auto& sys : systems_) sys->SceneUnloading();
            // kept_ is not in scenes_, so its objects survive a single load.
            for (auto& s : scenes_) DestroyScene(s.get());
            // Makes FreePending bury whatever it frees, spreading the cost of a large scene over
            // later frames.
            burying_ = true;
            FlushDestroys();
            for (auto& s : scenes_)
                while (!s->roots_.empty()) DestroyNow(s->roots_.back());
            burying_ = false;
            scenes_.clear();
            activeScene_ = nullptr;
            for (auto& sys : systems_) sys->SceneUnloaded();
        }
        auto scene = std::make_unique<Scene>(load.name);
        Scene* s = scene.get();
        scenes_.push_back(std::move(scene));
        if (!activeScene_) activeScene_ = s;
        building_ = s;
        try {
            (*builder)(*s);
        } catch (const std::exception& e) {
            Log::Exception("scene", "building \"" + load.name + "\": " + e.what());
        }
        // Has to be cleared before WakeScene, or RefreshComponent would skip every component of
        // the new scene. After a std::exception in the builder, what was made so far is still
        // woken.
        building_ = nullptr;
        WakeScene(s);
        FlushDestroys();
    }
}

}  // namespace engine
