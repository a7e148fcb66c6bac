// The whole game: a group of six levels played headless by the built-in player. Counters give
// simulated seconds per wall second, the p99 frame time and the peak resident memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/GameSession.h"

using namespace rushstop;

static void BM_AutoplayGroupOfSix(benchmark::State& state) {
    double simSeconds = 0, wallSeconds = 0, p99 = 0;
    long frames = 0;
    int run = 0;
    for (auto _ : state) {
        std::string dir = std::filesystem::temp_directory_path().string() + "/rushstop-bench-" +
                          std::to_string(::getpid()) + "-" + std::to_string(run++);
        std::filesystem::remove_all(dir);
        Options o;
        o.headless = true;
        o.autoplay = true;
        o.levels = 6;
        o.seed = 3;
        o.rewarded = true;  // skips keep a hard level from ending the group early
        o.frames = 60L * 60 * 20;
        GameSession s(o, dir);
        std::string error;
        if (!s.Start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        auto t0 = std::chrono::steady_clock::now();
        while (s.Step()) {
        }
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        frames += s.frame();
        simSeconds += static_cast<double>(s.frame()) / 60.0;
        p99 = std::max(p99, s.report().Percentile(99));
        s.Finish();
        std::filesystem::remove_all(dir);
    }
    state.counters["sim_s_per_wall_s"] = wallSeconds > 0 ? simSeconds / wallSeconds : 0;
    state.counters["p99_frame_ms"] = p99;
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(std::max(1, run));
    state.counters["peak_rss_mb"] = RunReport::PeakRssMb();
}
BENCHMARK(BM_AutoplayGroupOfSix)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
