#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "game/LevelTable.h"
#include "passengers/PeopleSpawner.h"
#include "traffic_scene.h"

namespace fs = std::filesystem;

namespace {

std::string Recipes(int n) {
    std::string s = R"({"vehicleTypeOrder": ["Bus", "Boat"], "levels": [)";
    for (int i = 0; i < n; ++i)
        s += std::string(i ? "," : "") +
             R"({"levelType": "Bridge", "totalPeoplePct": 0.8, "vehicleList": [{"index": 1, "cabinIndex": 0, "initSpawnPeoplePct": 0.25}]})";
    return s + "]}";
}

TEST(SpineLevels, TheAuthoredTableLoadsAndSuitsTheDraw) {
    LevelTable t;
    std::string error;
    ASSERT_TRUE(LevelTable::Load(std::string(RS_SOURCE_DIR) + "/assets/levels.json", t, error)) << error;
    EXPECT_TRUE(LevelTable::CountSuitsDraw(static_cast<int>(t.levels.size())));
    EXPECT_EQ(t.levels.size() % 6, 0u);  // every authored group lies inside the table
    EXPECT_FALSE(t.vehicleTypeOrder.empty());
    for (const LevelData& l : t.levels) EXPECT_FALSE(l.vehicleList.empty());
    // Each of the first four groups (levels 1-24) has a Crossroad level, so that one comes with
    // every vehicle type of the authored order.
    for (size_t g = 0; g < 4; ++g) {
        int crossroads = 0;
        for (size_t i = g * 6; i < g * 6 + 6 && i < t.levels.size(); ++i)
            crossroads += t.levels[i].levelType == LevelType::Crossroad ? 1 : 0;
        EXPECT_EQ(crossroads, 1) << "group " << g + 1;
    }
    // Every vehicle type comes up within the authored groups of the first 24 levels.
    for (VehicleType v : {VehicleType::Bus, VehicleType::Boat, VehicleType::Train}) {
        const auto end = t.vehicleTypeOrder.begin() + std::min<size_t>(4, t.vehicleTypeOrder.size());
        EXPECT_NE(std::find(t.vehicleTypeOrder.begin(), end, v), end) << ToString(v);
    }
}

TEST(SpineLevels, ParsesEveryField) {
    LevelTable t;
    std::string error;
    ASSERT_TRUE(LevelTable::Parse(Recipes(14), t, error)) << error;
    ASSERT_EQ(t.levels.size(), 14u);
    EXPECT_EQ(t.levels[3].levelType, LevelType::Bridge);
    EXPECT_FLOAT_EQ(t.levels[3].totalPeoplePct, 0.8f);
    ASSERT_EQ(t.levels[3].vehicleList.size(), 1u);
    EXPECT_EQ(t.levels[3].vehicleList[0].index, 1);
    EXPECT_FLOAT_EQ(t.levels[3].vehicleList[0].initSpawnPeoplePct, 0.25f);
    EXPECT_EQ(t.vehicleTypeOrder, (std::vector<VehicleType>{VehicleType::Bus, VehicleType::Boat}));
    EXPECT_FLOAT_EQ(t.levels[3].riskScale, 1.f) << "a recipe without a risk weight carries its group's risk";
    std::string weighted = Recipes(14);
    weighted.replace(weighted.find("\"vehicleList\""), 0, "\"riskScale\": 2.5, ");
    ASSERT_TRUE(LevelTable::Parse(weighted, t, error)) << error;
    EXPECT_FLOAT_EQ(t.levels[0].riskScale, 2.5f);
    EXPECT_FLOAT_EQ(t.levels[1].riskScale, 1.f);
    EXPECT_FLOAT_EQ(t.levels[1].carDelayMax, 0.f) << "no delays of its own: the traffic's";
    std::string traffic = Recipes(14);
    traffic.replace(traffic.find("\"vehicleList\""), 0, "\"carDelay\": [2.5, 4], ");
    ASSERT_TRUE(LevelTable::Parse(traffic, t, error)) << error;
    EXPECT_FLOAT_EQ(t.levels[0].carDelayMin, 2.5f);
    EXPECT_FLOAT_EQ(t.levels[0].carDelayMax, 4.f);
}

// A bad table is refused whole, naming the file and the reason; the output is left as it was.
TEST(SpineLevels, BadTablesAreRefusedWithTheReason) {
    struct Case {
        std::string text;
        const char* reason;
    };
    std::string badType = Recipes(14);
    badType.replace(badType.find("Bridge"), 6, "Bridgee");
    std::string badPct = Recipes(14);
    badPct.replace(badPct.find("0.8"), 3, "1.5");
    std::string badRisk = Recipes(14);
    badRisk.replace(badRisk.find("\"vehicleList\""), 0, "\"riskScale\": 0, ");
    auto withDelay = [](const char* delay) {
        std::string s = Recipes(14);
        s.replace(s.find("\"vehicleList\""), 0, std::string("\"carDelay\": ") + delay + ", ");
        return s;
    };
    std::string textRisk = Recipes(14);
    textRisk.replace(textRisk.find("\"vehicleList\""), 0, "\"riskScale\": \"high\", ");
    const Case cases[] = {
        {"{ not json", "not valid JSON"},
        {"{\"levels\": [1e400]}", "not valid JSON"},
        {"[]", "top level"},
        {Recipes(13), "13 level recipes; the count must leave 4 when divided by 5 and be at least 10"},
        {Recipes(9), "9 level recipes"},
        {Recipes(15), "15 level recipes"},
        {R"({"levels": []})", "vehicleTypeOrder"},
        {badType, "levels[0]: \"levelType\""},
        {badPct, "levels[0]: \"totalPeoplePct\" = 1.5 is outside"},
        {badRisk, "levels[0]: \"riskScale\" = 0 is outside"},
        {textRisk, "levels[0]: \"riskScale\" must be a number"},
        {withDelay("[4, 2]"), "levels[0]: \"carDelay\" must be [min, max] seconds"},
        {withDelay("[0, 2]"), "levels[0]: \"carDelay\""},
        {withDelay("3"), "levels[0]: \"carDelay\""},
        {withDelay("[1, 2, 3]"), "levels[0]: \"carDelay\""},
    };
    for (const Case& c : cases) {
        LevelTable t;
        t.levels.resize(2);
        std::string error;
        EXPECT_FALSE(LevelTable::Parse(c.text, t, error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(t.levels.size(), 2u);
    }
}

TEST(SpineLevels, MissingFileNamesThePath) {
    LevelTable t;
    std::string error;
    std::string path = (fs::temp_directory_path() / ("rs_no_such_" + std::to_string(::getpid()) + ".json")).string();
    EXPECT_FALSE(LevelTable::Load(path, t, error));
    EXPECT_EQ(error.rfind(path, 0), 0u) << error;
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

}  // namespace

// A recipe's risk weight reaches the squeeze of the level the main scene loads from it: the same
// three-bus recipe weighted 2.5 is squeezed harder at the doors than unweighted, in the same
// group. A later group drawing its levels from the weighted recipes carries its own group's risk.
namespace {

class WeightedRecipe : public traffic_test::TrafficScene {};

TEST_F(WeightedRecipe, ARecipesRiskWeightHardensItsOwnLevelOnly) {
    auto squeezeOf = [&](float weight, int level) {
        LevelData recipe = traffic_test::Recipe(LevelType::Simple, 3);
        recipe.riskScale = weight;
        startLevel = level;
        Open(std::vector<LevelData>(24, recipe), VehicleType::Bus);
        EXPECT_EQ(GameController::Level, level);
        return passengers::PeopleSpawner::Instance()->LevelSqueeze();
    };
    const auto plain = squeezeOf(1.f, 1);
    const auto weighted = squeezeOf(2.5f, 1);
    EXPECT_GT(weighted.rateFull, plain.rateFull + 0.05f) << "the last seats fill faster: less time to let go";
    EXPECT_GT(weighted.rateFrom, plain.rateFrom);
    EXPECT_FLOAT_EQ(squeezeOf(2.5f, 25).rateFull, squeezeOf(1.f, 25).rateFull);
}

}  // namespace

// A Crossroad recipe's own traffic: crossing cars come at its delays, on its authored level and
// wherever a later group draws it; a recipe without delays has the traffic's own.
namespace {

class RecipeTraffic : public traffic_test::TrafficScene {};

TEST_F(RecipeTraffic, ACrossroadRecipesCarDelaysGoWithTheRecipe) {
    // Cars sent in 20 s of play with the first vehicle standing full (nobody touches).
    auto carsIn20s = [&](float lo, float hi, int level) {
        LevelData recipe = traffic_test::Recipe(LevelType::Crossroad, 2, 1);
        recipe.carDelayMin = lo;
        recipe.carDelayMax = hi;
        startLevel = level;
        Open(std::vector<LevelData>(24, recipe), VehicleType::Bus);
        EXPECT_EQ(GameController::Level, level);
        EXPECT_EQ(GameController::currentLevelType, LevelType::Crossroad);
        const int before = cars->crossingCarsSpawned();
        Frames(60 * 20);
        EXPECT_TRUE(GameController::IsPlaying());
        return cars->crossingCarsSpawned() - before;
    };
    const int own = carsIn20s(1.f, 1.25f, 1);
    EXPECT_GE(own, 15);  // one every 1-1.25 s
    const int traffic = carsIn20s(0.f, 0.f, 1);
    EXPECT_LE(traffic, 6);  // the traffic's own: one every 3.5-6 s
    EXPECT_GE(traffic, 3);
    const int drawn = carsIn20s(1.f, 1.25f, 25);
    EXPECT_GE(drawn, 15) << "a drawn level crosses at its recipe's delays";
    const int drawnPlain = carsIn20s(0.f, 0.f, 25);
    EXPECT_LE(drawnPlain, 6);
}

}  // namespace
