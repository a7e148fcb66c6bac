// The worker pool: every index of a range is run exactly once whatever the thread count, slice
// size or range, one thread runs everything on the caller in order, and the pool can be resized
// between jobs (the narrowphase relies on all three for the same play with any thread count).
#include "engine/core/Workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

using engine::Workers;

namespace {

// Restores the process's pool size after a test.
struct KeepThreadCount {
    int before = Workers::Shared().threadCount();
    ~KeepThreadCount() { Workers::Shared().SetThreadCount(before); }
};

}  // namespace

TEST(Workers, EveryIndexRunsOnceWithAnyThreadCount) {
    KeepThreadCount keep;
    struct Case {
        int threads, n, grain;
    };
    const Case cases[] = {{1, 1000, 64}, {2, 1000, 64}, {4, 1000, 1}, {4, 3, 64}, {4, 65, 64},
                          {3, 4097, 7},  {8, 100, 1},   {4, 0, 64},   {4, 1, 1},  {2, 200000, 64}};
    for (const Case& c : cases) {
        Workers::Shared().SetThreadCount(c.threads);
        EXPECT_EQ(Workers::Shared().threadCount(), c.threads);
        // Each job twice: a second job right after the first must not see the first's slices.
        for (int round = 0; round < 2; ++round) {
            std::vector<int> hits(static_cast<size_t>(c.n), 0);
            std::vector<int> sliceLengths(static_cast<size_t>(c.n) + 1, 0);
            auto fn = [&](int begin, int end) {
                ASSERT_LT(begin, end);
                sliceLengths[static_cast<size_t>(begin)] = end - begin;
                for (int i = begin; i < end; ++i) ++hits[static_cast<size_t>(i)];
            };
            Workers::Shared().ParallelFor(c.n, c.grain, fn);
            for (int i = 0; i < c.n; ++i)
                ASSERT_EQ(hits[static_cast<size_t>(i)], 1) << c.threads << " " << c.n << " " << i;
            // Slices hold at least `grain` items, save the last.
            for (int b = 0; b < c.n; ++b) {
                const int len = sliceLengths[static_cast<size_t>(b)];
                if (len > 0 && b + len < c.n) {
                    EXPECT_GE(len, c.grain) << c.threads << " " << c.n;
                }
            }
        }
    }
}

TEST(Workers, OneThreadRunsEverythingOnTheCallerInOrder) {
    KeepThreadCount keep;
    Workers::Shared().SetThreadCount(1);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::pair<int, int>> slices;
    bool elsewhere = false;
    auto fn = [&](int begin, int end) {
        elsewhere |= std::this_thread::get_id() != caller || Workers::OnWorker();
        slices.emplace_back(begin, end);
    };
    Workers::Shared().ParallelFor(5000, 16, fn);
    EXPECT_FALSE(elsewhere);
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_EQ(slices[0], std::make_pair(0, 5000));
}

TEST(Workers, ManyThreadsShareTheWorkAndZeroMeansTheHardware) {
    KeepThreadCount keep;
    Workers::Shared().SetThreadCount(0);
    EXPECT_EQ(Workers::Shared().threadCount(),
              std::min(Workers::HardwareThreads(), Workers::kMaxDefaultThreads));
    Workers::Shared().SetThreadCount(4);
    // Slices long enough that the workers wake before the caller is through them all.
    std::vector<char> onWorker(64, 0);
    auto fn = [&](int begin, int end) {
        for (int i = begin; i < end; ++i) onWorker[static_cast<size_t>(i)] = Workers::OnWorker();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    int sawWorker = 0;
    for (int round = 0; round < 20 && !sawWorker; ++round) {
        Workers::Shared().ParallelFor(64, 1, fn);
        for (char c : onWorker) sawWorker += c;
    }
    EXPECT_GT(sawWorker, 0) << "no slice ever ran on a worker";
    EXPECT_FALSE(Workers::OnWorker());
}
