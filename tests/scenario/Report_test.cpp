// The run report's level entries, played through the real main scene: a win, a left-behind
// loss and a burst, each field checked against what happened at the stop; --start-level lands in
// the level's group; a level with no vehicle is a stall (exit code 3), not a long level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/GameSession.h"
#include "session_player.h"
#include "content/Content.h"
#include "engine/core/Workers.h"
#include "engine/physics/Narrowphase.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"
#include "game/Data.h"
#include "game/GameController.h"
#include "game/TData.h"
#include "vehicles/VehicleMovement.h"
#include "vehicles/VehicleSpawner.h"

using namespace rushstop;
using session_player::FreshDir;
using session_player::Headless;
using session_player::Player;

TEST(RunReportScenario, AWonLevelRecordsItsDepartureRatingStarsAndCoins) {
    Player p(Headless(), FreshDir("won"));
    ASSERT_TRUE(p.started);
    p.StartLevel();
    // Level 1: one bus takes the whole crowd; hold until the doors close on their own.
    p.Press();
    ASSERT_TRUE(p.Until([&] { return p.s.levels()->levelsEnded() == 1; }));
    p.Release();
    ASSERT_EQ(p.s.report().levels().size(), 1u);
    const LevelRecord& l = p.s.report().levels()[0];
    EXPECT_EQ(l.result, "won");
    EXPECT_EQ(l.level, 1);
    EXPECT_EQ(l.group, 1);
    EXPECT_EQ(l.attempt, 1);
    EXPECT_EQ(l.cause, "");
    ASSERT_EQ(l.departures.size(), 1u);
    const DepartureRecord& d = l.departures[0];
    EXPECT_EQ(d.vehicle, 0);
    EXPECT_EQ(d.atRelease, l.passengers) << "the doors closed when the last passenger boarded";
    EXPECT_GE(d.atShut, d.atRelease);
    EXPECT_GE(d.atDeparture, d.atShut);
    EXPECT_LE(d.atDeparture, d.capacity);
    EXPECT_GT(d.holdS, 0.5);
    EXPECT_FALSE(d.rating.empty());
    EXPECT_EQ(l.stars, d.rating == "BAD" ? 1 : d.rating == "GOOD" ? 2 : 3);
    EXPECT_GT(l.coins, 0);
    EXPECT_DOUBLE_EQ(l.coins, l.money) << "a fresh bank: everything in it was earned in this level";
}

TEST(RunReportScenario, LettingGoEarlyLeavesPassengersBehindWithSeatsFree) {
    Player p(Headless(), FreshDir("left"));
    ASSERT_TRUE(p.started);
    p.StartLevel();
    p.Press();
    ASSERT_TRUE(p.Until([] { return Player::Bus()->passengerCount >= 8; }));
    const int atLetGo = Player::Bus()->passengerCount;
    p.Release();
    ASSERT_TRUE(p.Until([] { return GameController::IsGameOver(); }));
    p.LeaveLoseScreen();
    ASSERT_EQ(p.s.report().levels().size(), 1u);
    const LevelRecord& l = p.s.report().levels()[0];
    EXPECT_EQ(l.result, "lost");
    EXPECT_EQ(l.cause, "left_behind");
    ASSERT_EQ(l.departures.size(), 1u);
    const DepartureRecord& d = l.departures[0];
    EXPECT_EQ(d.atRelease, atLetGo);
    EXPECT_GE(d.atShut, d.atRelease);
    EXPECT_EQ(l.left, l.passengers - d.atDeparture);
    EXPECT_EQ(l.freeSeats, d.capacity - d.atDeparture);
    EXPECT_LE(l.left, l.freeSeats);
    EXPECT_EQ(l.stars, 0);
    const std::string json = p.s.report().ToJson(5, true);
    EXPECT_NE(json.find("\"cause\": \"left_behind\""), std::string::npos);
    EXPECT_NE(json.find("\"free_seats\": " + std::to_string(l.freeSeats)), std::string::npos);
    EXPECT_NE(json.find("\"at_release\": " + std::to_string(atLetGo)), std::string::npos);
}

TEST(RunReportScenario, OverfillingBurstsAndTheReplayIsTheSecondAttempt) {
    // Level 2 has more passengers than one bus holds: the autoplay aiming past full bursts it.
    Options o = Headless();
    o.autoplay = true;
    o.levels = 2;
    o.fillMin = o.fillMax = 1.5f;
    o.startLevel = 2;
    GameSession s(o, FreshDir("burst"));
    std::string error;
    ASSERT_TRUE(s.Start(error)) << error;
    while (s.Step()) {
    }
    EXPECT_EQ(s.Finish(), 0);
    ASSERT_EQ(s.report().levels().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const LevelRecord& l = s.report().levels()[static_cast<size_t>(i)];
        SCOPED_TRACE("entry " + std::to_string(i + 1));
        EXPECT_EQ(l.level, 2);
        EXPECT_EQ(l.attempt, i + 1);
        EXPECT_EQ(l.result, "lost");
        EXPECT_EQ(l.cause, "burst");
        EXPECT_TRUE(l.departures.empty()) << "the burst bus never left";
        EXPECT_TRUE(l.hasBurst);
        EXPECT_EQ(l.burst.vehicle, 0);
        EXPECT_EQ(l.burst.atRelease, -1) << "the autoplay aiming past full never let go";
    }
}

// The group and the vehicle type of a late level, as the saved order sets them, and its recipe
// drawn for the whole group.
TEST(RunReportScenario, StartLevelLandsInTheLevelsGroup) {
    struct Case {
        int level;
        int group;
        const char* vehicle;  // empty: drawn, anything but the previous group's
    };
    for (const Case& c : {Case{8, 2, "Boat"}, Case{15, 3, "Train"}, Case{21, 4, "Bus"}, Case{27, 5, ""}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        Options o = Headless(3);
        o.autoplay = true;
        o.levels = 1;
        o.fillMin = o.fillMax = 1.5f;  // the first bus bursts: a short level entry
        o.startLevel = c.level;
        GameSession s(o, FreshDir("start" + std::to_string(c.level)));
        std::string error;
        ASSERT_TRUE(s.Start(error)) << error;
        while (s.Step()) {
        }
        ASSERT_EQ(s.report().levels().size(), 1u);
        const LevelRecord& l = s.report().levels()[0];
        EXPECT_EQ(l.level, c.level);
        EXPECT_EQ(l.group, c.group);
        EXPECT_EQ(l.attempt, 1);
        EXPECT_GT(l.vehicles, 0);
        EXPECT_GT(l.passengers, 0);
        if (*c.vehicle) EXPECT_EQ(l.vehicle, c.vehicle);
        else EXPECT_NE(l.vehicle, "Bus") << "group 4 was a Bus group";
        if (c.level > 24) {
            // Past the authored recipes the group's sequence is saved, one recipe per stop.
            std::string seq = TData::Get<std::string>(Data::LastLevel);
            EXPECT_EQ(std::count(seq.begin(), seq.end(), ' '), 5) << seq;
        }
        s.Finish();
    }
    // A save in use is never overwritten.
    const std::string used = FreshDir("used");
    {
        Options o = Headless();
        GameSession s(o, used);
        std::string error;
        ASSERT_TRUE(s.Start(error)) << error;
        for (int i = 0; i < 5; ++i) s.Step();
        TData::Set(Data::Level, 4);
        s.Finish();
    }
    Options o = Headless();
    o.startLevel = 9;
    GameSession s(o, used);
    std::string error;
    EXPECT_FALSE(s.Start(error));
    EXPECT_NE(error.find("--start-level"), std::string::npos) << error;
}

TEST(RunReportScenario, ALevelWithNoVehicleIsLostNotStalled) {
    // Game data whose Train row names a template that is no vehicle (it passes the start-up
    // check, being registered): a train group has nothing at the stop and nobody to carry. The
    // game ends such a level as a loss, with the lose screen, so the run goes on.
    const std::string assets = FreshDir("stall-assets");
    std::filesystem::create_directories(assets);
    for (auto& f : std::filesystem::directory_iterator(std::string(RS_SOURCE_DIR) + "/assets"))
        if (f.is_regular_file()) std::filesystem::copy_file(f.path(), assets + "/" + f.path().filename().string());
    {
        std::ifstream in(assets + "/vehicletypes.json");
        nlohmann::json types = nlohmann::json::parse(in);
        types["Train"] = {{"drawable", true}, {"templates", {"Vehicles/Balloon"}}};
        std::ofstream(assets + "/vehicletypes.json") << types.dump();
    }
    Options o = Headless();
    o.autoplay = true;
    o.levels = 3;
    o.vehicle = VehicleType::Train;
    o.assetsDir = assets;
    o.frames = 60L * 60 * 5;
    GameSession s(o, FreshDir("stall"));
    std::string error;
    ASSERT_TRUE(s.Start(error)) << error;
    while (s.Step()) {
    }
    EXPECT_FALSE(s.stalled());
    EXPECT_LT(s.frame(), 60L * 60) << "three quick losses, not the frame limit";
    EXPECT_EQ(s.Finish(), 0);
    ASSERT_EQ(s.report().levels().size(), 3u);
    for (const auto& l : s.report().levels()) {
        EXPECT_EQ(l.result, "lost");
        EXPECT_EQ(l.vehicle, "Train");
    }
    content::SetAssetsDir("");  // the next sessions read the shipped data again
}

// The autoplay policies change what the player does at the stop, seen in the report.
TEST(RunReportScenario, PoliciesShowInTheCountsAtRelease) {
    auto first = [](float fill, float reaction, bool share) {
        Options o = Headless(2);
        o.autoplay = true;
        o.levels = 1;
        o.startLevel = 2;  // 51 passengers for two buses of 30
        o.fillMin = o.fillMax = fill;
        o.reactionS = reaction;
        o.fillShare = share;
        GameSession s(o, FreshDir("policy"));
        std::string error;
        EXPECT_TRUE(s.Start(error)) << error;
        while (s.Step()) {
        }
        s.Finish();
        const auto& levels = s.report().levels();
        return levels.empty() || levels[0].departures.empty() ? DepartureRecord{} : levels[0].departures[0];
    };
    const DepartureRecord low = first(0.3f, 0.f, false);
    ASSERT_GT(low.atRelease, 0);
    EXPECT_LT(low.atRelease, 15) << "aiming at 30 % of 30";
    // Its share: 51 waiting over 60 free seats is 0.85 of each bus, 25.5 of the first; the player
    // lets go a moment early for those still running in, so allow one or two short of it.
    EXPECT_GE(first(0.3f, 0.f, true).atDeparture, 24);
    // Half a second late at about a dozen boarding a second.
    EXPECT_GE(first(0.3f, 0.5f, false).atRelease, low.atRelease + 3);
}

// The physics step's threads change how fast a run goes, never what happens in it: a busy stop
// played by the built-in player with one thread and with four gives the same report (levels,
// results, counts at every departure, coins, frames), the frame timings aside.
TEST(RunReportScenario, TheSameRunWithAnyThreadCount) {
    auto play = [](int threads) {
        Options o = Headless(3);
        o.autoplay = true;
        o.levels = 1;
        o.startLevel = 15;  // a train stop: hundreds waiting, a packed carriage
        o.threads = threads;
        GameSession s(o, FreshDir("threads-" + std::to_string(threads)));
        std::string error;
        EXPECT_TRUE(s.Start(error)) << error;
        const long long before = engine::physics_detail::ParallelNarrowphasePairs();
        while (s.Step()) {
        }
        s.Finish();
        nlohmann::json j = nlohmann::json::parse(s.report().ToJson(3, true));
        j.erase("frame_ms");
        j.erase("peak_rss_mb");
        return std::make_pair(j, engine::physics_detail::ParallelNarrowphasePairs() - before);
    };
    const auto [one, serialPairs] = play(1);
    const auto [four, spreadPairs] = play(4);
    EXPECT_EQ(serialPairs, 0);
    EXPECT_GT(spreadPairs, 100000) << "the pairs ran on the workers";
    ASSERT_EQ(one["levels"].size(), 1u);
    EXPECT_GT(one["frames"].get<long>(), 600);
    EXPECT_EQ(one.dump(1), four.dump(1));
    engine::Workers::Shared().SetThreadCount(1);
}
