#include "content/audio/GameSounds.h"

#include <cmath>

#include "engine/audio/Synth.h"

namespace content {

namespace {
using engine::AudioBus;
using engine::SoundOptions;
using namespace engine::synth;

// Note frequencies (Hz), equal temperament from A4 = 440.
float Note(int semitonesFromA4) { return 440.f * std::pow(2.f, semitonesFromA4 / 12.f); }
constexpr int C5 = 3, E5 = 7, G5 = 10, C6 = 15, E6 = 19, G6 = 22, C7 = 27;

// A boarding passenger: a short rising bubble with a click on top. The game plays it faster
// (higher) as the vehicle fills.
engine::Sound Pop() {
    return Render("pop", 0.09f,
                  {{.wave = Wave::Sine, .length = 0.08f, .freq = 520, .freqEnd = 980, .amp = 0.8f, .attack = 0.002f, .decay = 0.025f},
                   {.wave = Wave::Triangle, .length = 0.05f, .freq = 1040, .freqEnd = 1900, .amp = 0.2f, .attack = 0.001f, .decay = 0.015f},
                   {.wave = Wave::Noise, .length = 0.006f, .amp = 0.25f, .attack = 0.0005f, .decay = 0.002f,
                    .filter = FilterKind::HighPass, .cutoff = 3000, .seed = 11}},
                  0.5f);
}

// An overloaded body: stick-slip grinding, a saw through resonant band-passes with a fast
// grainy tremolo and a slow wobble.
engine::Sound Creak() {
    return Render("creak", 0.7f,
                  {{.wave = Wave::Saw, .length = 0.7f, .freq = 72, .freqEnd = 96, .amp = 0.9f, .attack = 0.08f, .release = 0.25f,
                    .vibratoHz = 5.5f, .vibratoDepth = 0.08f, .tremoloHz = 23, .tremoloDepth = 0.75f,
                    .filter = FilterKind::BandPass, .cutoff = 650, .cutoffEnd = 900, .q = 4},
                   {.wave = Wave::Saw, .start = 0.1f, .length = 0.55f, .freq = 104, .freqEnd = 118, .amp = 0.35f, .attack = 0.05f,
                    .release = 0.2f, .tremoloHz = 31, .tremoloDepth = 0.8f, .filter = FilterKind::BandPass, .cutoff = 1400, .q = 6}},
                  0.45f);
}

// The burst: a noise blast closing from bright to dull over a falling thump.
engine::Sound Bang() {
    return Render("bang", 0.75f,
                  {{.wave = Wave::Noise, .length = 0.75f, .amp = 1.f, .attack = 0.001f, .decay = 0.12f,
                    .filter = FilterKind::LowPass, .cutoff = 8000, .cutoffEnd = 250, .q = 0.8f, .seed = 3},
                   {.wave = Wave::Sine, .length = 0.6f, .freq = 110, .freqEnd = 38, .amp = 0.9f, .attack = 0.001f, .decay = 0.18f},
                   {.wave = Wave::Square, .length = 0.3f, .freq = 60, .freqEnd = 30, .amp = 0.3f, .attack = 0.001f, .decay = 0.08f,
                    .filter = FilterKind::LowPass, .cutoff = 400}},
                  0.9f);
}

// Debris raining down after the bang: short ringing noise grains, denser early.
engine::Sound Debris() {
    std::vector<Layer> layers;
    uint32_t lcg = 12345;
    auto next = [&lcg] {
        lcg = lcg * 1664525u + 1013904223u;
        return static_cast<float>(lcg >> 8) / 16777216.f;  // 0..1
    };
    for (int i = 0; i < 18; ++i) {
        float u = next();
        float at = 0.04f + 1.0f * u * u;
        float amp = 0.9f * (1.f - 0.6f * at);
        Layer grain{.wave = Wave::Noise, .start = at, .length = 0.03f + 0.03f * next(), .amp = amp, .attack = 0.0005f,
                    .decay = 0.01f, .filter = FilterKind::BandPass, .cutoff = 1800 + 3200 * next(), .q = 5,
                    .seed = static_cast<uint32_t>(100 + i)};
        layers.push_back(grain);
        if (i % 4 == 0)  // now and then a heavier piece lands: a low clunk
            layers.push_back({.wave = Wave::Sine, .start = at, .length = 0.06f, .freq = 300 + 200 * next(), .freqEnd = 200,
                              .amp = 0.5f * amp, .attack = 0.001f, .decay = 0.02f});
    }
    return Render("debris", 1.2f, layers, 0.45f);
}

// Pneumatic doors: a hiss; closing ends on a soft thunk.
engine::Sound DoorOpen() {
    return Render("door_open", 0.35f,
                  {{.wave = Wave::Noise, .length = 0.33f, .amp = 0.8f, .attack = 0.02f, .decay = 0.12f,
                    .filter = FilterKind::HighPass, .cutoff = 2500, .seed = 21},
                   {.wave = Wave::Noise, .length = 0.25f, .amp = 0.4f, .attack = 0.03f, .decay = 0.08f,
                    .filter = FilterKind::BandPass, .cutoff = 5000, .cutoffEnd = 3000, .q = 1, .seed = 22},
                   {.wave = Wave::Sine, .length = 0.012f, .freq = 900, .amp = 0.3f, .attack = 0.001f, .decay = 0.004f}},
                  0.35f);
}

engine::Sound DoorClose() {
    return Render("door_close", 0.4f,
                  {{.wave = Wave::Noise, .length = 0.22f, .amp = 0.6f, .attack = 0.015f, .decay = 0.08f, .release = 0.05f,
                    .filter = FilterKind::HighPass, .cutoff = 2500, .seed = 23},
                   {.wave = Wave::Sine, .start = 0.2f, .length = 0.18f, .freq = 140, .freqEnd = 70, .amp = 0.9f, .attack = 0.001f,
                    .decay = 0.05f},
                   {.wave = Wave::Noise, .start = 0.2f, .length = 0.08f, .amp = 0.4f, .attack = 0.001f, .decay = 0.03f,
                    .filter = FilterKind::LowPass, .cutoff = 600, .seed = 24}},
                  0.45f);
}

// Pulling away: an engine revving up, its firing pulses as a tremolo.
engine::Sound Departure() {
    return Render("departure", 1.4f,
                  {{.wave = Wave::Saw, .length = 1.4f, .freq = 55, .freqEnd = 120, .amp = 0.8f, .attack = 0.15f, .release = 0.5f,
                    .tremoloHz = 18, .tremoloDepth = 0.3f, .filter = FilterKind::LowPass, .cutoff = 300, .cutoffEnd = 900,
                    .q = 1.2f},
                   {.wave = Wave::Square, .length = 1.4f, .freq = 27.5f, .freqEnd = 60, .amp = 0.4f, .attack = 0.2f, .release = 0.5f,
                    .filter = FilterKind::LowPass, .cutoff = 200}},
                  0.5f);
}

// Coins paid in: "ka-ching", two bell tones a fourth apart with an inharmonic partial.
engine::Sound Coins() {
    return Render("coins", 0.36f,
                  {{.wave = Wave::Sine, .length = 0.09f, .freq = Note(G6), .amp = 0.6f, .attack = 0.001f, .decay = 0.04f},
                   {.wave = Wave::Sine, .start = 0.07f, .length = 0.29f, .freq = Note(C7), .amp = 0.7f, .attack = 0.001f, .decay = 0.1f},
                   {.wave = Wave::Sine, .start = 0.07f, .length = 0.2f, .freq = Note(C7) * 2.76f, .amp = 0.2f, .attack = 0.001f,
                    .decay = 0.04f},
                   {.wave = Wave::Noise, .length = 0.01f, .amp = 0.2f, .attack = 0.0005f, .decay = 0.003f,
                    .filter = FilterKind::HighPass, .cutoff = 6000, .seed = 31}},
                  0.45f);
}

// A rating word: `level` 0 (bad) .. 4 (amazing). Bad is a dull falling bonk; better ratings
// climb a major arpeggio with more notes, higher and through a brighter filter, amazing with a
// sparkle on top.
engine::Sound Rating(int level) {
    std::vector<Layer> layers;
    if (level <= 0) {
        layers.push_back({.wave = Wave::Triangle, .length = 0.3f, .freq = 220, .freqEnd = 165, .amp = 0.8f, .attack = 0.003f,
                          .decay = 0.1f, .filter = FilterKind::LowPass, .cutoff = 900});
        return Render("rating_0", 0.32f, layers, 0.4f);
    }
    const int notes[] = {C5, E5, G5, C6, E6};
    float cutoff = 1200.f * static_cast<float>(level + 1);
    float step = 0.07f;
    for (int i = 0; i <= level; ++i) {
        int n = notes[i] + (level >= 3 ? 12 : 0);
        float at = step * i;
        float len = i == level ? 0.4f : 0.16f;
        layers.push_back({.wave = Wave::Saw, .start = at, .length = len, .freq = Note(n), .amp = 0.5f, .attack = 0.003f,
                          .decay = i == level ? 0.15f : 0.06f, .filter = FilterKind::LowPass, .cutoff = cutoff, .q = 0.9f});
        layers.push_back({.wave = Wave::Sine, .start = at, .length = len, .freq = Note(n), .amp = 0.5f, .attack = 0.002f,
                          .decay = i == level ? 0.2f : 0.08f});
    }
    if (level >= 4)
        layers.push_back({.wave = Wave::Noise, .start = 0.2f, .length = 0.35f, .amp = 0.15f, .attack = 0.05f, .decay = 0.12f,
                          .release = 0.15f, .filter = FilterKind::HighPass, .cutoff = 7000, .seed = 41});
    float len = step * level + 0.42f;
    return Render("rating_" + std::to_string(level), len, layers, 0.3f + 0.04f * level);
}

// Level won: an arpeggio up to a held chord, with a shimmer.
engine::Sound Win() {
    std::vector<Layer> layers;
    const int notes[] = {C5, E5, G5, C6};
    for (int i = 0; i < 4; ++i) {
        float at = 0.11f * i;
        float len = i == 3 ? 1.2f : 0.3f;
        layers.push_back({.wave = Wave::Triangle, .start = at, .length = len, .freq = Note(notes[i]), .amp = 0.6f,
                          .attack = 0.004f, .decay = i == 3 ? 0.45f : 0.12f});
        layers.push_back({.wave = Wave::Sine, .start = at, .length = len, .freq = 2 * Note(notes[i]), .amp = 0.2f,
                          .attack = 0.004f, .decay = i == 3 ? 0.3f : 0.08f});
    }
    for (int n : {E5, G5})  // the chord under the last note
        layers.push_back({.wave = Wave::Triangle, .start = 0.33f, .length = 1.2f, .freq = Note(n), .amp = 0.3f, .attack = 0.01f,
                          .decay = 0.5f});
    layers.push_back({.wave = Wave::Noise, .start = 0.33f, .length = 0.9f, .amp = 0.08f, .attack = 0.1f, .decay = 0.3f,
                      .release = 0.4f, .filter = FilterKind::HighPass, .cutoff = 8000, .seed = 51});
    return Render("win", 1.6f, layers, 0.55f);
}

// Level lost: a sad trombone, four falling notes through an opening wah, the last one wavering.
engine::Sound Lose() {
    std::vector<Layer> layers;
    const int notes[] = {-2, -3, -4, -5};  // G4, F#4, F4, E4
    for (int i = 0; i < 4; ++i) {
        float at = 0.33f * i;
        bool last = i == 3;
        layers.push_back({.wave = Wave::Saw, .start = at, .length = last ? 0.85f : 0.3f, .freq = Note(notes[i]),
                          .freqEnd = last ? Note(notes[i]) * 0.97f : 0.f, .amp = 0.6f, .attack = 0.03f, .release = 0.12f,
                          .vibratoHz = last ? 5.f : 0.f, .vibratoDepth = last ? 0.025f : 0.f, .filter = FilterKind::LowPass,
                          .cutoff = 400, .cutoffEnd = 1500, .q = 2.5f});
    }
    return Render("lose", 1.9f, layers, 0.5f);
}

// A button: a tiny tick.
engine::Sound Click() {
    return Render("click", 0.04f,
                  {{.wave = Wave::Sine, .length = 0.03f, .freq = 2200, .freqEnd = 1500, .amp = 0.7f, .attack = 0.0005f,
                    .decay = 0.006f},
                   {.wave = Wave::Noise, .length = 0.004f, .amp = 0.3f, .attack = 0.0002f, .decay = 0.0015f,
                    .filter = FilterKind::HighPass, .cutoff = 4000, .seed = 61}},
                  0.35f);
}

// The star chest: a creaking lid, a pop as it opens, then a rising shimmer.
engine::Sound ChestOpen() {
    std::vector<Layer> layers{
        {.wave = Wave::Saw, .length = 0.3f, .freq = 180, .freqEnd = 240, .amp = 0.5f, .attack = 0.03f, .release = 0.05f,
         .tremoloHz = 30, .tremoloDepth = 0.7f, .filter = FilterKind::BandPass, .cutoff = 1200, .q = 5},
        {.wave = Wave::Sine, .start = 0.3f, .length = 0.2f, .freq = 160, .freqEnd = 80, .amp = 0.8f, .attack = 0.001f, .decay = 0.06f},
        {.wave = Wave::Noise, .start = 0.3f, .length = 0.8f, .amp = 0.12f, .attack = 0.05f, .decay = 0.3f, .release = 0.3f,
         .filter = FilterKind::HighPass, .cutoff = 6000, .seed = 71}};
    const int notes[] = {E6, G6, C7, E6 + 12};
    for (int i = 0; i < 4; ++i)
        layers.push_back({.wave = Wave::Sine, .start = 0.35f + 0.08f * i, .length = 0.6f, .freq = Note(notes[i]), .amp = 0.35f,
                          .attack = 0.002f, .decay = 0.2f});
    return Render("chest_open", 1.2f, layers, 0.5f);
}

// A card turning over: a rising whoosh, then a chime.
engine::Sound CardReveal() {
    return Render("card_reveal", 0.5f,
                  {{.wave = Wave::Noise, .length = 0.22f, .amp = 0.7f, .attack = 0.12f, .release = 0.06f,
                    .filter = FilterKind::BandPass, .cutoff = 400, .cutoffEnd = 3000, .q = 1.5f, .seed = 81},
                   {.wave = Wave::Sine, .start = 0.18f, .length = 0.32f, .freq = Note(C7) * 0.84f, .amp = 0.5f, .attack = 0.002f,
                    .decay = 0.12f},
                   {.wave = Wave::Sine, .start = 0.18f, .length = 0.25f, .freq = Note(C7) * 1.26f, .amp = 0.25f, .attack = 0.002f,
                    .decay = 0.08f}},
                  0.45f);
}
}  // namespace

std::vector<GameSound> SynthesiseGameSounds() {
    const SoundOptions ui{.maxVoices = 3, .bus = AudioBus::Interface};
    std::vector<GameSound> s;
    // Pops come in floods (a whole crowd in a second): four voices, a new one takes the oldest.
    s.push_back({"pop", Pop(), {.volume = 0.9f, .maxVoices = 4}});
    // One creak at a time; a boarding while it sounds does not restart it.
    s.push_back({"creak", Creak(), {.volume = 0.8f, .maxVoices = 1, .stealOldest = false}});
    s.push_back({"bang", Bang(), {.maxVoices = 1}});
    s.push_back({"debris", Debris(), {.volume = 0.8f, .maxVoices = 1}});
    s.push_back({"door_open", DoorOpen(), {.volume = 0.7f, .maxVoices = 2}});
    s.push_back({"door_close", DoorClose(), {.volume = 0.7f, .maxVoices = 2}});
    s.push_back({"departure", Departure(), {.volume = 0.7f, .maxVoices = 2}});
    s.push_back({"coins", Coins(), {.volume = 0.8f, .maxVoices = 3}});
    for (int level = 0; level <= 4; ++level) s.push_back({"rating_" + std::to_string(level), Rating(level), {.maxVoices = 2}});
    s.push_back({"win", Win(), {.maxVoices = 1, .bus = AudioBus::Interface}});
    s.push_back({"lose", Lose(), {.maxVoices = 1, .bus = AudioBus::Interface}});
    s.push_back({"click", Click(), ui});
    s.push_back({"chest_open", ChestOpen(), {.maxVoices = 1, .bus = AudioBus::Interface}});
    // A hand of cards turns over together: two voices are enough, more only add level.
    s.push_back({"card_reveal", CardReveal(), {.volume = 0.8f, .maxVoices = 2, .bus = AudioBus::Interface}});
    return s;
}

}  // namespace content
