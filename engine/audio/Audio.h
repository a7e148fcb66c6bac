#pragma once
// Audio: the game's sound service. One output is open at a time (the SDL_mixer device in the
// window, the capture device headless, or none: then every call is a cheap no-op). Sounds are
// added to the bank by name after Open; Play starts a voice of one.
//
// Pacing: while open, an AudioSystem in the current Runtime advances the device by each frame's
// real seconds at the end of the frame (the capture device mixes exactly that much), and polls
// the enabled query once a frame: when it turns false every voice stops and nothing new starts.
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Runtime.h"

namespace engine {

class Audio {
public:
    // Opens `device` and a mixer at its rate (closing any output open before). False with
    // `error` set when the device cannot be opened; audio then stays closed.
    static bool Open(std::unique_ptr<AudioDevice> device, std::string& error, int channels = 32);
    static void Close();
    static bool IsOpen();
    static Mixer* mixer();
    static AudioDevice* device();
    // The open device when it is the capture device, else null.
    static CaptureAudioDevice* capture();

    // The bank. Define replaces nothing: a second sound under a name already taken is refused.
    static SoundId Define(const std::string& name, Sound sound, const SoundOptions& options = {});
    static SoundId Find(const std::string& name);
    static std::string NameOf(SoundId id);

    // 0 when closed, switched off, or the sound is unknown.
    static VoiceId Play(SoundId id, const PlayParams& params = {});
    static VoiceId Play(const std::string& name, const PlayParams& params = {});
    static void Stop(VoiceId voice, float fadeSeconds = 0.01f);
    static void SetRate(VoiceId voice, float rate);
    static void SetVolume(VoiceId voice, float volume);
    static bool IsPlaying(VoiceId voice);

    // Whether sound is on (the player's setting). Null: always on.
    static void SetEnabledQuery(std::function<bool()> query);
    static bool IsEnabled();

    // Called by the AudioSystem at the end of every frame.
    static void EndFrame(double seconds);
};

// Paces the open device in game frames (see Audio). Added to the runtime by Audio::Open and by
// Play, so a runtime made after Open gets one too.
class AudioSystem final : public System {
public:
    // After the renderer, so the sounds of this frame are in; and late because Play may create
    // it mid-frame (a system inserted before the running one would make that one run twice).
    int Order() const override { return 2000; }
    void AfterUpdate(float scaledDt, float unscaledDt) override { dt_ = unscaledDt; }
    void EndOfFrame() override { Audio::EndFrame(dt_); }

private:
    float dt_ = 0.f;
};

}  // namespace engine
