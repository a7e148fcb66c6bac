// The built-in player keeps to the game's touch rule: a release closes the doors only after a
// hold of at least 0.3 s (a shorter one leaves them open until someone else boards). Its own
// releases at a boarding vehicle always count, and doors it finds left open with its target
// aboard it closes with a hold that counts, instead of waiting for ever.
#include <gtest/gtest.h>

#include <string>

#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/GameController.h"
#include "passengers/People.h"
#include "passengers/PeopleSpawner.h"
#include "session_player.h"
#include "vehicles/VehicleMovement.h"

using namespace rushstop;
using session_player::FreshDir;
using session_player::Headless;
using session_player::Player;

namespace {

// Level 2: two 30-seat buses for a crowd of 51, so the first bus never takes everyone.
Options AtLevel2(uint64_t seed) {
    Options o = Headless(seed);
    o.startLevel = 2;
    return o;
}

std::vector<passengers::People*> Waiting() {
    std::vector<passengers::People*> out;
    if (auto* ps = passengers::PeopleSpawner::Instance())
        for (engine::Transform* c : ps->transform()->children())
            if (auto* p = c->gameObject()->GetComponent<passengers::People>(); p && !p->insideVehicle) out.push_back(p);
    return out;
}

}  // namespace

// Aiming at 5 % of each bus, the flow reaches the target within a few frames of the press: the
// player still holds until the release counts, so every departure's hold is at least 0.3 s and
// the level ends (it used to let go after 0.2 s, which left the doors to the next boarding).
TEST(AutoplayScenario, ReleasesAtABoardingVehicleAlwaysCount) {
    Options o = AtLevel2(3);
    o.autoplay = true;
    o.levels = 1;
    o.fillMin = o.fillMax = 0.05f;
    GameSession s(o, FreshDir("autoplay-hold"));
    std::string error;
    ASSERT_TRUE(s.Start(error)) << error;
    while (s.Step()) {
    }
    EXPECT_EQ(s.Finish(), 0) << "the run stalled";
    ASSERT_EQ(s.report().levels().size(), 1u);
    const LevelRecord& l = s.report().levels()[0];
    EXPECT_NE(l.result, "stalled");
    ASSERT_EQ(l.departures.size(), 2u);
    for (const DepartureRecord& d : l.departures) {
        SCOPED_TRACE("vehicle " + std::to_string(d.vehicle));
        EXPECT_GE(d.holdS, 0.3) << "a release that does not close the doors";
        EXPECT_LE(d.atRelease, 6) << "held far past a 5 % target";
    }
}

// The bus stands open with its target aboard and the finger up after a hold too short to count,
// and nobody else comes through the doors. A player sees the doors still open and holds again,
// just long enough for the release to count: the doors close and the next bus comes.
TEST(AutoplayScenario, DoorsLeftOpenAtTheTargetAreClosedWithAHoldThatCounts) {
    Player p(AtLevel2(3), FreshDir("autoplay-open"));
    ASSERT_TRUE(p.started);
    p.StartLevel();
    vehicles::VehicleMovement* bus = Player::Bus();
    ASSERT_TRUE(bus);
    // One passenger already inside the seats boards at once, without a hold.
    std::vector<passengers::People*> crowd = Waiting();
    ASSERT_GT(crowd.size(), 30u);
    const glm::vec3 seat = bus->GetCloseSeatPos(bus->transform()->position());
    crowd[0]->transform()->SetPosition({seat.x, crowd[0]->transform()->position().y, seat.z});
    ASSERT_TRUE(p.Until([&] { return bus->passengerCount == 1; }, 60));
    // A hold of 8 frames (0.13 s): nobody else gets near the doors in that time.
    p.Press();
    for (int i = 0; i < 8; ++i) p.s.Step();
    p.Release();
    for (int i = 0; i < 60; ++i) p.s.Step();
    ASSERT_FALSE(bus->isDoorsClosed) << "the short hold closed the doors after all";
    ASSERT_EQ(bus->passengerCount, 1);

    // The built-in player takes over, aiming at 1 % (one passenger): its target is aboard.
    Autoplay ap(3, false);
    ap.minFill = ap.maxFill = 0.01f;
    int frames = 0;
    for (; frames < 60 * 10 && !bus->isDoorsClosed && GameController::IsPlaying(); ++frames) {
        ap.BeforeFrame();
        p.s.Step();
    }
    EXPECT_TRUE(bus->isDoorsClosed) << "the doors stayed open for " << frames << " frames";
    EXPECT_EQ(ap.holds(), 1);
    EXPECT_LE(bus->passengerCount, bus->capacity);
    // And the level goes on: the second bus comes to the stop.
    ASSERT_TRUE(p.Until([&] { return Player::Bus() != bus && Player::Loading(); }, 60 * 20));
}

// The balance page's perfect player on one level from a fresh save: the run's level entries
// (none when the session cannot start).
static std::vector<LevelRecord> PlayPerfectly(uint64_t seed, int level, const std::string& dir) {
    Options o = Headless(seed);
    o.autoplay = true;
    o.levels = 1;
    o.startLevel = level;
    o.fillShare = true;
    o.fillMin = 0.85f;
    o.fillMax = 0.97f;
    GameSession s(o, FreshDir(dir));
    std::string error;
    if (!s.Start(error)) {
        ADD_FAILURE() << error;
        return {};
    }
    while (s.Step()) {
    }
    s.Finish();
    return s.report().levels();
}

// A careful player on the Bridge bus level where the crowd off the deck, spread past the rear of
// the bus at the stop, used to step down into the lane behind it and stay there below the doors
// (11 left behind with 19 seats free): every passenger now boards, with no level left unwon.
TEST(AutoplayScenario, ABridgeCrowdPastTheBusesRearStillBoards) {
    const std::vector<LevelRecord> levels = PlayPerfectly(4, 23, "bridge-rear");
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].result, "won") << "cause " << levels[0].cause << ", left " << levels[0].left;
}

// Levels lost with seats free because a few could never reach them, played by the balance
// page's perfect player or its quick human (a quarter second late, varying):
struct SeatsLeftFree {
    const char* name;
    int level;
    uint64_t seed;
    bool human;
    bool wins = true;  // else only: not lost with passengers left outside free seats
    int attempt = 1;   // the attempt at the level that was lost (the ones before it replay first)
    uint64_t hand = 0;  // the player's own seed (--autoplay-seed), 0: the game's
};
class EveryoneReachesASeat : public testing::TestWithParam<SeatsLeftFree> {};

TEST_P(EveryoneReachesASeat, AndTheLevelIsWon) {
    const SeatsLeftFree& c = GetParam();
    Options o = Headless(c.seed);
    o.autoplay = true;
    o.levels = c.attempt;
    if (c.hand) o.autoplaySeed = c.hand;
    o.stopOnWin = true;
    o.startLevel = c.level;
    if (c.human) {
        o.reactionS = 0.25f;
        o.reactionSdS = 0.08f;
        o.fillMin = o.fillMax = 0.93f;
    } else {
        o.fillShare = true;
        o.fillMin = 0.85f;
        o.fillMax = 0.97f;
    }
    GameSession s(o, FreshDir(std::string("reach-") + c.name));
    std::string error;
    ASSERT_TRUE(s.Start(error)) << error;
    while (s.Step()) {
    }
    s.Finish();
    const auto& levels = s.report().levels();
    ASSERT_EQ(levels.size(), static_cast<size_t>(c.attempt));
    const LevelRecord& l = levels.back();
    ASSERT_EQ(l.level, c.level);
    if (c.wins) {
        EXPECT_EQ(l.result, "won") << "cause " << l.cause << ", left " << l.left << ", free seats " << l.freeSeats;
    }
    EXPECT_NE(l.cause, "left_behind") << "left " << l.left << ", free seats " << l.freeSeats;
}

INSTANTIATE_TEST_SUITE_P(
    Stops, EveryoneReachesASeat,
    testing::Values(
        // A one-door minibus: those aboard stood where they came in, filling the doorway, and the
        // last seven pressed against them outside (12 seats free). The boarded move down it now.
        SeatsLeftFree{"MinibusDoorway", 2, 12, false},
        // The Bridge bus level with a crowd the bus takes in three compartments: the one behind
        // the rear door packed to its doorway four short of its count, and the last ten pressed
        // there for good while the middle one stood half empty (17 seats free). Those who get no
        // nearer their door for a while walk to another open door.
        SeatsLeftFree{"PackedCompartment", 23, 12, false},
        // One pushed along the platform onto the line of the edge rail, 20 units down from the
        // carriage, walked into the rail for good (28 seats free): alone and getting no nearer,
        // it goes back to the crowd.
        SeatsLeftFree{"AloneOnTheRailLine", 18, 5, true},
        // Two stepped off the end of the deck beside the bus, below its doors (6 seats free).
        SeatsLeftFree{"BesideTheDeck", 19, 11, true},
        // Four walking along the bus's side to a door pressed into the end of the next door's
        // open leaf, which slides open outside the wall, and stayed there (8 seats free). An
        // open sliding leaf is not solid now; this attempt ends in a burst instead.
        SeatsLeftFree{"AtAnOpenLeafsEnd", 19, 17, true, false},
        // One pushed down beside a bus on a Bonus level sank slowly and was caught below the
        // ground only after the last doors had shut (7 seats free).
        SeatsLeftFree{"SankBesideTheBus", 20, 37, false},
        // The second attempt at a boat level: walkers pressing in from both sides of the small
        // boat's only door stood on its two edges, the next ones leant on them and on each other,
        // and the arch held for good (16 left, 25 seats free). Those at its only door who get no
        // nearer make for the middle of the doorway for a while, and the arch gives way.
        SeatsLeftFree{"ArchInTheOnlyDoorway", 37, 30, true, true, 2},
        // The last one waiting for the last bus of a Bridge level, stuck alone beside the bus,
        // was sent back to the crowd a moment after the player had given up on it and let go (1
        // left, 24 seats free). The player waits longer than the game takes to send it back.
        SeatsLeftFree{"BackFromStranded", 19, 6, true, true, 3, 2000012}),
    [](const testing::TestParamInfo<SeatsLeftFree>& i) { return std::string(i.param.name); });

// A perfect player on train levels where everyone used to be able to board (or leave) but some
// never did: each a layout where the crowd could get off the platform, or a door out of its reach.
struct TrainLevel {
    const char* name;
    int level;
    uint64_t seed;
    const char* type;
};
class PerfectPlayerOnATrainLevel : public testing::TestWithParam<TrainLevel> {};

TEST_P(PerfectPlayerOnATrainLevel, CarriesEveryone) {
    const TrainLevel& c = GetParam();
    const std::vector<LevelRecord> levels = PlayPerfectly(c.seed, c.level, std::string("train-") + c.name);
    ASSERT_EQ(levels.size(), 1u);
    const LevelRecord& l = levels[0];
    ASSERT_EQ(l.type, c.type);
    ASSERT_EQ(l.vehicle, "Train");
    EXPECT_EQ(l.result, "won") << "cause " << l.cause << ", left " << l.left << ", free seats " << l.freeSeats;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PerfectPlayerOnATrainLevel,
    testing::Values(
        // Six Long carriages: each stopped 0.7 further along than the one before, and the sixth's
        // front door lay past the deck's railing (18 left behind with 25 seats free).
        TrainLevel{"BridgeSixthCarriage", 43, 10, "Bridge"},
        // Pressed past the first carriage's front end over the platform edge, one fell into the
        // coupling gap as the train moved on and stood in the track bed for the rest of the level.
        TrainLevel{"SimplePastTheEnd", 18, 9, "Simple"},
        // Left on the island's dropped kerb between trains, one slid down into the track, and the
        // next locomotive swept it aside into the pocket between its side and the stop's wall.
        TrainLevel{"DoubleRoadTrackBed", 44, 3, "DoubleRoad"},
        // The stop's side walls, returned to the middle of the stop between vehicles, stood in the
        // lane: the full train driving in swept its passengers to the rear end, and the walls'
        // jump to that end shoved one into the end wall, where it stuck (the level stalled).
        TrainLevel{"CrossroadRearEnd", 47, 12, "Crossroad"}),
    [](const testing::TestParamInfo<TrainLevel>& i) { return std::string(i.param.name); });
