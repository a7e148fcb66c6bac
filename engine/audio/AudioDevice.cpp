/*
 * Turns what a Mixer produces into sound, or into measurements and a WAV file. With SDL output,
 * the audio callback pulls mono blocks from the connected Mixer and copies each sample to every
 * output channel; Connect does nothing there until Open has succeeded. The capture device has no
 * callback: Advance turns game time into a number of frames, and Pull mixes, measures and stores
 * them. Both hold a Mixer pointer they do not own, so disconnect or close before that mixer is
 * destroyed.
 */
#include "engine/audio/AudioDevice.h"

#include <SDL.h>
#ifndef __EMSCRIPTEN__
#include <SDL_mixer.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"

namespace engine {

// ---- SDL2_mixer output -------------------------------------------------------------------------

SdlAudioDevice::~SdlAudioDevice() { Close(); }

#ifdef __EMSCRIPTEN__
// The browser: SDL2's own audio output (Web Audio, pulled on the page's thread), with the same
// callback the mixer hook gets on the desktop. The page resumes it on the first touch.
bool SdlAudioDevice::Open(std::string& error) {
    if (open_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio output: ") + SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{}, got{};
    want.freq = kAudioSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioDevice::Hook;
    want.userdata = this;
    // Rate and channel count may differ from the request, but a format change is not allowed, so
    // SDL converts if it must and Hook can rely on floats.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device_ == 0) {
        error = std::string("the audio device could not be opened: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    rate_ = got.freq;
    channels_ = got.channels;
    // Hook mixes into this buffer without growing it. The size must stay above zero, or Hook's
    // loop would not advance.
    mono_.assign(8192, 0.f);
    open_ = true;
    // SDL opens a device paused; it starts only now, when the fields that Hook reads are set.
    SDL_PauseAudioDevice(device_, 0);
    Log::Info("audio", "output " + std::to_string(rate_) + " Hz, " + std::to_string(channels_) + " channels (web audio)");
    return true;
}
#else
bool SdlAudioDevice::Open(std::string& error) {
    if (open_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio output: ") + SDL_GetError();
        return false;
    }
    // 1024 samples ≈ 21 ms at 48 kHz: short enough that a pop lands with its touch.
    if (Mix_OpenAudioDevice(kAudioSampleRate, AUDIO_F32SYS, 2, 1024, nullptr,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE) != 0) {
        error = std::string("the audio device could not be opened: ") + Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    // Hook casts the stream to float and divides by the channel count, so another format or a zero
    // count has to be refused here.
    if (format != AUDIO_F32SYS || freq <= 0 || channels <= 0) {
        error = "the audio device offers no float output";
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    rate_ = freq;
    channels_ = channels;
    mono_.assign(8192, 0.f);
    open_ = true;
    Log::Info("audio", "output " + std::to_string(freq) + " Hz, " + std::to_string(channels) + " channels (" +
                           (SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?") + ")");
    return true;
}

#endif  // __EMSCRIPTEN__

// SDL gives len in bytes: 8192 bytes of stereo float are 8192 / (4 * 2) = 1024 frames.
void SdlAudioDevice::Hook(void* self, uint8_t* stream, int len) {
    auto* d = static_cast<SdlAudioDevice*>(self);
    float* out = reinterpret_cast<float*>(stream);
    int frames = len / static_cast<int>(sizeof(float) * d->channels_);
    while (frames > 0) {
        // A request larger than the buffer is served in pieces: 10000 frames become 8192 and then
        // 1808.
        int n = std::min(frames, static_cast<int>(d->mono_.size()));
        if (d->mixer_)
            d->mixer_->Mix(d->mono_.data(), n);
        else
            std::fill(d->mono_.begin(), d->mono_.begin() + n, 0.f);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < d->channels_; ++c) *out++ = d->mono_[i];
        frames -= n;
    }
}

#ifdef __EMSCRIPTEN__
// The lock keeps the callback out while the pointer changes, so after the return the callback no
// longer uses the previous mixer.
void SdlAudioDevice::Connect(Mixer* mixer) {
    if (!open_) return;
    SDL_LockAudioDevice(device_);
    mixer_ = mixer;
    SDL_UnlockAudioDevice(device_);
}

void SdlAudioDevice::Close() {
    if (!open_) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    mixer_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
}
#else
void SdlAudioDevice::Connect(Mixer* mixer) {
    if (!open_) return;
    Mix_HookMusic(nullptr, nullptr);  // waits for a callback in progress to end
    mixer_ = mixer;
    if (mixer_) Mix_HookMusic(&SdlAudioDevice::Hook, this);
}

void SdlAudioDevice::Close() {
    if (!open_) return;
    // The hook goes first so that no callback can still be mixing when the pointer is cleared and
    // the device closes.
    Mix_HookMusic(nullptr, nullptr);
    mixer_ = nullptr;
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
}
#endif  // __EMSCRIPTEN__

// ---- capture (the null device) -----------------------------------------------------------------

namespace {
void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
uint32_t GetU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
}  // namespace

CaptureAudioDevice::CaptureAudioDevice(Config config) : cfg_(std::move(config)) {
    if (cfg_.sampleRate <= 0) cfg_.sampleRate = kAudioSampleRate;
}

CaptureAudioDevice::~CaptureAudioDevice() { Close(); }

// Writes at the current file position, so the caller has to be at the start of the file. Open
// calls it with 0 to reserve the 44 bytes, Close again with the final size.
void CaptureAudioDevice::WriteHeader(uint32_t dataBytes) {
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes: 44 - 8 = 36 plus the data, so 1000 data bytes
    // give 1036.
    PutU32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutU32(h + 16, 16);
    PutU16(h + 20, 1);  // PCM
    PutU16(h + 22, 1);  // mono
    PutU32(h + 24, static_cast<uint32_t>(cfg_.sampleRate));
    PutU32(h + 28, static_cast<uint32_t>(cfg_.sampleRate) * 2);
    PutU16(h + 32, 2);
    PutU16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    PutU32(h + 40, dataBytes);
    if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) fileOk_ = false;
}

bool CaptureAudioDevice::Open(std::string& error) {
    // Without a path there is nothing to open, and that counts as success: a run that only
    // measures needs no file.
    if (cfg_.wavPath.empty() || file_) return true;
    file_ = std::fopen(cfg_.wavPath.c_str(), "wb");
    if (!file_) {
        error = "cannot write the audio capture \"" + cfg_.wavPath + "\": " + std::strerror(errno);
        fileOk_ = false;
        return false;
    }
    WriteHeader(0);
    return true;
}

void CaptureAudioDevice::Connect(Mixer* mixer) {
    // The callback captures this device, so it is taken off the old mixer first; otherwise that
    // mixer would go on calling into it, even after the device is gone.
    if (mixer_) mixer_->onVoiceStart = nullptr;
    mixer_ = mixer;
    if (mixer_) mixer_->onVoiceStart = [this](const VoiceStart& s) { starts_.push_back(s); };
}

void CaptureAudioDevice::Close() {
    // Disconnecting comes before the file check because a device without a file also has its
    // callback to remove.
    Connect(nullptr);
    if (!file_) return;
    uint64_t bytes = frames_ * 2;
    if (bytes > 0xFFFFFFF0ull) bytes = 0xFFFFFFF0ull;  // WAV sizes are 32-bit; longer runs are cut
    if (std::fseek(file_, 0, SEEK_SET) == 0)
        WriteHeader(static_cast<uint32_t>(bytes));
    else
        fileOk_ = false;
    // fclose flushes what is still buffered, so a full disk may only show up here.
    if (std::fclose(file_) != 0) fileOk_ = false;
    file_ = nullptr;
    if (!fileOk_) Log::Error("audio", "the audio capture \"" + cfg_.wavPath + "\" could not be written completely");
}

// Fractions carry over, so the total stays true to game time: at 44100 Hz, steps of 1/144 s owe
// 306.25 samples each, which gives 306 three times and then 307.
void CaptureAudioDevice::Advance(double seconds) {
    if (seconds <= 0) return;
    owed_ += seconds * cfg_.sampleRate;
    // The small bias keeps rounding in the sum from losing a sample: 799.9999999 counts as 800,
    // and the tiny negative rest is carried on.
    int frames = static_cast<int>(std::floor(owed_ + 1e-6));
    owed_ -= frames;
    Pull(frames);
}

void CaptureAudioDevice::Pull(int frames) {
    if (frames <= 0) return;
    block_.resize(static_cast<size_t>(frames));
    if (mixer_)
        mixer_->Mix(block_.data(), frames);
    else
        std::fill(block_.begin(), block_.end(), 0.f);
    for (float s : block_) {
        peak_ = std::max(peak_, std::abs(s));
        sumSquares_ += static_cast<double>(s) * s;
    }
    frames_ += static_cast<uint64_t>(frames);
    if (cfg_.keepSamples) samples_.insert(samples_.end(), block_.begin(), block_.end());
    if (file_ && fileOk_) {
        pcm_.resize(block_.size());
        // Clamping first keeps the product within 16 bits: 1.5 becomes 32767 and -1 becomes
        // -32767.
        for (size_t i = 0; i < block_.size(); ++i)
            pcm_[i] = static_cast<int16_t>(std::lround(std::clamp(block_[i], -1.f, 1.f) * 32767.f));
        if (std::fwrite(pcm_.data(), sizeof(int16_t), pcm_.size(), file_) != pcm_.size()) {
            fileOk_ = false;
            Log::Error("audio", "writing the audio capture \"" + cfg_.wavPath + "\" failed: " + std::strerror(errno));
        }
    }
}

float CaptureAudioDevice::rms() const {
    return frames_ ? static_cast<float>(std::sqrt(sumSquares_ / static_cast<double>(frames_))) : 0.f;
}

// Walks the chunks after the 12-byte RIFF header until it meets the data. The format chunk has to
// come earlier: until it is read, channels is 0 and a data chunk is passed over.
bool ReadWav(const std::string& path, std::vector<float>& samples, int& sampleRate) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    int format = 0, channels = 0, bits = 0;
    size_t p = 12;
    while (p + 8 <= bytes.size()) {
        uint32_t size = GetU32(&bytes[p + 4]);
        size_t body = p + 8;
        if (std::memcmp(&bytes[p], "fmt ", 4) == 0 && size >= 16 && body + 16 <= bytes.size()) {
            format = GetU16(&bytes[body]);
            channels = GetU16(&bytes[body + 2]);
            sampleRate = static_cast<int>(GetU32(&bytes[body + 4]));
            bits = GetU16(&bytes[body + 14]);
        } else if (std::memcmp(&bytes[p], "data", 4) == 0 && channels > 0) {
            size_t end = std::min(bytes.size(), body + size);
            size_t frameBytes = static_cast<size_t>(channels) * (bits / 8);
            // Fewer than 8 bits give a frame of 0 bytes, and the loop below would never move on.
            if (frameBytes == 0) return false;
            samples.clear();
            // Each step skips a whole frame but reads only its first sample, which is the first
            // channel; an incomplete last frame is dropped.
            for (size_t q = body; q + frameBytes <= end; q += frameBytes) {
                if (format == 1 && bits == 16)
                    samples.push_back(static_cast<int16_t>(GetU16(&bytes[q])) / 32768.f);
                else if (format == 3 && bits == 32) {
                    float v;
                    std::memcpy(&v, &bytes[q], 4);
                    samples.push_back(v);
                } else
                    return false;
            }
            return true;
        }
        // Chunks are padded to even length: a body of 5 bytes takes 6.
        p = body + size + (size & 1);
    }
    return false;
}

}  // namespace engine
