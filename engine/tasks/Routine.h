#pragma once
// Routines: C++20 coroutines that wait and resume on the runtime's frame loop.
//
//   engine::Routine Blink(MyComp* self) {
//       co_await engine::WaitForSeconds(0.5f);   // game seconds (scaled)
//       co_await engine::NextFrame();            // resumes next frame, after Update
//       co_await engine::WaitForSecondsRealtime(1.f);
//       co_await engine::WaitUntil([&] { return self->ready; });
//       co_await Other();                        // runs a nested routine to its end
//   }
//   StartCoroutine(Blink(this));
//
// A routine is owned by the component that started it: it ends when that component is destroyed
// or its object is deactivated, and its frame (locals included) is freed at that point. Resumed
// routines run after Update, before tweens and LateUpdate. A routine runs synchronously up to its
// first wait when started.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

enum class WaitKind { None, NextFrame, GameSeconds, RealSeconds, Until, Child };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double resumeAt = 0;              // game or real time, seconds
        std::function<bool()> until;      // for WaitKind::Until: resume when true
        std::coroutine_handle<promise_type> child;  // nested routine being awaited
        std::coroutine_handle<promise_type> parent;
        bool done = false;
        int suspendFrame = 0;             // a wait never ends in the frame it began

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            done = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle Release() { return std::exchange(h_, {}); }
    bool Valid() const { return static_cast<bool>(h_); }

    // Awaiting a Routine runs it as a nested routine; the awaiting one resumes after it ends.
    bool await_ready() const noexcept { return !h_; }
    void await_suspend(Handle awaiting) noexcept;
    void await_resume() noexcept {}

private:
    Handle h_;
};

// Awaitables. Each records what the suspended routine waits for in its promise.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};
struct WaitForSeconds {
    explicit WaitForSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};
struct WaitForSecondsRealtime {
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> p) : pred(std::move(p)) {}
    std::function<bool()> pred;
    bool await_ready() const { return pred(); }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};
inline WaitUntil WaitWhile(std::function<bool()> p) {
    return WaitUntil([p = std::move(p)] { return !p(); });
}

// Identifies a started routine for StopCoroutine. 0 is "none".
using RoutineId = uint64_t;

}  // namespace engine
