// The whole game played headless by the built-in player: a group of six levels, and the run of 24
// (and 48) levels. Counters give simulated seconds per wall second, the p99 and the longest frame,
// the peak resident memory, the draw calls per frame in play (the null renderer builds the same
// batches as the window), and for the busiest stop (the level attempt with the longest mean
// frame in play) where a frame's time goes: Bullet's broadphase, narrowphase (solid pairs and the
// trigger fast path apart), solver and the rest of its step, our sync and write-back, contact
// bookkeeping and callbacks, the game's Update, and the render phase (UI layout and batching).
// Also the mean frame by state (in play, behind the end screens, the rest), the frames over the
// 8 ms budget, and how often the UI passes laid the canvases out or rebuilt their node lists.
// BM_BusiestSteps: the physics step alone at the busiest bridge stop with 1, 2 and 4 threads.
// BM_Revive: the frame a lost level is continued after a rewarded video, and the frames after it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/GameSession.h"
#include "app/LevelObserver.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/save/Prefs.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UISystem.h"
#include "game/GameController.h"
#include "vehicles/VehicleMovement.h"
#include "vehicles/VehicleSpawner.h"

using namespace rushstop;

namespace {

// RS_BENCH_SLOW_FRAMES=1: every frame over 8 ms on stderr with where its time went; =2 also the
// component callbacks that took most of it (timed: a little slower).
int SlowFramesDetail() {
    static const int level = [] {
        const char* v = std::getenv("RS_BENCH_SLOW_FRAMES");
        return v && *v ? std::atoi(v) : 0;
    }();
    return level;
}
bool PrintSlowFrames() { return SlowFramesDetail() > 0; }

// RS_BENCH_SEED=N plays seed N instead of 3.
uint64_t BenchSeed() {
    const char* v = std::getenv("RS_BENCH_SEED");
    return v && *v ? std::strtoull(v, nullptr, 10) : 3;
}

// An empty save folder of this process's own under the temp folder (`tag` names the run).
std::string FreshBenchDir(const std::string& tag) {
    std::string dir = std::filesystem::temp_directory_path().string() + "/rushstop-bench-" + tag + "-" +
                      std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    return dir;
}

struct Split {
    long frames = 0;
    double frameMs = 0, updateMs = 0, renderMs = 0;
    engine::PhysicsWorld::PhaseTimes phys;
};

void Add(engine::PhysicsWorld::PhaseTimes& a, const engine::PhysicsWorld::PhaseTimes& now,
         const engine::PhysicsWorld::PhaseTimes& before) {
    a.steps += now.steps - before.steps;
    a.sync += now.sync - before.sync;
    a.broadphase += now.broadphase - before.broadphase;
    a.narrowphase += now.narrowphase - before.narrowphase;
    a.triggerNarrow += now.triggerNarrow - before.triggerNarrow;
    a.solver += now.solver - before.solver;
    a.otherBullet += now.otherBullet - before.otherBullet;
    a.writeBack += now.writeBack - before.writeBack;
    a.contacts += now.contacts - before.contacts;
    a.callbacks += now.callbacks - before.callbacks;
}

void RunAutoplay(benchmark::State& state, int levels, bool split) {
    double simSeconds = 0, wallSeconds = 0, p99 = 0, maxMs = 0;
    long frames = 0, playFrames = 0, drawSum = 0;
    int drawMax = 0, wins = 0, played = 0;
    // Wall time by the state the frame began in (Playing, the end screens, the rest), and the
    // frames over the 8 ms budget.
    double playMs = 0, endMs = 0, otherMs = 0;
    long playN = 0, endN = 0, otherN = 0, over8 = 0;
    Split busiest;
    engine::UISystem::Counts uiCounts;  // of the last scene's UI system
    int run = 0;
    for (auto _ : state) {
        const std::string dir = FreshBenchDir("run" + std::to_string(run++));
        Options o;
        o.headless = true;
        o.autoplay = true;
        o.levels = levels;
        o.seed = BenchSeed();
        o.rewarded = true;  // skips keep a hard level from ending the run early
        o.frames = 60L * 60 * 20 * std::max(1, levels / 6);
        GameSession s(o, dir);
        std::string error;
        if (!s.Start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        std::map<int, Split> byAttempt;  // levels ended before it -> its frames in play
        engine::PhysicsWorld::PhaseTimes before;
        bool profiling = false;
        auto t0 = std::chrono::steady_clock::now();
        while (true) {
            engine::PhysicsWorld* world = engine::PhysicsWorld::Find();
            if (split && world && !profiling) {
                world->SetProfiling(true);
                profiling = true;
                before = {};
            }
            const bool playing = GameController::IsPlaying();
            const bool ended = GameController::IsGameOver() || GameController::IsLevelCompleted();
            const int attempt = s.levels() ? s.levels()->levelsEnded() : 0;
            if (SlowFramesDetail() > 1 && engine::Runtime::Exists()) engine::Runtime::Get().SetCallProfiling(true);
            const auto f0 = std::chrono::steady_clock::now();
            if (!s.Step()) break;
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - f0).count();
            over8 += ms > 8.0;
            if (ms > 8.0 && PrintSlowFrames()) {
                const auto& st = engine::Runtime::Get().lastFrameStats();
                std::fprintf(stderr,
                             "slow frame %ld (level %d, state %d): %.2f ms = starts %.2f, fixed %.2f, update %.2f, "
                             "render %.2f, destroys %.2f, scene loads %.2f\n",
                             static_cast<long>(s.frame()), GameController::Level, static_cast<int>(GameController::State()), ms,
                             st.startMs, st.fixedMs, st.updateMs, st.renderMs, st.destroyMs, st.loadMs);
                if (SlowFramesDetail() > 1) {
                    const auto calls = engine::Runtime::Get().lastFrameCalls();
                    for (size_t i = 0; i < calls.size() && i < 8 && calls[i].ms >= 0.3; ++i)
                        std::fprintf(stderr, "    %.2f ms %s::%s (x%d)\n", calls[i].ms, calls[i].type,
                                     calls[i].what.c_str(), calls[i].calls);
                }
            }
            if (playing) {
                playMs += ms;
                ++playN;
            } else if (ended) {
                endMs += ms;
                ++endN;
            } else {
                otherMs += ms;
                ++otherN;
            }
            engine::PhysicsWorld* after = engine::PhysicsWorld::Find();
            if (after != world) profiling = false;  // a fresh world (a test runtime): start again
            if (!playing || !engine::Runtime::Exists()) continue;
            if (auto* r = engine::Runtime::Get().GetSystem<engine::Renderer>()) {
                drawMax = std::max(drawMax, r->stats().drawCalls);
                drawSum += r->stats().drawCalls;
                ++playFrames;
            }
            if (!split || !after) continue;
            Split& sp = byAttempt[attempt];
            const auto& st = engine::Runtime::Get().lastFrameStats();
            sp.frames++;
            sp.frameMs += ms;
            sp.updateMs += st.updateMs;
            sp.renderMs += st.renderMs;
            Add(sp.phys, after->phaseTimes(), before);
            before = after->phaseTimes();
        }
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (engine::Runtime::Exists())
            if (auto* ui = engine::Runtime::Get().GetSystem<engine::UISystem>()) uiCounts = ui->counts();
        frames += s.frame();
        simSeconds += static_cast<double>(s.frame()) / 60.0;
        p99 = std::max(p99, s.report().Percentile(99));
        maxMs = std::max(maxMs, s.report().MaxFrameMs());
        for (const LevelRecord& l : s.report().levels()) {
            ++played;
            wins += l.result == "won" || l.result == "skipped";
        }
        for (auto& [k, sp] : byAttempt)
            if (sp.frames >= 120 && (busiest.frames == 0 || sp.frameMs / static_cast<double>(sp.frames) >
                                                                busiest.frameMs / static_cast<double>(busiest.frames)))
                busiest = sp;
        s.Finish();
        std::filesystem::remove_all(dir);
    }
    state.counters["sim_s_per_wall_s"] = wallSeconds > 0 ? simSeconds / wallSeconds : 0;
    state.counters["p99_frame_ms"] = p99;
    state.counters["max_frame_ms"] = maxMs;
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(std::max(1, run));
    state.counters["levels_won"] = wins;
    state.counters["levels_played"] = played;
    state.counters["peak_rss_mb"] = RunReport::PeakRssMb();
    state.counters["frames_over_8ms"] = static_cast<double>(over8);
    state.counters["play_frame_ms"] = playN ? playMs / static_cast<double>(playN) : 0;
    state.counters["end_screen_frame_ms"] = endN ? endMs / static_cast<double>(endN) : 0;
    state.counters["end_screen_frames"] = static_cast<double>(endN);
    state.counters["other_frame_ms"] = otherN ? otherMs / static_cast<double>(otherN) : 0;
    // The UI passes (render and hit tests) that laid the canvases out, and those that rebuilt the
    // node lists (of the last main scene).
    state.counters["ui_layout_share"] = uiCounts.passes ? static_cast<double>(uiCounts.layouts) / static_cast<double>(uiCounts.passes) : 0;
    state.counters["ui_rebuild_share"] = uiCounts.passes ? static_cast<double>(uiCounts.rebuilds) / static_cast<double>(uiCounts.passes) : 0;
    state.counters["play_draw_calls_max"] = drawMax;
    state.counters["play_draw_calls_mean"] = playFrames ? static_cast<double>(drawSum) / static_cast<double>(playFrames) : 0;
    if (split && busiest.frames > 0) {
        const double n = static_cast<double>(busiest.frames);
        const auto& p = busiest.phys;
        state.counters["busy_frame_ms"] = busiest.frameMs / n;
        state.counters["busy_broadphase_ms"] = p.broadphase / n;
        state.counters["busy_narrow_solid_ms"] = (p.narrowphase - p.triggerNarrow) / n;
        state.counters["busy_narrow_trigger_ms"] = p.triggerNarrow / n;
        state.counters["busy_solver_ms"] = p.solver / n;
        state.counters["busy_bullet_other_ms"] = p.otherBullet / n;
        state.counters["busy_sync_ms"] = (p.sync + p.writeBack) / n;
        state.counters["busy_contacts_ms"] = p.contacts / n;
        state.counters["busy_callbacks_ms"] = p.callbacks / n;
        state.counters["busy_update_ms"] = busiest.updateMs / n;
        state.counters["busy_render_ui_ms"] = busiest.renderMs / n;
    }
}

// The main scene reloaded at a level, as after every ended level: the load frame (the old scene
// with its crowd taken down, the new one built) and the frame after it (the level's Start and the
// first draw), each timed over `kReloads` reloads with the crowd fully placed before each, and the
// longest of the 40 frames after. The frames are separate functions so that callgrind can count
// their instructions alone (noipa: identical bodies are not folded into one):
//   valgrind --tool=callgrind --toggle-collect='*LoadFrame*' bench_game --benchmark_filter=LevelLoad/15
constexpr int kReloads = 12;

[[gnu::noipa]] double LoadFrame(GameSession& s) {
    engine::SceneManager::LoadScene("Main");
    const auto t0 = std::chrono::steady_clock::now();
    s.Step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

[[gnu::noipa]] double StartFrame(GameSession& s) {
    const auto t0 = std::chrono::steady_clock::now();
    s.Step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// One of the 40 frames after it (the crowd placed, the rest of the route merged, the old scene
// freed).
[[gnu::noipa]] double FollowingFrame(GameSession& s) {
    const auto t0 = std::chrono::steady_clock::now();
    s.Step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_LevelLoad(benchmark::State& state) {
    std::vector<double> load, start, next;
    for (auto _ : state) {
        const std::string dir = FreshBenchDir("load");
        Options o;
        o.headless = true;
        o.seed = BenchSeed();
        o.startLevel = static_cast<int>(state.range(0));
        GameSession s(o, dir);
        std::string error;
        if (!s.Start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (int i = 0; i < 60; ++i) s.Step();
        for (int r = 0; r < kReloads; ++r) {
            load.push_back(LoadFrame(s));
            start.push_back(StartFrame(s));
            // The frames after it, while the crowd is being placed: the longest of them.
            double worst = 0;
            for (int i = 0; i < 40; ++i) worst = std::max(worst, FollowingFrame(s));
            next.push_back(worst);
        }
        s.Finish();
        std::filesystem::remove_all(dir);
    }
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["load_frame_ms"] = median(load);
    state.counters["start_frame_ms"] = median(start);
    state.counters["worst_following_ms"] = median(next);
    state.counters["load_frame_max_ms"] = load.empty() ? 0 : *std::max_element(load.begin(), load.end());
    state.counters["start_frame_max_ms"] = start.empty() ? 0 : *std::max_element(start.begin(), start.end());
}

// The busiest physics steps: bridge level 29 (hundreds waiting, boats loading), one attempt by the
// built-in player with videos off, the step spread over 1, 2 and 4 threads (the same play in
// each). Wall time per step (the mean, the mean of the busiest tenth of the steps, the longest)
// and CPU time per step over all threads (what the workers cost on top).
void BM_BusiestSteps(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    std::vector<double> wall;
    engine::PhysicsWorld::PhaseTimes total;
    for (auto _ : state) {
        const std::string dir = FreshBenchDir("steps");
        Options o;
        o.headless = true;
        o.autoplay = true;
        o.levels = 1;
        o.seed = BenchSeed();
        o.startLevel = 29;
        o.rewarded = false;
        o.threads = threads;
        GameSession s(o, dir);
        std::string error;
        if (!s.Start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        engine::PhysicsWorld* world = nullptr;
        while (true) {
            if (!world && (world = engine::PhysicsWorld::Find())) world->SetProfiling(true);
            const long long before = world ? world->stepCount() : 0;
            if (!s.Step()) break;
            if (world && world->stepCount() == before + 1) wall.push_back(world->lastStepMs());
        }
        if (world) total = world->phaseTimes();
        s.Finish();
        std::filesystem::remove_all(dir);
    }
    std::sort(wall.begin(), wall.end());
    const size_t n = wall.size(), tenth = std::max<size_t>(1, n / 10);
    double sum = 0, busy = 0;
    for (size_t i = 0; i < n; ++i) {
        sum += wall[i];
        if (i >= n - tenth) busy += wall[i];
    }
    state.counters["threads"] = threads;
    state.counters["step_ms"] = n ? sum / static_cast<double>(n) : 0;
    state.counters["busiest_tenth_step_ms"] = n ? busy / static_cast<double>(tenth) : 0;
    state.counters["max_step_ms"] = n ? wall.back() : 0;
    const double steps = static_cast<double>(std::max<long long>(1, total.steps));
    state.counters["cpu_ms_per_step"] = total.cpu / steps;
    state.counters["narrowphase_ms_per_step"] = total.narrowphase / steps;
}


// A level lost the way a player loses it and continued after the video: level N opened on a fresh
// save, started with a tap, the touch held at the stop until the vehicle bursts (or, on a
// crossroad, until a car strikes it), the lose screen shown for 5 s (what sleeps behind it has
// gone to sleep), and then the watched video's continue. The revive frame is a function of its
// own for callgrind:
//   valgrind --tool=callgrind --toggle-collect='*ReviveFrame*' bench_game --benchmark_filter=Revive/16
// and so are the 40 frames after it (the crowd placed again, the old one freed).
// `call` is set to the milliseconds of the continue itself (the rest of the frame is in the
// runtime's frame figures).
[[gnu::noipa]] double ReviveFrame(GameSession& s, double& call) {
    const auto t0 = std::chrono::steady_clock::now();
    if (GameController* gc = GameController::Instance()) gc->OnRevive();
    call = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    s.Step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

[[gnu::noipa]] double FrameAfterRevive(GameSession& s) {
    const auto t0 = std::chrono::steady_clock::now();
    s.Step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Revive(benchmark::State& state) {
    std::vector<double> revive, next;
    double call = 0, update = 0, destroys = 0;
    int revived = 0;
    for (auto _ : state) {
        const std::string dir = FreshBenchDir("revive");
        Options o;
        o.headless = true;
        o.seed = BenchSeed();
        o.startLevel = static_cast<int>(state.range(0));
        o.rewarded = true;
        GameSession s(o, dir);
        std::string error;
        if (!s.Start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        engine::Prefs::SetInt("HalloweenPopUp", 1);  // the seasonal panel already put away
        const glm::vec2 field{270.f, 480.f};  // the play field, no UI over it
        for (int i = 0; i < 60; ++i) s.Step();
        engine::Input::Queue({engine::PointerAction::Press, field});
        s.Step();
        engine::Input::Queue({engine::PointerAction::Release, field});
        s.Step();
        // Held from the moment the first vehicle stands at the stop, until the level is lost.
        bool held = false;
        for (int i = 0; i < 60 * 120 && !GameController::IsGameOver(); ++i) {
            vehicles::VehicleSpawner* vs = vehicles::VehicleSpawner::Instance();
            if (!held && vs && vs->isBusStopped()) {
                engine::Input::Queue({engine::PointerAction::Press, field});
                held = true;
            }
            s.Step();
        }
        engine::Input::Queue({engine::PointerAction::Release, field});
        if (!GameController::IsGameOver()) {
            std::fprintf(stderr, "level %d (%s): state %d, held %d\n", GameController::Level,
                         ToString(GameController::levelType()), static_cast<int>(GameController::State()), held);
            state.SkipWithError("the level was not lost by holding");
            s.Finish();
            std::filesystem::remove_all(dir);
            return;
        }
        for (int i = 0; i < 300; ++i) s.Step();
        double c = 0;
        revive.push_back(ReviveFrame(s, c));
        call += c;
        const auto& st = engine::Runtime::Get().lastFrameStats();
        update += st.updateMs;
        destroys += st.destroyMs;
        revived += GameController::IsPlaying();
        double worst = 0;
        for (int i = 0; i < 40; ++i) worst = std::max(worst, FrameAfterRevive(s));
        next.push_back(worst);
        s.Finish();
        std::filesystem::remove_all(dir);
    }
    const double n = static_cast<double>(std::max<size_t>(1, revive.size()));
    std::sort(revive.begin(), revive.end());
    std::sort(next.begin(), next.end());
    state.counters["revive_frame_ms"] = revive.empty() ? 0 : revive[revive.size() / 2];
    state.counters["revive_call_ms"] = call / n;
    state.counters["revive_update_ms"] = update / n;
    state.counters["revive_destroys_ms"] = destroys / n;
    state.counters["worst_following_ms"] = next.empty() ? 0 : next[next.size() / 2];
    state.counters["revived"] = revived;
}

void BM_AutoplayGroupOfSix(benchmark::State& state) { RunAutoplay(state, 6, false); }
void BM_AutoplayLevels(benchmark::State& state) { RunAutoplay(state, static_cast<int>(state.range(0)), false); }
// The same 24 levels with the physics clocks on (slightly slower): the busiest stop's split.
void BM_AutoplaySplit(benchmark::State& state) { RunAutoplay(state, 24, true); }

}  // namespace

BENCHMARK(BM_AutoplayGroupOfSix)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_AutoplayLevels)->Arg(24)->Arg(48)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LevelLoad)->Arg(1)->Arg(15)->Arg(21)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoplaySplit)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Revive)->Arg(4)->Arg(16)->Arg(22)->Arg(26)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusiestSteps)->Arg(1)->Arg(2)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
