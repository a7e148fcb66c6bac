#include "engine/core/Workers.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/Log.h"

#ifndef __EMSCRIPTEN__
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#if defined(__linux__)
#include <sched.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#endif

namespace engine {

namespace {
thread_local bool tOnWorker = false;
}  // namespace

bool Workers::OnWorker() {
    return tOnWorker;
}

#ifdef __EMSCRIPTEN__

// The browser build has no threads: one thread, everything on the caller.
struct Workers::Impl {};
Workers::Workers() = default;
Workers::~Workers() {
    delete impl_;
}
int Workers::HardwareThreads() {
    return 1;
}
void Workers::SetThreadCount(int) {}
void Workers::ParallelFor(int n, int, SliceFn fn, void* ctx) {
    if (n > 0) fn(ctx, 0, n);
}

#else

namespace {
// Pauses a worker waits awake for the next job before sleeping, and the caller for the last
// slices before yielding (a pause is 10-150 cycles): short, since an idle thread spinning on a
// shared machine takes the time of one that has work.
constexpr int kWorkerSpin = 200;
constexpr int kCallerSpin = 2000;

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}
}  // namespace

// One job at a time. The job's fields change only under the mutex; a worker copies them under the
// mutex, then claims slices through `claim`, whose top 32 bits are the job's generation: a worker
// that wakes late for a finished job can never claim a slice of the next one.
struct Workers::Impl {
    struct Job {
        SliceFn fn = nullptr;
        void* ctx = nullptr;
        int n = 0;
        int slice = 1;   // items per slice
        int slices = 0;  // slice count
        uint32_t gen = 0;
    };

    std::mutex mutex;
    std::condition_variable wake;
    Job job;                             // under mutex
    bool stop = false;                   // under mutex
    std::atomic<uint32_t> published{0};  // job.gen, for workers spinning between jobs
    std::atomic<uint64_t> claim{0};      // (gen << 32) | next slice
    std::atomic<int> done{0};            // slices finished of the current job
    std::vector<std::thread> threads;

    // Claims and runs slices of the job `j` until none is left.
    void RunSlices(const Job& j) {
        for (;;) {
            uint64_t c = claim.load(std::memory_order_relaxed);
            int index;
            for (;;) {
                if (static_cast<uint32_t>(c >> 32) != j.gen) return;
                index = static_cast<int>(c & 0xffffffffu);
                if (index >= j.slices) return;
                if (claim.compare_exchange_weak(c, c + 1, std::memory_order_acquire,
                                                std::memory_order_relaxed))
                    break;
            }
            const int begin = index * j.slice;
            j.fn(j.ctx, begin, std::min(j.n, begin + j.slice));
            done.fetch_add(1, std::memory_order_release);
        }
    }

    void WorkerLoop() {
        tOnWorker = true;
        uint32_t seen = 0;
        for (;;) {
            // A frame's jobs may come in bursts: wait a little awake before sleeping.
            for (int spin = 0; spin < kWorkerSpin && published.load(std::memory_order_acquire) == seen;
                 ++spin)
                Pause();
            Job j;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [&] { return stop || job.gen != seen; });
                if (stop) return;
                j = job;
            }
            seen = j.gen;
            RunSlices(j);
        }
    }

    void Start(int workers) {
        threads.reserve(static_cast<size_t>(workers));
        for (int i = 0; i < workers; ++i) threads.emplace_back([this] { WorkerLoop(); });
    }

    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_all();
        for (std::thread& t : threads) t.join();
        threads.clear();
    }

    void Run(int n, int grain, SliceFn fn, void* ctx, int threadCount) {
        Job j;
        j.fn = fn;
        j.ctx = ctx;
        j.n = n;
        // About four slices a thread, so a thread the machine delays holds up little.
        j.slice = std::max(std::max(grain, 1), (n + threadCount * 4 - 1) / (threadCount * 4));
        j.slices = (n + j.slice - 1) / j.slice;
        {
            std::lock_guard<std::mutex> lock(mutex);
            j.gen = job.gen + 1;
            done.store(0, std::memory_order_relaxed);
            claim.store(static_cast<uint64_t>(j.gen) << 32, std::memory_order_relaxed);
            job = j;
            published.store(j.gen, std::memory_order_release);
        }
        wake.notify_all();
        RunSlices(j);
        for (int spin = 0; done.load(std::memory_order_acquire) < j.slices; ++spin) {
            if (spin < kCallerSpin)
                Pause();
            else
                std::this_thread::yield();
        }
    }
};

Workers::Workers() {
    int n = 1;
    if (const char* env = std::getenv("RS_THREADS")) {
        const std::string_view text(env);
        int asked = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), asked);
        if (ec == std::errc() && end == text.data() + text.size() && asked >= 0 && asked <= kMaxThreads)
            n = asked;
        else
            Log::Warning("workers", "RS_THREADS needs a whole number 0 to 64 (0: from the hardware), got \"" +
                                        std::string(text) + "\"; one thread");
    }
    SetThreadCount(n);
}

Workers::~Workers() {
    if (impl_) impl_->Stop();
    delete impl_;
}

int Workers::HardwareThreads() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void Workers::SetThreadCount(int n) {
    if (n <= 0) n = std::min(HardwareThreads(), kMaxDefaultThreads);
    n = std::clamp(n, 1, kMaxThreads);
    if (n == threads_ && (n == 1) == (impl_ == nullptr)) return;
    if (impl_) {
        impl_->Stop();
        delete impl_;
        impl_ = nullptr;
    }
    threads_ = n;
    if (n > 1) {
        impl_ = new Impl;
        impl_->Start(n - 1);
    }
}

void Workers::ParallelFor(int n, int grain, SliceFn fn, void* ctx) {
    if (n <= 0) return;
    if (!impl_ || n <= grain) {
        fn(ctx, 0, n);
        return;
    }
    impl_->Run(n, grain, fn, ctx, threads_);
}

#endif

Workers& Workers::Shared() {
    static Workers workers;
    return workers;
}

}  // namespace engine
