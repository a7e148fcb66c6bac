// Flag parsing: good flags set the options, wrong ones give a message (and exit code 2 in main).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "app/Options.h"
#include "app/RunReport.h"

using namespace rushstop;

namespace {
// Checks how command lines become options, and how a run report sums up frame times and levels.
// Parse puts a program name in front of the flags and hands them to ParseOptions, which returns
// the options together with an error text; an empty text means success. The good cases compare
// single options, the bad ones only ask for some message. The report tests feed frames with known
// times and compare percentiles, counts and JSON text.
ParseResult Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "rushstop");
    return ParseOptions(static_cast<int>(args.size()), args.data());
}
}  // namespace

TEST(Options, GoodFlags) {
    // Mixes the two ways to give a value, "--frames 120" and "--seed=42", so that both are
    // covered.
    auto r = Parse({"--headless", "--frames", "120", "--seed=42", "--autoplay", "--levels", "3", "--rewarded", "on",
                    "--data-dir", "/tmp/x", "--report", "r.json", "--cohort", "B", "--screenshot", "s.png"});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.frames, 120);
    EXPECT_EQ(r.options.seed, 42u);
    EXPECT_TRUE(r.options.autoplay);
    EXPECT_EQ(r.options.levels, 3);
    // The option is optional, so this fails both when it is unset and when it is off.
    EXPECT_EQ(r.options.rewarded, true);
    EXPECT_EQ(r.options.dataDir, "/tmp/x");
    EXPECT_EQ(r.options.reportPath, "r.json");
    EXPECT_EQ(r.options.cohort, "B");
    EXPECT_EQ(r.options.screenshotPath, "s.png");
    EXPECT_FALSE(Parse({}).options.rewarded.has_value()) << "unset means: on in a window, off headless";

    // The fill is a range written min:max, here split into 0.85 and 0.97. The finer autoplay flags
    // need --autoplay in front of them, as the rejected rows below show.
    auto p = Parse({"--autoplay", "--autoplay-fill", "0.85:0.97", "--autoplay-reaction=0.25", "--autoplay-reaction-sd", "0.08", "--autoplay-share",
                    "--autoplay-seed", "41", "--start-level", "13", "--vehicle", "Boat", "--stop-on-win"});
    ASSERT_EQ(p.error, "");
    EXPECT_FLOAT_EQ(p.options.fillMin, 0.85f);
    EXPECT_FLOAT_EQ(p.options.fillMax, 0.97f);
    EXPECT_FLOAT_EQ(p.options.reactionS, 0.25f);
    EXPECT_FLOAT_EQ(p.options.reactionSdS, 0.08f);
    EXPECT_TRUE(p.options.fillShare);
    EXPECT_EQ(p.options.autoplaySeed, 41u);
    EXPECT_FALSE(Parse({"--autoplay"}).options.autoplaySeed.has_value()) << "unset follows --seed";
    EXPECT_EQ(p.options.startLevel, 13);
    EXPECT_EQ(p.options.vehicle, VehicleType::Boat);
    EXPECT_TRUE(p.options.stopOnWin);
    EXPECT_FALSE(Parse({}).options.vehicle.has_value());
    EXPECT_EQ(Parse({"--threads", "4"}).options.threads, 4);
    EXPECT_EQ(Parse({"--threads=0"}).options.threads, 0) << "0: from the hardware";
    EXPECT_FALSE(Parse({}).options.threads.has_value()) << "unset: RS_THREADS, else one";
    EXPECT_NE(Usage().find("--autoplay-share"), std::string::npos);
}

TEST(Options, WrongFlagsAreRejectedWithAMessage) {
    // One path lies in a folder that does not exist, the other is itself a folder, so neither can
    // be written as a report. Both strings must outlive the table, which keeps only pointers to
    // their text.
    const std::string missing = std::filesystem::temp_directory_path().string() + "/rushstop-no-such-folder/r.json";
    const std::string folder = std::filesystem::temp_directory_path().string();
    // Many rows sit just past a limit: 0 levels, start level 0, 65 threads, a fill starting at 0,
    // a fill running backwards from 0.9 to 0.8. Names are case-sensitive: "Boat" is accepted
    // above, "bus" is refused here.
    const std::vector<std::vector<const char*>> bad = {
        {"--bogus"},          {"--frames"},          {"--frames", "ten"}, {"--frames", "-1"},
        {"--seed", "1.5"},    {"--rewarded", "yes"}, {"--levels", "0"},   {"--levels", "2"},  // no --autoplay
        {"--headless=1"},     {"--data-dir", ""},
        {"--autoplay", "--autoplay-fill", "0.9"},      {"--autoplay", "--autoplay-fill", "0.9:0.8"},
        {"--autoplay", "--autoplay-fill", "0:0.5"},    {"--autoplay", "--autoplay-fill", "a:b"},
        {"--autoplay", "--autoplay-reaction", "-1"},   {"--autoplay", "--autoplay-share=1"},
        {"--autoplay-share"},                          {"--start-level", "0"},
        {"--autoplay-seed", "3"},                      {"--autoplay", "--autoplay-seed", "-2"},
        {"--autoplay", "--autoplay-reaction-sd", "0.1"},  // a spread with no reaction time to spread
        {"--autoplay-reaction", "0.2", "--autoplay-reaction-sd", "0.1"},  // no --autoplay
        {"--vehicle", "Car"},                          {"--vehicle", "bus"},
        {"--threads", "-1"}, {"--threads", "65"}, {"--threads", "two"}, {"--threads"},
        // a value that is the next flag, empty values, outputs that cannot be written at exit
        {"--report", "--headless"}, {"--data-dir", "--autoplay"}, {"--scene", "-h"},
        {"--report", ""}, {"--scene", ""}, {"--cohort", ""}, {"--screenshot="},
        {"--report", missing.c_str()}, {"--screenshot", missing.c_str()}, {"--report", folder.c_str()},
        {"--assets-dir", missing.c_str()}, {"--autoplay=fast"},
        {"--frames", "99999999999999999999"}, {"--levels", "3000000000", "--autoplay"},
    };
    for (const auto& args : bad) {
        auto r = Parse(args);
        std::string all;
        // Parse works on its own copy, so args still holds only the flags of the row for the
        // failure message.
        for (const char* a : args) all += std::string(a) + " ";
        EXPECT_NE(r.error, "") << all;
    }
    // The explicit form names a file that starts with dashes on purpose.
    EXPECT_EQ(Parse({"--report=--odd.json"}).options.reportPath, "--odd.json");
}

TEST(Options, AutoplayTakesAnOptionalMode) {
    // The next word starts with dashes, so it must be read as a flag of its own and not as the
    // mode.
    auto plain = Parse({"--autoplay", "--headless"});
    ASSERT_EQ(plain.error, "");
    EXPECT_TRUE(plain.options.autoplay);
    EXPECT_EQ(plain.options.autoplayMode, "");
    EXPECT_TRUE(plain.options.headless);
    for (auto args : {std::vector<const char*>{"--autoplay", "random"}, {"--autoplay=random"}}) {
        auto r = Parse(args);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.options.autoplayMode, "random");
    }
}

TEST(Options, UsageListsEveryFlag) {
    for (const char* f : {"--headless", "--frames", "--seed", "--data-dir", "--assets-dir", "--report", "--autoplay",
                          "--levels", "--cohort", "--rewarded", "--screenshot", "--scene", "--help"})
        EXPECT_NE(Usage().find(f), std::string::npos) << f;
}

TEST(RunReport, PercentilesAndJson) {
    RunReport r;
    // With the times 1 to 100 the nearest-rank percentile equals its own number: p50 is the 50th
    // smallest value, 50, not a mean of 50 and 51.
    for (int i = 1; i <= 100; ++i) r.AddFrame(i);
    EXPECT_DOUBLE_EQ(r.Percentile(50), 50);
    EXPECT_DOUBLE_EQ(r.Percentile(99), 99);
    EXPECT_DOUBLE_EQ(r.Percentile(100), 100);
    EXPECT_EQ(r.FramesOver8Ms(), 92);  // 9..100 ms; a frame of exactly 8 ms is inside the budget
    // Wins and losses are counted from the result text, so one level of each gives 1 and 1.
    r.AddLevel({1, "Simple", "Bus", "won", 2, 40, 600, 12.5});
    r.AddLevel({2, "Bridge", "Bus", "lost", 3, 90, 900, 12.5});
    // The extra text has no space after its colon but is found with one below, so it is parsed and
    // written again, not pasted in.
    std::string j = r.ToJson(7, true, R"({"draw_calls":12})");
    EXPECT_NE(j.find("\"wins\": 1"), std::string::npos);
    EXPECT_NE(j.find("\"losses\": 1"), std::string::npos);
    EXPECT_NE(j.find("\"draw_calls\": 12"), std::string::npos);
    EXPECT_NE(j.find("\"type\": \"Bridge\""), std::string::npos);
    EXPECT_NE(j.find("\"over_8ms\": 92"), std::string::npos);
    EXPECT_GT(RunReport::PeakRssMb(), 0);
    // A report without frames gives 0 and must not fail.
    EXPECT_DOUBLE_EQ(RunReport().Percentile(50), 0);
}

// A long run keeps fixed memory: percentiles stay within 1 % of the exact ones, max and mean exact.
TEST(RunReport, StreamingPercentilesOfALongRun) {
    RunReport r;
    std::vector<double> all;
    uint32_t s = 99;
    for (int i = 0; i < 200000; ++i) {
        // A small generator with a fixed start gives the same frame times on every run; the
        // unsigned product wraps on purpose.
        s = s * 1664525u + 1013904223u;
        // The shift leaves 24 bits, and dividing by 2^24 gives a value from 0 up to but not
        // including 1.
        double u = static_cast<double>(s >> 8) / 16777216.0;
        // Ordinary frames lie between 0.4 and 2.4 ms, spikes between 25 and 35. There are 201
        // spikes in 200000 frames, just enough for p99.9 to land on the smallest of them.
        double ms = i % 997 == 0 ? 25.0 + 10 * u : 0.4 + 2.0 * u * u;  // rare spikes over a busy base
        r.AddFrame(ms);
        all.push_back(ms);
    }
    std::sort(all.begin(), all.end());
    for (double p : {50.0, 90.0, 99.0, 99.9}) {
        // Nearest rank, less one for the index: p50 of 200000 values is rank 100000, index 99999.
        double exact = all[static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(all.size()))) - 1];
        // The report does not keep each time, so a small relative error is allowed, slightly above
        // 1 % to leave room for rounding.
        EXPECT_NEAR(r.Percentile(p), exact, exact * 0.0101) << "p" << p;
    }
    EXPECT_DOUBLE_EQ(r.MaxFrameMs(), all.back());
    EXPECT_DOUBLE_EQ(r.Percentile(100), all.back());
    EXPECT_EQ(r.frames(), 200000);
    // The two ends of the range: a time of zero, and one too large for the buckets that must still
    // come back exactly as the maximum.
    RunReport tiny;
    tiny.AddFrame(0.0);
    tiny.AddFrame(1e6);  // beyond the last bucket
    EXPECT_DOUBLE_EQ(tiny.Percentile(50), 0.0);
    EXPECT_DOUBLE_EQ(tiny.Percentile(100), 1e6);
}
