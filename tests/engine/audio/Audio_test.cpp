// The mixer, the synth and the capture device: voices, limits, pitch, loops, the limiter, WAV.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/audio/Audio.h"
#include "engine/audio/Synth.h"
#include "engine/core/Runtime.h"

using namespace engine;

namespace {
// Plays generated tones through the mixer and measures the samples that come out: length, peak,
// loudness and zero crossings. The mixer tests call Mix themselves, and time passes only by the
// samples they ask for. The capture tests open the static Audio with a capture device and let
// Runtime frames drive it, so no test waits for a real clock. Audio is shared by the process, so
// each test that opens it must also close it.
constexpr int kRate = kAudioSampleRate;

// The sine starts at phase 0 and has no fade of its own, so a fade heard in a test comes from the
// mixer.
SoundPtr Tone(float hz, float seconds, float amp = 0.5f) {
    auto s = std::make_shared<Sound>();
    s->samples.resize(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < s->samples.size(); ++i)
        s->samples[i] = amp * std::sin(6.2831853f * hz * static_cast<float>(i) / kRate);
    return s;
}

std::vector<float> MixFrames(Mixer& m, int frames) {
    std::vector<float> out(static_cast<size_t>(frames));
    // Each call carries on where the last one stopped; tests also call this just to let time pass.
    m.Mix(out.data(), frames);
    return out;
}

// Samples until the mix falls silent for good (the last non-zero sample + 1).
size_t SoundingLength(const std::vector<float>& v) {
    // Searches from the end, because a tone also passes through zero in its middle. Counting i
    // down to 1 keeps the unsigned index from wrapping.
    for (size_t i = v.size(); i > 0; --i)
        if (v[i - 1] != 0.f) return i;
    return 0;
}
}  // namespace

TEST(Mixer, OneShotPlaysOnceAndLoopKeepsGoingUntilStopped) {
    Mixer m;
    SoundId tone = m.Add(Tone(440, 0.1f));
    VoiceId once = m.Play(tone);
    VoiceId loop = m.Play(tone, {.volume = 0.5f, .loop = true});
    ASSERT_NE(once, 0u);
    ASSERT_NE(loop, 0u);
    // 9600 samples, twice the length of the 4800-sample tone.
    MixFrames(m, kRate / 5);  // 0.2 s: the one-shot is over, the loop is not
    EXPECT_FALSE(m.IsPlaying(once));
    EXPECT_TRUE(m.IsPlaying(loop));
    EXPECT_EQ(m.ActiveVoices(), 1);
    // The looping voice is a steady tone: it reads across its seam without gaps.
    std::vector<float> mid = MixFrames(m, kRate / 10);
    // Amplitude 0.5 at volume 0.5 is 0.25, and the RMS of a sine is that over the root of 2, about
    // 0.177. The tone holds 44 whole cycles, so it joins up at the seam; a gap there would lower
    // the value.
    EXPECT_NEAR(synth::Rms(mid.data(), mid.size()), 0.25f / std::sqrt(2.f), 0.01f);
    m.Stop(loop, 0.01f);
    std::vector<float> tail = MixFrames(m, kRate / 10);
    EXPECT_FALSE(m.IsPlaying(loop));
    // It fades out over 10 ms instead of stopping on a step.
    size_t end = SoundingLength(tail);
    // The 10 ms fade is 480 samples long, so the sound must last longer than 240 and at most 481.
    EXPECT_GT(end, static_cast<size_t>(kRate / 200));
    EXPECT_LE(end, static_cast<size_t>(kRate / 100) + 1);
    EXPECT_EQ(m.ActiveVoices(), 0);
    // A stale id does nothing.
    m.SetRate(once, 3.f);
    m.Stop(once);
    EXPECT_FALSE(m.IsPlaying(once));
}

TEST(Mixer, PlaybackRateIsPitchAndLength) {
    struct Case {
        float rate;
    } cases[] = {{0.5f}, {1.f}, {2.f}};
    for (const Case& c : cases) {
        Mixer m;
        SoundId tone = m.Add(Tone(500, 0.2f));
        m.Play(tone, {.rate = c.rate});
        // One second is enough for the slowest case, where the 0.2 s tone takes 0.4 s.
        std::vector<float> out = MixFrames(m, kRate);
        size_t len = SoundingLength(out);
        // Expects 19200, 9600 and 4800 samples for the rates 0.5, 1 and 2.
        EXPECT_NEAR(static_cast<double>(len), 0.2 * kRate / c.rate, 2.0) << "rate " << c.rate;
        float zcr = synth::ZeroCrossingRate(out.data(), len, kRate);
        // A sine crosses zero twice per cycle, so 500 Hz gives 1000 crossings a second, scaled by
        // the rate.
        EXPECT_NEAR(zcr, 1000.f * c.rate, 15.f) << "rate " << c.rate;
    }
}

TEST(Mixer, VolumeBusAndMasterScaleTheVoice) {
    Mixer m;
    SoundId ui = m.Add(Tone(300, 0.5f, 0.4f), {.volume = 0.5f, .bus = AudioBus::Interface});
    m.SetBusVolume(AudioBus::Interface, 0.5f);
    m.SetMasterVolume(2.f);
    m.Play(ui, {.volume = 0.5f});
    std::vector<float> out = MixFrames(m, kRate / 10);
    // Tone amplitude, the sound's own volume, bus, voice and master multiply to 0.1.
    EXPECT_NEAR(synth::Peak(out.data(), out.size()), 0.4f * 0.5f * 0.5f * 0.5f * 2.f, 0.002f);
    m.SetBusVolume(AudioBus::Interface, 0.f);
    // Only 0.1 s of the 0.5 s tone has been played, so silence here comes from the bus and not
    // from the end of the sound. The change reaches a voice that is already playing, from the
    // first sample on.
    out = MixFrames(m, kRate / 10);
    EXPECT_EQ(synth::Peak(out.data(), out.size()), 0.f);
}

TEST(Mixer, VoiceLimitsAndTheLimiterKeepFiftyPopsInOneBlockFromClipping) {
    Mixer m;
    SoundId pop = m.Add(Tone(800, 0.08f, 0.9f), {.maxVoices = 4});
    SoundId creak = m.Add(Tone(100, 0.5f, 0.9f), {.maxVoices = 1, .stealOldest = false});
    // All fifty start before anything is mixed, so they fall into one block. The rates run from
    // 1.00 to 1.49, so the pops are not copies of one another.
    for (int i = 0; i < 50; ++i) m.Play(pop, {.rate = 1.f + 0.01f * i});
    EXPECT_EQ(m.ActiveVoices(pop), 4);
    EXPECT_NE(m.Play(creak), 0u);
    EXPECT_EQ(m.Play(creak), 0u);  // full, and this one keeps its voice
    std::vector<float> out = MixFrames(m, kRate / 5);
    // Four pops and the creak sum to about 4.5; the limiter holds every sample under 1.
    float peak = synth::Peak(out.data(), out.size());
    EXPECT_LE(peak, Mixer::kLimit);
    EXPECT_GT(peak, 0.9f);
    // After the loud part, the limiter lets go again (release of 80 ms): a quiet tone passes intact.
    MixFrames(m, kRate);
    m.Play(m.Add(Tone(400, 0.1f, 0.3f)));
    out = MixFrames(m, kRate / 20);
    EXPECT_NEAR(synth::Peak(out.data(), out.size()), 0.3f, 0.003f);
}

TEST(Mixer, OutOfChannelsTheOldestOneShotMakesRoom) {
    // Four channels in total, while each sound allows eight voices, so the limit reached here is
    // that of the mixer. One loop and three shots fill it.
    Mixer m(kRate, 4);
    SoundId loop = m.Add(Tone(200, 0.1f), {.maxVoices = 8});
    SoundId shot = m.Add(Tone(900, 0.1f), {.maxVoices = 8});
    VoiceId l = m.Play(loop, {.loop = true});
    VoiceId first = m.Play(shot);
    m.Play(shot);
    m.Play(shot);
    // 64 samples start the voices without ending any of them, as each shot lasts 4800.
    MixFrames(m, 64);
    VoiceId fifth = m.Play(shot);
    EXPECT_NE(fifth, 0u);
    EXPECT_TRUE(m.IsPlaying(l));       // the loop is kept
    EXPECT_FALSE(m.IsPlaying(first));  // the oldest one-shot gave way
    EXPECT_TRUE(m.IsPlaying(fifth));
}

TEST(Synth, LayersSweepFilterAndNormalise) {
    using namespace synth;
    Sound rise = Render("rise", 0.4f, {{.wave = Wave::Sine, .length = 0.4f, .freq = 200, .freqEnd = 800, .amp = 0.3f}}, 0.5f);
    EXPECT_EQ(rise.samples.size(), static_cast<size_t>(0.4f * kRate));
    // The layer's amplitude is 0.3, but the result is scaled to the requested peak of 0.5.
    EXPECT_NEAR(Peak(rise.samples.data(), rise.samples.size()), 0.5f, 1e-4f);
    // Ending on exactly zero avoids a click.
    EXPECT_EQ(rise.samples.back(), 0.f);
    size_t q = rise.samples.size() / 4;
    float early = ZeroCrossingRate(rise.samples.data(), q, kRate);
    float late = ZeroCrossingRate(rise.samples.data() + 3 * q, q, kRate);
    EXPECT_GT(late, 2.5f * early);  // exponential 200 -> 800 Hz: about 3.4x between the quarters

    Layer noise{.wave = Wave::Noise, .length = 0.3f, .amp = 0.5f, .seed = 7};
    Sound raw = Render("raw", 0.3f, {noise}, 0.5f);
    // A copy that differs only in its filter, so the drop in zero crossings can come from nothing
    // else.
    Layer dark = noise;
    dark.filter = FilterKind::LowPass;
    dark.cutoff = 500;
    Sound low = Render("low", 0.3f, {dark}, 0.5f);
    EXPECT_LT(ZeroCrossingRate(low.samples.data(), low.samples.size(), kRate),
              0.2f * ZeroCrossingRate(raw.samples.data(), raw.samples.size(), kRate));
    // Same seed, same noise.
    Sound again = Render("raw", 0.3f, {noise}, 0.5f);
    EXPECT_EQ(again.samples, raw.samples);
}

TEST(CaptureDevice, PacesInGameTimeAndWritesTheWavItMixed) {
    std::string path = (std::filesystem::temp_directory_path() / "rs_capture_test.wav").string();
    Runtime rt;
    std::string error;
    ASSERT_TRUE(Audio::Open(std::make_unique<CaptureAudioDevice>(CaptureAudioDevice::Config{path, true}), error)) << error;
    Audio::Define("tone", *Tone(600, 0.25f, 0.5f));
    for (int f = 0; f < 60; ++f) {
        if (f == 10) {
            EXPECT_NE(Audio::Play("tone"), 0u);
        }
        // Each frame moves the capture on by 1/60 s, which is 800 samples, however fast the loop
        // runs.
        rt.Frame(1.f / 60.f);
    }
    CaptureAudioDevice* cap = Audio::capture();
    ASSERT_TRUE(cap);
    EXPECT_EQ(cap->frames(), static_cast<uint64_t>(kRate));  // 60 frames of 1/60 s: one second
    ASSERT_EQ(cap->starts().size(), 1u);
    EXPECT_EQ(cap->starts()[0].frame, 10u * 800u);  // starts with the frame it was played in
    // A copy, because the device belongs to Audio and cap must not be used after Close.
    std::vector<float> kept = cap->samples();
    // Silence until sample 8000, then 12000 samples of tone: 20000 in all.
    EXPECT_EQ(SoundingLength(kept), 8000u + static_cast<size_t>(0.25f * kRate));
    EXPECT_NEAR(cap->peak(), 0.5f, 1e-3f);
    Audio::Close();

    std::vector<float> read;
    int rate = 0;
    ASSERT_TRUE(ReadWav(path, read, rate));
    EXPECT_EQ(rate, kRate);
    ASSERT_EQ(read.size(), kept.size());
    float worst = 0;
    for (size_t i = 0; i < read.size(); ++i) worst = std::max(worst, std::abs(read[i] - kept[i]));
    // Storing the samples in the file rounds them, so they are compared within a small tolerance
    // and not for equality.
    EXPECT_LT(worst, 1.f / 16000.f);
    std::filesystem::remove(path);
}

TEST(CaptureDevice, SwitchedOffPlaysNothingAndStopsWhatPlays) {
    Runtime rt;
    std::string error;
    bool on = true;
    ASSERT_TRUE(Audio::Open(std::make_unique<CaptureAudioDevice>(CaptureAudioDevice::Config{"", true}), error));
    // Captures the variable by reference, so changing it later switches the sound off. The query
    // is removed before the end of the test, as it must not outlive that variable.
    Audio::SetEnabledQuery([&] { return on; });
    Audio::Define("hum", *Tone(150, 0.2f));
    // Looped, so that it would still be sounding if the switch had no effect.
    VoiceId hum = Audio::Play("hum", {.loop = true});
    ASSERT_NE(hum, 0u);
    rt.Frame(1.f / 60.f);
    on = false;
    rt.Frame(1.f / 60.f);  // the switch is seen at the end of this frame
    EXPECT_FALSE(Audio::IsPlaying(hum));
    EXPECT_EQ(Audio::Play("hum"), 0u);
    // Kept as an index, since the buffer grows with the next frames and may move.
    size_t before = Audio::capture()->samples().size();
    for (int i = 0; i < 10; ++i) rt.Frame(1.f / 60.f);
    const std::vector<float>& s = Audio::capture()->samples();
    // The fade takes 480 samples, so skipping 600 clears it; the other 7400 of the ten frames must
    // be exactly zero.
    EXPECT_EQ(synth::Peak(s.data() + before + 600, s.size() - before - 600), 0.f);  // after the 10 ms fade
    Audio::SetEnabledQuery(nullptr);
    Audio::Close();
    EXPECT_EQ(Audio::Play("hum"), 0u);  // closed: a no-op
}

TEST(CaptureDevice, AnUnwritableFileIsAClearError) {
    std::string error;
    // The failure must show at Open, with the path in the message, and leave no device behind.
    EXPECT_FALSE(Audio::Open(std::make_unique<CaptureAudioDevice>(CaptureAudioDevice::Config{"/nonexistent/dir/x.wav"}), error));
    EXPECT_NE(error.find("/nonexistent/dir/x.wav"), std::string::npos);
    EXPECT_FALSE(Audio::IsOpen());
}
