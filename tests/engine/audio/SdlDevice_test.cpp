// The window's output: SDL2_mixer opens the device and pulls our mixer from its audio thread.
// SDL's "dummy" driver stands in for a sound card (it runs the same callback and drops the
// samples), so this runs on machines without one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/Audio.h"

using namespace engine;

TEST(SdlAudioDevice, SdlMixerPullsOurMixerUntilTheSoundHasPlayed) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    ASSERT_TRUE(Audio::Open(std::make_unique<SdlAudioDevice>(), error)) << error;
    ASSERT_GT(Audio::device()->sampleRate(), 0);
    Sound tone;
    tone.samples.assign(kAudioSampleRate / 20, 0.25f);  // 50 ms
    Audio::Define("tone", tone);
    VoiceId v = Audio::Play("tone");
    ASSERT_NE(v, 0u);
    // The audio thread mixes in real time: wait (generously) until the voice has played out.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Audio::IsPlaying(v) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(Audio::IsPlaying(v));
    EXPECT_GE(Audio::mixer()->framesMixed(), static_cast<uint64_t>(Audio::device()->sampleRate() / 20));
    Audio::Close();
    EXPECT_FALSE(Audio::IsOpen());
    ::unsetenv("SDL_AUDIODRIVER");
}
