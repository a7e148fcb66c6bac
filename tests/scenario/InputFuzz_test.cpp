// Random presses, moves and releases (on and far off screen) through the real session: the
// game's rules hold after every frame and every ended level, the same seed gives the same run.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "app/GameSession.h"
#include "app/InputFuzz.h"

using namespace rushstop;

namespace {
struct Outcome {
    int failures = -1;
    long events = 0;
    std::string levels;  // the ended levels, as the report lists them
};

Outcome Fuzz(uint64_t seed, long frames) {
    const std::string dir = std::filesystem::temp_directory_path().string() + "/rushstop-inputfuzz-" +
                            std::to_string(::getpid()) + "-" + std::to_string(seed);
    std::filesystem::remove_all(dir);
    Options o;
    o.headless = true;
    o.autoplay = true;
    o.autoplayMode = "random";
    o.rewarded = true;  // the rewarded buttons and the video's close control get pressed too
    o.frames = frames;
    o.seed = seed;
    Outcome out;
    {
        GameSession s(o, dir);
        std::string error;
        EXPECT_TRUE(s.Start(error)) << error;
        EXPECT_EQ(s.autoplay(), nullptr) << "the noise replaces the built-in player";
        while (s.Step()) {
        }
        out.failures = s.inputFuzz()->failures();
        out.events = s.inputFuzz()->events();
        auto j = nlohmann::json::parse(s.report().ToJson(seed, true));
        out.levels = j["levels"].dump();
        EXPECT_EQ(s.Finish(), out.failures > 0 ? 1 : 0);
    }
    std::filesystem::remove_all(dir);
    return out;
}
}  // namespace

TEST(InputFuzz, RandomInputBreaksNoRuleAndRepeatsForTheSameSeed) {
    Outcome a = Fuzz(5, 12000);
    EXPECT_EQ(a.failures, 0);
    EXPECT_GT(a.events, 3000);
    EXPECT_NE(a.levels, "[]") << "the noise ends levels too (lost, skipped)";
    Outcome b = Fuzz(5, 12000);
    EXPECT_EQ(a.levels, b.levels);
    EXPECT_EQ(a.events, b.events);
}
