#pragma once
// Mixer: our own voice mixer. It holds the bank of sounds and a fixed number of channels
// (voices); each voice plays one sound once or looping, at a volume and a playback rate (pitch:
// rate 2 is an octave up and half as long). Every sound has a voice limit: one more than the
// limit takes over the oldest voice of that sound, so fifty pops in one frame stay a handful of
// voices. After the sum, a peak limiter (instant attack, 80 ms release) keeps the output within
// -0.3 dBFS, so the mix never clips.
//
// Mix() is the one mixing path: SDL's audio thread pulls it in the window, the capture device
// pulls it frame by frame headless. Play/Stop/Set* may be called from the game thread while the
// audio thread mixes (one mutex, held briefly by both).
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/audio/Sound.h"

namespace engine {

enum class AudioBus { Effects = 0, Interface = 1 };
constexpr int kAudioBusCount = 2;

using SoundId = int;         // index in the mixer's bank; -1 is none
using VoiceId = uint32_t;    // a playing voice; 0 is none. Stale ids are ignored.

struct SoundOptions {
    float volume = 1.f;      // gain of every voice of the sound
    int maxVoices = 4;       // voices of this sound at once
    bool stealOldest = true; // at the limit: true takes over the oldest voice, false drops the new one
    AudioBus bus = AudioBus::Effects;
};

struct PlayParams {
    float volume = 1.f;
    float rate = 1.f;        // playback rate (pitch), clamped to 0.1..8
    bool loop = false;
};

// Reported for every voice that starts (the capture device logs these for the tests).
struct VoiceStart {
    SoundId sound = -1;
    float volume = 1.f, rate = 1.f;
    bool loop = false;
    uint64_t frame = 0;      // output sample at which it starts sounding
};

class Mixer {
public:
    static constexpr float kLimit = 0.966f;  // -0.3 dBFS

    explicit Mixer(int outputRate = kAudioSampleRate, int channels = 32);

    int outputRate() const { return outputRate_; }
    int channels() const { return static_cast<int>(voices_.size()); }

    // The bank. Adding never invalidates earlier ids.
    SoundId Add(SoundPtr sound, const SoundOptions& options = {});
    int soundCount() const;
    SoundPtr sound(SoundId id) const;
    SoundOptions options(SoundId id) const;

    // 0 when the sound is unknown or at its voice limit with stealOldest off.
    VoiceId Play(SoundId sound, const PlayParams& params = {});
    void Stop(VoiceId voice, float fadeSeconds = 0.01f);
    void StopAll(float fadeSeconds = 0.01f);
    void SetRate(VoiceId voice, float rate);
    void SetVolume(VoiceId voice, float volume);
    bool IsPlaying(VoiceId voice) const;

    void SetBusVolume(AudioBus bus, float volume);
    float busVolume(AudioBus bus) const;
    void SetMasterVolume(float volume);
    float masterVolume() const;

    // Voices sounding (not counting ones fading out after a stop or a take-over).
    int ActiveVoices() const;
    int ActiveVoices(SoundId sound) const;

    // Writes the next `frames` mono samples into `out`.
    void Mix(float* out, int frames);
    uint64_t framesMixed() const;

    // Called inside Play (on the caller's thread, under the mixer's lock: keep it short).
    std::function<void(const VoiceStart&)> onVoiceStart;

private:
    struct Voice {
        SoundPtr sound;
        SoundId id = -1;
        uint32_t generation = 0;
        bool active = false;    // the slot is in use (sounding or fading)
        bool stopping = false;  // fading to silence, then freed
        bool sounded = false;   // has produced samples (a take-over before that needs no fade)
        bool loop = false;
        double pos = 0;         // in source samples
        double step = 1;        // source samples per output sample
        float gain = 0;         // current gain (ramps towards target)
        float target = 0;
        float rampPerSample = 0;
        uint64_t order = 0;     // start order: lower is older
    };
    struct Entry {
        SoundPtr sound;
        SoundOptions options;
    };

    int FreeSlot();
    void BeginFade(Voice& v, float seconds);
    Voice* Find(VoiceId id);
    const Voice* Find(VoiceId id) const;
    double StepFor(const Voice& v, float rate) const;

    mutable std::mutex m_;
    int outputRate_;
    std::vector<Voice> voices_;
    std::vector<Entry> bank_;
    float bus_[kAudioBusCount] = {1.f, 1.f};
    float master_ = 1.f;
    float limiterEnv_ = 0.f;
    float limiterRelease_;
    uint64_t nextOrder_ = 1;
    uint64_t framesMixed_ = 0;
    std::vector<float> scratch_;
};

}  // namespace engine
