// Tween engine costs: a frame that steps many running tweens.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/tasks/Tween.h"

using namespace engine;

// N float tweens, endless yoyo so they never finish, stepped one 1/60 s frame per iteration.
static void BM_StepTweens(benchmark::State& state) {
    Runtime rt;
    const int n = static_cast<int>(state.range(0));
    std::vector<float> values(static_cast<size_t>(n), 0.f);
    for (int i = 0; i < n; ++i) {
        float* v = &values[static_cast<size_t>(i)];
        DOTo<float>([v] { return *v; }, [v](float x) { *v = x; }, 1.f, 0.5f + 0.001f * static_cast<float>(i))
            .SetEase(Ease::OutBack)
            .SetLoops(-1, LoopType::Yoyo);
    }
    rt.Frame(1.f / 60.f);
    for (auto _ : state) {
        rt.Frame(1.f / 60.f);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StepTweens)->Arg(1000);

// Transform tweens (the pop-ups and doors): N objects moving and scaling.
static void BM_StepTransformTweens(benchmark::State& state) {
    Runtime rt;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        Transform* t = GameObject::Create("t")->transform();
        DOLocalMoveY(t, 2.f, 0.7f).SetLoops(-1, LoopType::Yoyo);
        DOScale(t, 1.3f, 0.4f).SetLoops(-1, LoopType::Yoyo);
    }
    rt.Frame(1.f / 60.f);
    for (auto _ : state) rt.Frame(1.f / 60.f);
    state.SetItemsProcessed(state.iterations() * n * 2);
}
BENCHMARK(BM_StepTransformTweens)->Arg(500);

BENCHMARK_MAIN();
