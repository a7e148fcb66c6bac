// The busiest stop: 300 waiting passengers pouring into a vehicle of capacity 133 while the touch
// is held, headless at 1/60 s. One benchmark iteration is one frame (physics steps, passenger
// behaviour, vehicle and render systems together); p50/p99/max of the frame times are reported as
// counters, in milliseconds. Goal: p99 under 4 ms (a quarter of a 60 Hz frame).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "economy/MoneyManager.h"
#include "game/ABTestManager.h"
#include "game/passengers_scene.h"

using namespace passengers_test;

namespace {

void BM_BusiestStop(benchmark::State& state) {
    std::vector<double> ms;
    double fixedMs = 0, updateMs = 0;
    int boarded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetWorld(5);
        auto rt = std::make_unique<engine::Runtime>();
        Stage stage;
        stage.Build();
        // The app-wide managers the game always has (found once and cached, as in play); the
        // skin shop cohort is off so the vehicle carries no money label.
        engine::GameObject::Create("ABTest")->AddComponent<ABTestManager>()->flags.TestingIncrementalSkins = false;
        engine::GameObject::Create("Money")->AddComponent<economy::MoneyManager>();
        stage.spawner->SpawnWayfolk(300, 0);
        TestBus b = BuildBus(kBusPos);
        b.vm->capacity = 133;
        b.vm->quickTapDelay = 1e9f;  // the touch stays down for the whole run
        rt->Frame(kDt);
        stage.Stand(b);
        engine::Input::Queue({engine::PointerAction::Press, {270.f, 480.f}});
        state.ResumeTiming();
        // Until the vehicle is full (or 10 s): the frames with the most bodies walking.
        for (int f = 0; f < 600 && b.vm->passengerCount < 133; ++f) {
            auto t0 = std::chrono::steady_clock::now();
            rt->Frame(kDt);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            fixedMs += rt->lastFrameStats().fixedMs;
            updateMs += rt->lastFrameStats().updateMs;
        }
        state.PauseTiming();
        boarded = b.vm->passengerCount;
        rt.reset();
        state.ResumeTiming();
    }
    std::sort(ms.begin(), ms.end());
    auto pct = [&](double p) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, size_t(p * (ms.size() - 1)))]; };
    state.counters["frames"] = static_cast<double>(ms.size());
    state.counters["p50_ms"] = pct(0.50);
    state.counters["p99_ms"] = pct(0.99);
    state.counters["max_ms"] = ms.empty() ? 0.0 : ms.back();
    state.counters["boarded"] = boarded;
    // Mean per frame of the physics steps (with contact callbacks) and of the Update pass.
    state.counters["fixed_ms"] = ms.empty() ? 0.0 : fixedMs / ms.size();
    state.counters["update_ms"] = ms.empty() ? 0.0 : updateMs / ms.size();
}
BENCHMARK(BM_BusiestStop)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
