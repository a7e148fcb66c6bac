// Runtime core costs: creating and destroying objects, and a frame of many updating components.
#include <benchmark/benchmark.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

using namespace engine;

namespace {
struct Spinner : Component {
    RS_COMPONENT(Spinner)
public:
    float angle = 0;
    void Update() override {
        angle += 1.f;
        transform()->SetLocalEulerAngles({0, angle, 0});
    }
};
struct Idle : Component {
    RS_COMPONENT(Idle)
};
}  // namespace

// A crowd spawned and cleared: objects with three components each, created then destroyed.
static void BM_CreateDestroyObjects(benchmark::State& state) {
    Runtime rt;
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            GameObject* go = GameObject::Create("p");
            go->AddComponent<Spinner>();
            go->AddComponent<Idle>();
            go->AddComponent<Idle>();
            Destroy(go);
        }
        rt.Frame(1.f / 60.f);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CreateDestroyObjects)->Arg(1000)->Arg(10000);

// One frame with N updating components beside 4N that have no per-frame hooks.
static void BM_FrameWithUpdates(benchmark::State& state) {
    Runtime rt;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        GameObject* go = GameObject::Create("p");
        go->AddComponent<Spinner>();
        for (int k = 0; k < 4; ++k) go->AddComponent<Idle>();
    }
    rt.Frame(1.f / 60.f);
    for (auto _ : state) rt.Frame(1.f / 60.f);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FrameWithUpdates)->Arg(300)->Arg(1000);

// Instantiating a vehicle-sized template (a root with 40 children).
static void BM_InstantiateTemplate(benchmark::State& state) {
    Runtime rt;
    GameObject* tpl = GameObject::CreateTemplate("Bus");
    for (int i = 0; i < 40; ++i) GameObject::Create("part", tpl->transform())->AddComponent<Idle>();
    tpl->AddComponent<Spinner>();
    for (auto _ : state) {
        Destroy(Instantiate(tpl));
        rt.Frame(1.f / 60.f);
    }
}
BENCHMARK(BM_InstantiateTemplate);

BENCHMARK_MAIN();
