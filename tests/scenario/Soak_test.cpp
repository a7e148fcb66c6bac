// The whole game played headless by the built-in player over more than two groups of levels
// (group resets and scene reloads included), with the invariants checked after every level.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "app/GameSession.h"
#include "economy/MoneyManager.h"
#include "engine/save/Prefs.h"
#include "game/Data.h"
#include "game/GameController.h"
#include "game/TData.h"

using namespace rushstop;

namespace {
std::string FreshDir(const std::string& name) {
    std::string dir = std::filesystem::temp_directory_path().string() + "/rushstop-" + name + "-" +
                      std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    return dir;
}

Options SoakOptions(int levels, uint64_t seed) {
    Options o;
    o.headless = true;
    o.autoplay = true;
    o.levels = levels;
    o.seed = seed;
    o.rewarded = true;  // the revive, skip and claim paths get played too
    o.frames = 60L * 60 * 30;  // a stuck run fails instead of hanging: 30 game minutes at most
    return o;
}

// Runs a session to its end and returns its report text without the timing members.
std::string Play(const Options& o, const std::string& dir, const std::function<void(const LevelRecord&)>& check) {
    GameSession s(o, dir);
    std::string error;
    EXPECT_TRUE(s.Start(error)) << error;
    s.onLevelEnded = check;
    while (s.Step()) {
    }
    EXPECT_EQ(s.Finish(), 0);
    auto j = nlohmann::json::parse(s.report().ToJson(o.seed, true));
    j.erase("frame_ms");
    j.erase("peak_rss_mb");
    return j.dump();
}
}  // namespace

TEST(Soak, FourteenLevelsKeepTheInvariantsAndRepeatForTheSameSeed) {
    const int kLevels = 14;
    const std::string dir = FreshDir("soak");
    int passed = 0;  // won or skipped
    int checked = 0;
    int firstLevel = -1;
    auto check = [&](const LevelRecord& l) {
        SCOPED_TRACE("level entry " + std::to_string(checked + 1) + " (level " + std::to_string(l.level) + ", " +
                     l.result + ")");
        if (firstLevel < 0) firstLevel = l.level;
        if (l.result == "won" || l.result == "skipped") ++passed;
        ++checked;
        // The saved level is the first level plus every level passed.
        EXPECT_EQ(TData::Get<int>(Data::Level), firstLevel + passed);
        EXPECT_GE(l.money, 0.0) << "the bank never goes below zero";
        EXPECT_GE(GameController::PeopleCount, 0);
        EXPECT_TRUE(l.result == "won" || l.result == "lost" || l.result == "skipped");
        EXPECT_GT(l.vehicles, 0);
        EXPECT_GT(l.passengers, 0);
    };
    std::string first = Play(SoakOptions(kLevels, 11), dir, check);
    EXPECT_EQ(checked, kLevels);
    EXPECT_EQ(firstLevel, 1);

    // Every analytics line is one JSON object with an event name and its properties.
    std::ifstream log(dir + "/analytics.jsonl");
    ASSERT_TRUE(log.good());
    std::string line;
    int lines = 0;
    std::set<std::string> events;
    while (std::getline(log, line)) {
        ++lines;
        auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << "line " << lines << ": " << line;
        ASSERT_TRUE(j.contains("event") && j["event"].is_string()) << line;
        ASSERT_TRUE(j.contains("props") && j["props"].is_object()) << line;
        ASSERT_TRUE(j.contains("t") && j["t"].is_number()) << line;
        events.insert(j["event"].get<std::string>());
    }
    EXPECT_GT(lines, kLevels);

    // The same seed on a fresh data folder plays the same game.
    std::string second = Play(SoakOptions(kLevels, 11), FreshDir("soak2"), nullptr);
    EXPECT_EQ(first, second);
}
