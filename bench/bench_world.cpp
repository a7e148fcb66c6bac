// World build time: EnvironmentSpawner::Init for a fresh city, nature and beach world, and a
// city restored from its saved text. Goal: under 10 ms, so the build fits in one frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "content/world/WorldContent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/save/Prefs.h"
#include "game/GameController.h"
#include "game/TData.h"
#include "world/EnvironmentSpawner.h"

namespace {

// Six entries, matching the indices 0 to 5 that Prepare hands to the spawner; Bridge appears
// twice, at 1 and 5.
const std::vector<LevelType> kKinds{LevelType::Simple,    LevelType::Bridge, LevelType::DoubleRoad,
                                    LevelType::Crossroad, LevelType::Bonus,  LevelType::Bridge};

// A main scene's world part with its templates built, ready for Init.
EnvironmentSpawner* Prepare(int envIdx) {
    // Static state outlives a Runtime, so it is reset before each new controller is made.
    GameController::ResetStaticState();
    // The same seed each time, so iterations start from the same random sequence and their times
    // can be compared.
    engine::Random::InitState(77);
    engine::GameObject* go = engine::GameObject::Create("GameController");
    // Deactivated before the controller is added, so the component joins an object that is already
    // inactive.
    go->SetActive(false);
    auto* gc = go->AddComponent<GameController>();
    gc->isLevel = false;
    for (LevelType k : kKinds) {
        LevelData d;
        d.levelType = k;
        gc->levelDatasVariety.push_back(d);
    }
    // Builds into the active scene of the current Runtime, so the caller must have created one.
    // The spawner searched for next comes from this call.
    content::BuildWorld(*engine::Runtime::Get().activeScene());
    auto* env = engine::FindObjectOfType<EnvironmentSpawner>();
    env->SetBridgeDataFromLvl({0, 1, 2, 3, 4, 5});
    // Stored before returning, so the choice of world is in place when the caller runs Init.
    TData::Set(Data::EnvIdx, envIdx);
    return env;
}

void BuildWorld(benchmark::State& state, int envIdx, bool restore) {
    engine::Log::SetPrintLevel(engine::LogLevel::Error);
    content::RegisterWorld();
    // Preferences stay in memory, so the repeated DeleteAll calls work on that store.
    engine::Prefs::OpenInMemory();
    std::string saved;
    // Builds one world first to obtain its saved text. The block's own Runtime ends with it, while
    // the text survives in the string outside.
    if (restore) {
        engine::Prefs::DeleteAll();
        engine::Runtime rt;
        Prepare(envIdx)->Init();
        // Index 0 has its own key; other indices use the nature key. The loop must write back to
        // the same key.
        saved = TData::Get<std::string>(envIdx == 0 ? Data::PfDatas : Data::NaturePfDatas);
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Wipes what the previous iteration stored, since a fresh build must not find a saved
        // world. In restore runs the text is put back only after this.
        engine::Prefs::DeleteAll();
        if (restore) TData::Set(envIdx == 0 ? Data::PfDatas : Data::NaturePfDatas, saved);
        auto rt = std::make_unique<engine::Runtime>();
        EnvironmentSpawner* env = Prepare(envIdx);
        state.ResumeTiming();
        // The one call that is timed: setup before it and teardown after it run with the timer
        // paused.
        env->Init();
        state.PauseTiming();
        benchmark::DoNotOptimize(env->currentEnv.get());
        // Destroyed explicitly while paused; leaving it to the end of the scope would add the
        // teardown to the measured time.
        rt.reset();
        state.ResumeTiming();
    }
}

void BM_WorldInitCity(benchmark::State& s) { BuildWorld(s, 0, false); }
void BM_WorldInitNature(benchmark::State& s) { BuildWorld(s, 1, false); }
void BM_WorldInitBeach(benchmark::State& s) { BuildWorld(s, 2, false); }
void BM_WorldRestoreCity(benchmark::State& s) { BuildWorld(s, 0, true); }
void BM_WorldRestoreNature(benchmark::State& s) { BuildWorld(s, 1, true); }

}  // namespace

BENCHMARK(BM_WorldInitCity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorldInitNature)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorldInitBeach)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorldRestoreCity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorldRestoreNature)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
