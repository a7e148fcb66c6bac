#pragma once
// Where the mix goes. The window uses SDL2_mixer's output device: SDL_mixer opens and runs the
// sound card and calls our Mixer from its audio thread (through its music hook), so SDL_mixer's
// own channels stay unused — they cannot change a chunk's playback rate, and they run only in
// real time on SDL's thread, while headless runs must mix frame by frame in game time.
// CaptureAudioDevice is the null device for headless runs: it pulls exactly one frame's worth of
// samples through the same Mixer each frame, keeps peak and RMS, optionally keeps the samples
// (tests listen to them) and optionally streams them to a 16-bit mono WAV file.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Mixer.h"

namespace engine {

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual const char* name() const = 0;
    // Opens the output; afterwards sampleRate() is the rate to mix at.
    virtual bool Open(std::string& error) = 0;
    virtual int sampleRate() const = 0;
    // From now on the device takes its samples from `mixer` (null: silence).
    virtual void Connect(Mixer* mixer) = 0;
    virtual void Close() = 0;
    // `seconds` of game time went by (devices that pull in real time ignore it).
    virtual void Advance(double seconds) {}
};

class SdlAudioDevice final : public AudioDevice {
public:
    ~SdlAudioDevice() override;
    const char* name() const override { return "sdl_mixer"; }
    bool Open(std::string& error) override;
    int sampleRate() const override { return rate_; }
    void Connect(Mixer* mixer) override;
    void Close() override;

private:
    static void Hook(void* self, uint8_t* stream, int len);
    bool open_ = false;
    int rate_ = kAudioSampleRate;
    int channels_ = 2;
    Mixer* mixer_ = nullptr;
    std::vector<float> mono_;  // audio thread only
    uint32_t device_ = 0;      // the browser build opens SDL's audio device itself (no SDL_mixer there)
};

class CaptureAudioDevice final : public AudioDevice {
public:
    struct Config {
        std::string wavPath;       // empty: no file
        bool keepSamples = false;  // keep the whole mix in memory (tests)
        int sampleRate = kAudioSampleRate;
    };
    explicit CaptureAudioDevice(Config config);
    ~CaptureAudioDevice() override;
    const char* name() const override { return "capture"; }
    bool Open(std::string& error) override;
    int sampleRate() const override { return cfg_.sampleRate; }
    void Connect(Mixer* mixer) override;
    void Close() override;
    void Advance(double seconds) override;

    // Mixes `frames` samples now (Advance does this for the frame's time).
    void Pull(int frames);

    const std::vector<float>& samples() const { return samples_; }
    const std::vector<VoiceStart>& starts() const { return starts_; }
    uint64_t frames() const { return frames_; }
    float peak() const { return peak_; }
    float rms() const;
    // False once writing the WAV failed (the reason is logged; the run goes on).
    bool fileOk() const { return fileOk_; }
    const std::string& wavPath() const { return cfg_.wavPath; }

private:
    void WriteHeader(uint32_t dataBytes);
    Config cfg_;
    Mixer* mixer_ = nullptr;
    std::FILE* file_ = nullptr;
    bool fileOk_ = true;
    double owed_ = 0;  // samples of game time not mixed yet (fractions carry over)
    std::vector<float> block_;
    std::vector<int16_t> pcm_;
    std::vector<float> samples_;
    std::vector<VoiceStart> starts_;
    uint64_t frames_ = 0;
    float peak_ = 0;
    double sumSquares_ = 0;
};

// A 16-bit or 32-bit float PCM WAV file read back as mono floats (the first channel). False when
// it is not one.
bool ReadWav(const std::string& path, std::vector<float>& samples, int& sampleRate);

}  // namespace engine
