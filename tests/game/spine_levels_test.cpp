#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "game/LevelTable.h"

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
    const Case cases[] = {
        {"{ not json", "not valid JSON"},
        {"[]", "top level"},
        {Recipes(13), "13 level recipes; the count must leave 4 when divided by 5 and be at least 10"},
        {Recipes(9), "9 level recipes"},
        {Recipes(15), "15 level recipes"},
        {R"({"levels": []})", "vehicleTypeOrder"},
        {badType, "levels[0]: \"levelType\""},
        {badPct, "levels[0]: \"totalPeoplePct\" = 1.5 is outside"},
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
