// The sound flags and a headless run that writes its mix: --mute, --audio-capture, a capture
// that cannot be written, and the same game with and without sound.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <unistd.h>
#include <vector>

#include "app/GameSession.h"
#include "app/Options.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Synth.h"

using namespace rushstop;

namespace {
namespace fs = std::filesystem;

ParseResult Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "rushstop");
    return ParseOptions(static_cast<int>(args.size()), args.data());
}

fs::path FreshDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("rs_audio_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(d);
    return d;
}

// Two autoplayed levels (the first one's win screen shows while the second loads); returns the report without its timing members, and in `heard` the
// names of the sounds that started (when a capture runs).
std::string PlayTwoLevels(Options o, const fs::path& dir, std::set<std::string>* heard = nullptr) {
    o.headless = true;
    o.autoplay = true;
    o.levels = 2;
    o.seed = 3;
    o.frames = 60L * 60 * 5;
    GameSession s(o, dir.string());
    std::string error;
    EXPECT_TRUE(s.Start(error)) << error;
    while (s.Step()) {
    }
    if (heard && engine::Audio::capture())
        for (const engine::VoiceStart& v : engine::Audio::capture()->starts()) heard->insert(engine::Audio::NameOf(v.sound));
    EXPECT_EQ(s.Finish(), 0);
    auto j = nlohmann::json::parse(s.report().ToJson(o.seed, true));
    j.erase("frame_ms");
    j.erase("peak_rss_mb");
    return j.dump();
}
}  // namespace

TEST(AudioFlags, MuteAndCaptureParseAndExcludeEachOther) {
    auto r = Parse({"--mute"});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.mute);
    r = Parse({"--headless", "--audio-capture", "mix.wav"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.audioCapturePath, "mix.wav");
    EXPECT_FALSE(r.options.mute);
    for (const auto& bad : std::vector<std::vector<const char*>>{
             {"--mute=1"}, {"--audio-capture"}, {"--audio-capture", ""}, {"--mute", "--audio-capture", "x.wav"},
             {"--audio-capture", "/no/such/folder/x.wav"}})
        EXPECT_NE(Parse(bad).error, "") << bad[0];
}

TEST(AudioRun, AHeadlessRunWritesItsMixAndPlaysTheSameGameAsWithoutSound) {
    fs::path a = FreshDir("capture"), b = FreshDir("silent");
    fs::create_directories(a);
    Options withSound;
    withSound.audioCapturePath = (a / "mix.wav").string();
    std::set<std::string> sounds;
    std::string heard = PlayTwoLevels(withSound, a, &sounds);
    // Won levels: doors, boarding, the rating word, the departure, the win stinger.
    for (const char* cue : {"door_open", "pop", "door_close", "departure", "win"}) EXPECT_TRUE(sounds.count(cue)) << cue;
    bool rated = false;
    for (const std::string& n : sounds) rated = rated || n.rfind("rating_", 0) == 0;
    EXPECT_TRUE(rated);
    std::string silent = PlayTwoLevels(Options{}, b);
    EXPECT_EQ(heard, silent) << "sound must never change the game";
    EXPECT_FALSE(engine::Audio::IsOpen());

    std::vector<float> mix;
    int rate = 0;
    ASSERT_TRUE(engine::ReadWav(withSound.audioCapturePath, mix, rate));
    EXPECT_EQ(rate, engine::kAudioSampleRate);
    auto frames = nlohmann::json::parse(heard)["frames"].get<long>();
    EXPECT_EQ(static_cast<long>(mix.size()), frames * 800);  // 1/60 s of samples per frame
    EXPECT_GT(engine::synth::Rms(mix.data(), mix.size()), 0.01f);
    EXPECT_LE(engine::synth::Peak(mix.data(), mix.size()), 1.f);
    fs::remove_all(a);
    fs::remove_all(b);
}

TEST(AudioRun, ACaptureThatCannotBeWrittenStopsTheStartWithItsName) {
    fs::path d = FreshDir("bad");
    Options o;
    o.headless = true;
    o.audioCapturePath = (d / "no" / "such" / "dir" / "mix.wav").string();
    GameSession s(o, d.string());
    std::string error;
    EXPECT_FALSE(s.Start(error));
    EXPECT_NE(error.find(o.audioCapturePath), std::string::npos) << error;
    fs::remove_all(d);
}
