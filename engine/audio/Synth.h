#pragma once
// Synth: the building blocks of the game's sound recipes. A recipe is a list of layers rendered
// into one clip: each layer is an oscillator or noise with a pitch sweep, an envelope and an
// optional resonant filter whose cutoff may sweep too. Everything is deterministic: noise comes
// from the layer's own seed, never from the game's random generator, so making the sounds never
// shifts the game's draws.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/audio/Sound.h"

namespace engine::synth {

enum class Wave { Sine, Triangle, Square, Saw, Noise };
enum class FilterKind { None, LowPass, HighPass, BandPass };

struct Layer {
    Wave wave = Wave::Sine;
    float start = 0.f;        // seconds into the clip
    float length = 0.1f;      // seconds
    float freq = 440.f;       // Hz at the start (oscillators)
    float freqEnd = 0.f;      // Hz at the end; 0 keeps `freq`. The sweep is exponential.
    float amp = 0.5f;         // peak amplitude before the clip is normalised
    float attack = 0.002f;    // seconds of linear rise
    float decay = 0.f;        // seconds of exponential fall time constant after the attack; 0: flat
    float release = 0.005f;   // seconds of linear fade at the end (no click when the layer stops)
    float vibratoHz = 0.f;    // frequency wobble rate
    float vibratoDepth = 0.f; // wobble depth as a fraction of the frequency
    float tremoloHz = 0.f;    // amplitude wobble rate
    float tremoloDepth = 0.f; // 0..1
    float pulseWidth = 0.5f;  // square waves: fraction of the period high
    FilterKind filter = FilterKind::None;
    float cutoff = 1000.f;    // Hz at the start
    float cutoffEnd = 0.f;    // Hz at the end; 0 keeps `cutoff`
    float q = 0.7f;           // resonance (0.5 gentle .. 10 ringing)
    uint32_t seed = 1;        // noise layers
};

// Renders `layers` into a clip of `seconds` (at kAudioSampleRate) and scales it so its peak is
// `peak` (0 leaves the level as mixed). The clip ends in silence.
Sound Render(std::string name, float seconds, std::initializer_list<Layer> layers, float peak = 0.8f);
Sound Render(std::string name, float seconds, const std::vector<Layer>& layers, float peak = 0.8f);

// Adds one layer into `out` (samples at `rate`), growing nothing: samples past the end are dropped.
void AddLayer(std::vector<float>& out, int rate, const Layer& layer);

// Scales `samples` so that their largest magnitude is `peak` (nothing for silence).
void Normalize(std::vector<float>& samples, float peak);

// Measurements used by the tests and the capture report.
float Peak(const float* samples, size_t n);
float Rms(const float* samples, size_t n);
// Zero crossings per second of `samples` (a rough pitch for clean tones: 2 per period).
float ZeroCrossingRate(const float* samples, size_t n, int rate);

}  // namespace engine::synth
