/*
 * Suspends routines by recording in their promise what they wait for: a clock time, a condition, a
 * child routine or the next frame. Nothing is resumed here; the frame number stored with each wait
 * marks when it began.
 */
#include "engine/tasks/Routine.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrown to read its type; once logged, the routine ends as if finished.
        throw;
    } catch (const std::exception& e) {
        Log::Exception("routine", e.what());
    } catch (...) {
        Log::Exception("routine", "unknown exception in a routine");
    }
}

void Routine::await_suspend(Handle awaiting) noexcept {
    // Released so the awaited Routine's destructor cannot free the frame the parent now waits on.
    Handle child = Release();
    auto& p = awaiting.promise();
    p.wait = WaitKind::Child;
    p.child = child;
    p.suspendFrame = GetTimeState().frameCount;
    child.promise().parent = awaiting;
}

void WaitForSeconds::await_suspend(Routine::Handle h) noexcept {
    auto& p = h.promise();
    p.wait = WaitKind::GameSeconds;
    p.resumeAt = GetTimeState().time + seconds;
    p.suspendFrame = GetTimeState().frameCount;
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) noexcept {
    auto& p = h.promise();
    p.wait = WaitKind::RealSeconds;
    p.resumeAt = GetTimeState().unscaledTime + seconds;
    p.suspendFrame = GetTimeState().frameCount;
}

void NextFrame::await_suspend(Routine::Handle h) noexcept {
    h.promise().wait = WaitKind::NextFrame;
    h.promise().suspendFrame = GetTimeState().frameCount;
}

void WaitUntil::await_suspend(Routine::Handle h) noexcept {
    h.promise().wait = WaitKind::Until;
    h.promise().until = pred;
    h.promise().suspendFrame = GetTimeState().frameCount;
}

}  // namespace engine
