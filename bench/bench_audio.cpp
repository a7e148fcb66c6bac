// Sound costs: mixing one 1/60 s frame (800 samples at 48 kHz) with 32 voices sounding, at
// mixed playback rates, through the limiter; and making every game sound at start-up.
#include <benchmark/benchmark.h>

#include <vector>

#include "content/audio/GameSounds.h"
#include "engine/audio/Mixer.h"

using namespace engine;

static void BM_MixFrame32Voices(benchmark::State& state) {
    Mixer m(kAudioSampleRate, 32);
    std::vector<SoundId> ids;
    for (content::GameSound& s : content::SynthesiseGameSounds()) {
        SoundOptions o = s.options;
        o.maxVoices = 32;
        ids.push_back(m.Add(std::make_shared<const Sound>(std::move(s.sound)), o));
    }
    // Loops, so all 32 keep sounding for the whole run; rates 0.8..1.6 as pops use them.
    for (int i = 0; i < 32; ++i)
        m.Play(ids[static_cast<size_t>(i) % ids.size()], {.volume = 0.5f, .rate = 0.8f + 0.025f * static_cast<float>(i), .loop = true});
    std::vector<float> out(kAudioSampleRate / 60);
    for (auto _ : state) {
        m.Mix(out.data(), static_cast<int>(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["voices"] = m.ActiveVoices();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_MixFrame32Voices)->Unit(benchmark::kMicrosecond);

static void BM_SynthesiseGameSounds(benchmark::State& state) {
    size_t samples = 0;
    for (auto _ : state) {
        std::vector<content::GameSound> all = content::SynthesiseGameSounds();
        samples = 0;
        for (const auto& s : all) samples += s.sound.samples.size();
        benchmark::DoNotOptimize(all.data());
    }
    state.counters["sounds_s"] = static_cast<double>(samples) / kAudioSampleRate;
}
BENCHMARK(BM_SynthesiseGameSounds)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
