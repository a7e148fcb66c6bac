/*
 * Builds sound clips from layers of simple waveforms. Render makes a silent buffer, AddLayer adds
 * each layer onto it, then the result is scaled to the wanted peak and its end is faded out.
 * Within a layer each sample passes from oscillator to filter to envelope; phase, filter state,
 * sweeps and decay carry over between samples, so they must be computed in order from the layer's
 * start. The last functions measure level and zero crossings.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>

namespace engine::synth {

namespace {
constexpr double kTwoPi = 6.283185307179586;

// Band-limited step correction for the saw and square (removes most of the aliasing whistle).
double PolyBlep(double t, double dt) {
    // t is the phase within a cycle and dt its step per sample. Only phases within one step of the
    // jump, on either side, are corrected; with dt 0 neither branch is taken, so nothing is
    // divided by zero.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Zero-delay-feedback state variable filter: stable for any cutoff below Nyquist, so the cutoff
// can sweep sample by sample.
struct Svf {
    double ic1 = 0, ic2 = 0;
    double k = 1, a1 = 1, a2 = 0, a3 = 0;
    void Set(double cutoff, double q, int rate) {
        // The tangent grows without bound towards half the rate, so the cutoff stops at 0.45 of
        // the rate, 21600 Hz at 48000.
        double fc = std::clamp(cutoff, 10.0, 0.45 * rate);
        double g = std::tan(3.141592653589793 * fc / rate);
        k = 1.0 / std::max(q, 0.05);
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    double Process(double v0, FilterKind kind) {
        double v3 = v0 - ic2;
        double v1 = a1 * ic1 + a2 * v3;
        double v2 = ic2 + a2 * ic1 + a3 * v3;
        // The two states are updated last, since v1 and v2 are computed from their old values.
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        switch (kind) {
            case FilterKind::LowPass: return v2;
            case FilterKind::BandPass: return v1;
            case FilterKind::HighPass: return v0 - k * v1 - v2;
            case FilterKind::None: break;
        }
        return v0;
    }
};

// Per-sample factor of an exponential sweep from `from` to `to` over `count` samples (1: none).
double SweepFactor(double from, double to, long count) {
    // From 100 to 400 in 2 samples the factor is 2: 100, 200, 400. An end of 0 or below means no
    // sweep.
    if (to <= 0.0 || to == from || from <= 0.0 || count <= 1) return 1.0;
    return std::pow(to / from, 1.0 / static_cast<double>(count));
}
}  // namespace

void AddLayer(std::vector<float>& out, int rate, const Layer& L) {
    if (L.length <= 0.f || rate <= 0) return;
    long first = std::lround(static_cast<double>(L.start) * rate);
    long total = std::lround(static_cast<double>(L.length) * rate);
    if (first < 0) first = 0;
    if (first >= static_cast<long>(out.size())) return;
    // Only the part inside the buffer is rendered, but the sweeps use the full length, so a
    // clipped layer keeps its pace.
    long count = std::min<long>(total, static_cast<long>(out.size()) - first);
    // The xorshift below would stay at 0 for ever if it started there.
    uint32_t noise = L.seed ? L.seed : 0x9e3779b9u;
    double phase = 0.0;
    Svf svf;
    const double len = static_cast<double>(L.length);
    // Sweeps and the decay are running products: no pow/exp per sample.
    double freq = L.freq;
    const double freqStep = SweepFactor(L.freq, L.freqEnd, total);
    double cutoff = L.cutoff;
    const double cutoffStep = SweepFactor(L.cutoff, L.cutoffEnd, total);
    const bool filtered = L.filter != FilterKind::None;
    const bool cutoffMoves = cutoffStep != 1.0;
    constexpr int kCoefEvery = 16;  // samples between filter coefficient updates while sweeping
    if (filtered) svf.Set(cutoff, L.q, rate);
    const long attackN = std::lround(static_cast<double>(L.attack) * rate);
    const double decayStep = L.decay > 0.f ? std::exp(-1.0 / (static_cast<double>(L.decay) * rate)) : 1.0;
    double decay = 1.0;
    for (long i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / rate;
        double f = freq;
        if (L.vibratoDepth > 0.f) f *= 1.0 + L.vibratoDepth * std::sin(kTwoPi * L.vibratoHz * t);
        freq *= freqStep;
        // At most half a cycle per sample, so one subtraction is enough to wrap the phase.
        double dt = std::clamp(f / rate, 0.0, 0.5);
        double s = 0.0;
        switch (L.wave) {
            case Wave::Sine: s = std::sin(kTwoPi * phase); break;
            case Wave::Triangle: s = 1.0 - 4.0 * std::abs(phase - 0.5); break;
            case Wave::Saw: s = 2.0 * phase - 1.0 - PolyBlep(phase, dt); break;
            case Wave::Square: {
                double pw = std::clamp(static_cast<double>(L.pulseWidth), 0.05, 0.95);
                // The second correction belongs to the falling edge; the shift puts that edge at
                // 0, as with pulse width 0.25 and phase 0.25: fmod(1, 1) = 0.
                s = (phase < pw ? 1.0 : -1.0) + PolyBlep(phase, dt) - PolyBlep(std::fmod(phase + 1.0 - pw, 1.0), dt);
                break;
            }
            case Wave::Noise:
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                s = static_cast<double>(noise) / 2147483648.0 - 1.0;
                break;
        }
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;

        if (filtered) {
            if (cutoffMoves && i % kCoefEvery == 0) svf.Set(cutoff, L.q, rate);
            cutoff *= cutoffStep;
            s = svf.Process(s, L.filter);
        }

        double env = 1.0;
        // The decay product starts only after the attack, so it begins at full level.
        if (i < attackN) {
            env = static_cast<double>(i) / attackN;
        } else if (L.decay > 0.f) {
            env = decay;
            decay *= decayStep;
        }
        double left = len - t;
        // The release counts back from the layer's full length, so a layer cut off by the buffer
        // may end before it has faded.
        if (L.release > 0.f && left < L.release) env *= std::max(0.0, left / L.release);
        if (L.tremoloDepth > 0.f) env *= 1.0 - L.tremoloDepth * 0.5 * (1.0 - std::cos(kTwoPi * L.tremoloHz * t));
        out[first + i] += static_cast<float>(s * env * L.amp);
    }
}
void Normalize(std::vector<float>& samples, float peak) {
    float p = Peak(samples.data(), samples.size());
    // A silent clip stays as it is; there is no peak to divide by.
    if (p <= 0.f || peak <= 0.f) return;
    float k = peak / p;
    for (float& s : samples) s *= k;
}

Sound Render(std::string name, float seconds, const std::vector<Layer>& layers, float peak) {
    Sound s;
    s.name = std::move(name);
    s.sampleRate = kAudioSampleRate;
    s.samples.assign(static_cast<size_t>(std::max(0.f, seconds) * kAudioSampleRate), 0.f);
    for (const Layer& l : layers) AddLayer(s.samples, s.sampleRate, l);
    if (peak > 0.f) Normalize(s.samples, peak);
    // The last 2 ms fade to zero whatever the layers did, so a clip never ends on a step.
    size_t tail = std::min<size_t>(s.samples.size(), kAudioSampleRate / 500);
    // With 96 samples at 48000 Hz, the last is multiplied by 0 and the first of them by 95/96.
    for (size_t i = 0; i < tail; ++i) s.samples[s.samples.size() - 1 - i] *= static_cast<float>(i) / tail;
    return s;
}

Sound Render(std::string name, float seconds, std::initializer_list<Layer> layers, float peak) {
    return Render(std::move(name), seconds, std::vector<Layer>(layers), peak);
}

float Peak(const float* samples, size_t n) {
    float p = 0.f;
    for (size_t i = 0; i < n; ++i) p = std::max(p, std::abs(samples[i]));
    return p;
}

float Rms(const float* samples, size_t n) {
    if (n == 0) return 0.f;
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return static_cast<float>(std::sqrt(sum / n));
}

float ZeroCrossingRate(const float* samples, size_t n, int rate) {
    if (n < 2 || rate <= 0) return 0.f;
    int crossings = 0;
    // Zero counts as positive, so touching zero from above is no crossing. A sine of 440 Hz gives
    // about 880 per second.
    for (size_t i = 1; i < n; ++i)
        if ((samples[i - 1] < 0.f) != (samples[i] < 0.f)) ++crossings;
    return static_cast<float>(crossings) * rate / static_cast<float>(n);
}

}  // namespace engine::synth
