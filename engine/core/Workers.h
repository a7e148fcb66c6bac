#pragma once
// A small fixed pool of worker threads for independent pieces of one frame's work (the physics
// narrowphase: each pair writes only its own manifold). `ParallelFor` hands out slices of an index
// range; every index must touch only its own data and read what nothing writes meanwhile, so the
// result is the same whichever thread runs a slice and however many threads there are. With one
// thread (the browser build, `--threads 1`) everything runs on the caller, in index order, and no
// thread is ever started.
#include <cstddef>

namespace engine {

class Workers {
public:
    // The process's pool: one thread unless `RS_THREADS` says otherwise (0: from the hardware).
    // At the game's busiest physics steps the spread part is about a sixth of a step, and the
    // manifolds its pairs write travel to the workers' cores and back to the solver's: a second
    // thread measured no faster here while costing CPU time, so more threads are asked for.
    static Workers& Shared();

    // The most threads "from the hardware" gives: past two, each thread more costs waking and
    // waiting for less than it saves.
    static constexpr int kMaxDefaultThreads = 2;
    static constexpr int kMaxThreads = 64;

    // Threads that run a ParallelFor, the caller included (>= 1).
    int threadCount() const { return threads_; }
    // 0 = from the hardware. Stops or starts workers; call between frames, never inside a
    // ParallelFor.
    void SetThreadCount(int n);

    // Calls fn(ctx, begin, end) on disjoint slices covering [0, n) (each at least `grain` long,
    // save the last) and returns when every slice is done. The caller runs slices too. Not
    // reentrant: fn must not call ParallelFor.
    using SliceFn = void (*)(void* ctx, int begin, int end);
    void ParallelFor(int n, int grain, SliceFn fn, void* ctx);

    template <class Fn>
    void ParallelFor(int n, int grain, Fn& fn) {
        ParallelFor(
            n, grain, [](void* c, int b, int e) { (*static_cast<Fn*>(c))(b, e); }, &fn);
    }

    // Whether the calling thread is one of the pool's workers (not the thread that owns the pool).
    static bool OnWorker();

    // The thread count the hardware suggests (1 where there are no threads).
    static int HardwareThreads();

    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers();

private:
    Workers();
    struct Impl;
    Impl* impl_ = nullptr;  // null while one thread runs everything
    int threads_ = 1;
};

}  // namespace engine
