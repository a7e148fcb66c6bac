/*
 * Sums a fixed set of voices into one mono stream. Play picks a slot, fills it and returns an id;
 * the control calls change a voice's step, target gain or state, and Mix carries these out sample
 * by sample, frees finished voices and limits the sum. One mutex guards the voices, bank, volumes
 * and counters; the private helpers expect it to be held already. Sounds are added but never
 * removed, which keeps a sound id a valid index.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr int kSlotBits = 8;  // up to 256 channels
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr float kStealFade = 0.003f;  // seconds: a taken-over voice fades this fast
constexpr float kGainRamp = 0.005f;   // seconds to reach a new volume (no zipper noise)
}  // namespace

// At least one slot lets FreeSlot always find a voice, and at most 255 keeps every slot number
// within the id's low 8 bits.
Mixer::Mixer(int outputRate, int channels)
    : outputRate_(outputRate > 0 ? outputRate : kAudioSampleRate),
      voices_(static_cast<size_t>(std::clamp(channels, 1, static_cast<int>(kSlotMask)))) {
    // Per-sample factor that lets the envelope fall to 1/e in 0.08 s, which is 3840 samples at
    // 48000 Hz.
    limiterRelease_ = std::exp(-1.f / (0.08f * outputRate_));
}

SoundId Mixer::Add(SoundPtr sound, const SoundOptions& options) {
    std::lock_guard lock(m_);
    if (!sound) return -1;
    bank_.push_back({std::move(sound), options});
    return static_cast<SoundId>(bank_.size() - 1);
}

int Mixer::soundCount() const {
    std::lock_guard lock(m_);
    return static_cast<int>(bank_.size());
}

SoundPtr Mixer::sound(SoundId id) const {
    std::lock_guard lock(m_);
    return id >= 0 && id < static_cast<int>(bank_.size()) ? bank_[id].sound : nullptr;
}

SoundOptions Mixer::options(SoundId id) const {
    std::lock_guard lock(m_);
    return id >= 0 && id < static_cast<int>(bank_.size()) ? bank_[id].options : SoundOptions{};
}

// Source samples per output sample, pitch and rate conversion in one: a 44100 Hz clip at rate 2 in
// a 48000 Hz mix steps 1.8375.
double Mixer::StepFor(const Voice& v, float rate) const {
    double r = std::clamp(static_cast<double>(rate), 0.1, 8.0);
    return r * (v.sound ? v.sound->sampleRate : outputRate_) / outputRate_;
}

int Mixer::FreeSlot() {
    int oldest = -1;
    for (int i = 0; i < static_cast<int>(voices_.size()); ++i) {
        if (!voices_[i].active) return i;
        // Out of channels: reuse a fading voice first, then the oldest one-shot, then the oldest.
        const Voice& v = voices_[i];
        // A lower rank is given up first and start order settles ties, so a loop is cut only when
        // every slot holds a loop that is not fading.
        auto rank = [](const Voice& x) { return x.stopping ? 0 : x.loop ? 2 : 1; };
        if (oldest < 0 || rank(v) < rank(voices_[oldest]) ||
            (rank(v) == rank(voices_[oldest]) && v.order < voices_[oldest].order))
            oldest = i;
    }
    voices_[oldest].active = false;
    return oldest;
}

void Mixer::BeginFade(Voice& v, float seconds) {
    if (!v.sounded) {
        v.active = false;  // never heard: just drop it
        return;
    }
    // The voice keeps its slot until Mix has brought the gain to zero: from 0.5 over 0.003 s at
    // 48000 Hz that is 144 steps of about 0.0035.
    v.stopping = true;
    v.target = 0.f;
    float n = std::max(1.f, seconds * outputRate_);
    v.rampPerSample = std::max(v.gain, 1e-6f) / n;
}

VoiceId Mixer::Play(SoundId id, const PlayParams& params) {
    std::lock_guard lock(m_);
    if (id < 0 || id >= static_cast<int>(bank_.size())) return 0;
    const Entry& e = bank_[id];
    if (!e.sound || e.sound->samples.empty()) return 0;
    int limit = std::max(1, e.options.maxVoices);
    int count = 0;
    Voice* oldest = nullptr;
    for (Voice& v : voices_)
        if (v.active && !v.stopping && v.id == id) {
            ++count;
            if (!oldest || v.order < oldest->order) oldest = &v;
        }
    if (count >= limit) {
        if (!e.options.stealOldest) return 0;
        // The old voice normally fades in its own slot while the new one starts in another. If it
        // was never heard, or no other slot can be had, its slot may be reused at once.
        BeginFade(*oldest, kStealFade);
    }
    int slot = FreeSlot();
    Voice& v = voices_[slot];
    uint32_t gen = v.generation + 1;
    // The generation has 24 bits in the id; skipping 0 on wrap-around means slot 0 can never
    // produce the id 0, which stands for none.
    if ((gen & ((1u << (32 - kSlotBits)) - 1)) == 0) gen = 1;
    v = Voice{};
    v.generation = gen;
    v.sound = e.sound;
    v.id = id;
    v.active = true;
    v.loop = params.loop;
    v.step = StepFor(v, params.rate);
    v.gain = v.target = std::max(0.f, params.volume) * e.options.volume;
    v.order = nextOrder_++;
    // The callback runs with the lock held, so it must not call the mixer's locking methods: the
    // mutex is not recursive. The rate it gets is the clamped one, 8 when 10 was asked for.
    if (onVoiceStart)
        onVoiceStart({id, params.volume, static_cast<float>(v.step * outputRate_ / e.sound->sampleRate), params.loop,
                      framesMixed_});
    // Slot 3 in generation 5 gives 5 * 256 + 3 = 1283.
    return (gen << kSlotBits) | static_cast<uint32_t>(slot);
}

Mixer::Voice* Mixer::Find(VoiceId id) {
    if (id == 0) return nullptr;
    uint32_t slot = id & kSlotMask;
    if (slot >= voices_.size()) return nullptr;
    Voice& v = voices_[slot];
    // A reused slot has a newer generation, so an id kept from an earlier voice finds nothing.
    return v.active && v.generation == (id >> kSlotBits) ? &v : nullptr;
}
const Mixer::Voice* Mixer::Find(VoiceId id) const { return const_cast<Mixer*>(this)->Find(id); }

void Mixer::Stop(VoiceId id, float fadeSeconds) {
    std::lock_guard lock(m_);
    if (Voice* v = Find(id); v && !v->stopping) BeginFade(*v, fadeSeconds);
}

void Mixer::StopAll(float fadeSeconds) {
    std::lock_guard lock(m_);
    for (Voice& v : voices_)
        if (v.active && !v.stopping) BeginFade(v, fadeSeconds);
}

void Mixer::SetRate(VoiceId id, float rate) {
    std::lock_guard lock(m_);
    if (Voice* v = Find(id)) v->step = StepFor(*v, rate);
}

void Mixer::SetVolume(VoiceId id, float volume) {
    std::lock_guard lock(m_);
    Voice* v = Find(id);
    if (!v || v->stopping) return;
    v->target = std::max(0.f, volume) * bank_[v->id].options.volume;
    // Equal steps reach the new gain in 0.005 s, 240 samples at 48000 Hz, whatever the distance.
    v->rampPerSample = std::max(std::abs(v->target - v->gain), 1e-6f) / (kGainRamp * outputRate_);
}

bool Mixer::IsPlaying(VoiceId id) const {
    std::lock_guard lock(m_);
    const Voice* v = Find(id);
    return v && !v->stopping;
}

void Mixer::SetBusVolume(AudioBus bus, float volume) {
    std::lock_guard lock(m_);
    bus_[static_cast<int>(bus)] = std::max(0.f, volume);
}
float Mixer::busVolume(AudioBus bus) const {
    std::lock_guard lock(m_);
    return bus_[static_cast<int>(bus)];
}
void Mixer::SetMasterVolume(float volume) {
    std::lock_guard lock(m_);
    master_ = std::max(0.f, volume);
}
float Mixer::masterVolume() const {
    std::lock_guard lock(m_);
    return master_;
}

int Mixer::ActiveVoices() const {
    std::lock_guard lock(m_);
    int n = 0;
    for (const Voice& v : voices_) n += v.active && !v.stopping;
    return n;
}

int Mixer::ActiveVoices(SoundId id) const {
    std::lock_guard lock(m_);
    int n = 0;
    for (const Voice& v : voices_) n += v.active && !v.stopping && v.id == id;
    return n;
}

uint64_t Mixer::framesMixed() const {
    std::lock_guard lock(m_);
    return framesMixed_;
}

void Mixer::Mix(float* out, int frames) {
    if (frames <= 0) return;
    std::lock_guard lock(m_);
    std::fill(out, out + frames, 0.f);
    for (Voice& v : voices_) {
        if (!v.active) continue;
        const std::vector<float>& src = v.sound->samples;
        const double len = static_cast<double>(src.size());
        const float bus = bus_[static_cast<int>(bank_[v.id].options.bus)];
        for (int i = 0; i < frames; ++i) {
            // The check comes before reading, because a step may jump past the end. fmod keeps the
            // overshoot: at length 100, position 101.5 goes on at 1.5 and the loop stays in time.
            if (v.pos >= len) {
                if (!v.loop) {
                    v.active = false;
                    break;
                }
                v.pos = std::fmod(v.pos, len);
            }
            // Linear interpolation between neighbours; a loop reads across its seam.
            size_t i0 = static_cast<size_t>(v.pos);
            double frac = v.pos - static_cast<double>(i0);
            float a = src[i0];
            float b = i0 + 1 < src.size() ? src[i0 + 1] : (v.loop ? src[0] : 0.f);
            float s = a + static_cast<float>(frac) * (b - a);
            if (v.gain != v.target) {
                if (v.gain < v.target)
                    v.gain = std::min(v.target, v.gain + v.rampPerSample);
                else
                    v.gain = std::max(v.target, v.gain - v.rampPerSample);
            }
            out[i] += s * v.gain * bus;
            v.pos += v.step;
            if (v.stopping && v.gain <= 0.f) {
                v.active = false;
                break;
            }
        }
        v.sounded = true;
    }
    // Peak limiter: the envelope follows |x| instantly and falls back with the release, and the
    // gain brings the envelope down to the limit, so no sample can leave -kLimit..kLimit.
    for (int i = 0; i < frames; ++i) {
        float x = out[i] * master_;
        float a = std::abs(x);
        // A sample of 2 lifts the envelope to 2 and gets gain 0.483, landing on 0.966; the samples
        // after it stay turned down until the envelope has fallen to the limit.
        limiterEnv_ = std::max(a, limiterEnv_ * limiterRelease_);
        float g = limiterEnv_ > kLimit ? kLimit / limiterEnv_ : 1.f;
        out[i] = std::clamp(x * g, -kLimit, kLimit);
    }
    framesMixed_ += static_cast<uint64_t>(frames);
}

}  // namespace engine
