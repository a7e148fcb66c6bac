// The vehicle-type table: what it accepts, what start-up refuses, and the draw of a group's type.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <unistd.h>

#include "content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/save/Prefs.h"
#include "game/GameController.h"
#include "game/VehicleTypes.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Every call reads and parses the file again, so a caller may edit its copy freely without
// touching any other test. A file that is missing or malformed makes json::parse throw, which
// fails the test there instead of handing back an empty table.
json ShippedTable() {
    std::ifstream in(std::string(RS_SOURCE_DIR) + "/assets/vehicletypes.json");
    return json::parse(in);
}

TEST(VehicleTypesTable, TheShippedTableGivesEveryTypeItsTemplatesAndSurfaces) {
    VehicleTypes::Table t;
    std::string error;
    // The assertion stops the test on a failed load, so the checks below never judge a half-filled
    // table.
    ASSERT_TRUE(VehicleTypes::Load(std::string(RS_SOURCE_DIR) + "/assets/vehicletypes.json", t, error)) << error;
    const VehicleTypeInfo& train = t[static_cast<size_t>(VehicleType::Train)];
    EXPECT_TRUE(train.drawable);
    EXPECT_FALSE(train.templates.empty());
    EXPECT_EQ(train.bonusTemplates, train.templates);  // omitted: the same catalogue
    // Only the lengths are compared, so the two lists may name different templates as long as each
    // has the same number of entries.
    EXPECT_EQ(train.secondRoadTemplates.size(), train.templates.size());
    EXPECT_EQ(train.head, "Vehicles/TrainHead");
    EXPECT_EQ(train.routeSurface, "TrainRail");
    EXPECT_EQ(train.secondRoadSurface, "TrainRail");
    EXPECT_TRUE(train.roadFloor);
    const VehicleTypeInfo& boat = t[static_cast<size_t>(VehicleType::Boat)];
    EXPECT_EQ(boat.routeSurface, "River");
    EXPECT_FALSE(boat.roadFloor);
    EXPECT_TRUE(t[static_cast<size_t>(VehicleType::Bus)].head.empty());
    // The built-in table (used before start-up reads the file, as in tests) squeezes alike.
    const VehicleTypes::Table defaults = VehicleTypes::Defaults();
    // Rows are matched by index. Changing a crushRisk in the JSON without changing Defaults() as
    // well fails here and names the row, which keeps tests that never load the file on the same
    // numbers as the game.
    for (size_t i = 0; i < t.size(); ++i) EXPECT_FLOAT_EQ(t[i].crushRisk, defaults[i].crushRisk) << "type " << i;
}

// Each case breaks one thing in an otherwise valid table and expects Parse to return false with a
// message about exactly that thing.
TEST(VehicleTypesTable, RefusesRowsItCannotUseAndSaysWhere) {
    struct Case {
        const char* what;
        std::function<void(json&)> edit;
        // A fragment of the message, not the whole of it, so the wording around it can change
        // without breaking the case.
        const char* mentions;
    };
    // Two values probe the limit of crushRisk: 0 is already refused, and text gets the same
    // message as a number out of range. The drawable case uses 1 to show that a number does not
    // pass for a flag.
    const Case cases[] = {
        {"unknown type", [](json& j) { j["Tram"] = j["Bus"]; }, "\"Tram\" is not a vehicle type"},
        {"missing row", [](json& j) { j.erase("Boat"); }, "vehicle type Boat has no row"},
        {"unknown field", [](json& j) { j["Train"]["speed"] = 2; }, "unknown field \"speed\""},
        {"templates not a list", [](json& j) { j["Bus"]["templates"] = "Vehicles/BusMini"; }, "\"templates\" must be a list"},
        {"empty path", [](json& j) { j["Bus"]["templates"].push_back(""); }, "not a template path"},
        {"drawable not a flag", [](json& j) { j["Train"]["drawable"] = 1; }, "\"drawable\" must be true or false"},
        {"empty surface", [](json& j) { j["Train"]["routeSurface"] = ""; }, "\"routeSurface\" must be a non-empty string"},
        {"crush risk zero", [](json& j) { j["Boat"]["crushRisk"] = 0; }, "\"crushRisk\" must be a number above 0"},
        {"crush risk a word", [](json& j) { j["Boat"]["crushRisk"] = "high"; }, "\"crushRisk\" must be a number above 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh table for every case keeps the edits from piling up. Otherwise the Tram row of
        // the first case would still be there in the later ones and could be reported in place of
        // the fault under test.
        json j = ShippedTable();
        c.edit(j);
        VehicleTypes::Table t;
        std::string error;
        EXPECT_FALSE(VehicleTypes::Parse(j.dump(), t, error));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

TEST(VehicleTypesTable, CheckRefusesATypeThatCanComeUpWithoutTemplates) {
    // This lookup says yes to every path, so a refusal made with it can only come from the table
    // or the order, not from a missing template.
    auto all = [](const std::string&) { return true; };
    const std::vector<VehicleType> order = {VehicleType::Bus, VehicleType::Boat};
    std::string error;
    VehicleTypes::Table t = VehicleTypes::Defaults();
    // The untouched defaults must pass first; only then does a later refusal show the effect of
    // the edit before it.
    EXPECT_TRUE(VehicleTypes::Check(t, order, all, error)) << error;

    // Train is not in the order given here, so the refusal comes from its drawable flag alone.
    t[static_cast<size_t>(VehicleType::Train)].templates.clear();
    EXPECT_FALSE(VehicleTypes::Check(t, order, all, error));
    EXPECT_NE(error.find("vehicle type Train may be drawn but has no templates"), std::string::npos) << error;

    // Not drawable and not in the order: never comes up, so it may be empty.
    t[static_cast<size_t>(VehicleType::Train)].drawable = false;
    EXPECT_TRUE(VehicleTypes::Check(t, order, all, error)) << error;
    // ... but the authored order may not name it.
    EXPECT_FALSE(VehicleTypes::Check(t, {VehicleType::Train}, all, error));
    EXPECT_NE(error.find("vehicle type Train is in the vehicle-type order"), std::string::npos) << error;

    // A path nothing is registered at, and a head likewise.
    t = VehicleTypes::Defaults();
    // Two paths are missing at once, a Bus template and the Train head. Check reports the coach
    // first, so the head can only show up once the coach is out of the table.
    auto noCoach = [](const std::string& p) { return p != "Vehicles/BusCoach" && p != "Vehicles/TrainHead"; };
    EXPECT_FALSE(VehicleTypes::Check(t, order, noCoach, error));
    EXPECT_NE(error.find("\"Vehicles/BusCoach\""), std::string::npos) << error;
    // The pops remove the last entry of each Bus list, which relies on BusCoach standing last
    // wherever it is named. If it moved forward, the next Check would still stop at the coach and
    // the head message would not appear.
    t[static_cast<size_t>(VehicleType::Bus)].templates.pop_back();
    t[static_cast<size_t>(VehicleType::Bus)].secondRoadTemplates.pop_back();
    t[static_cast<size_t>(VehicleType::Bus)].bonusTemplates.pop_back();
    EXPECT_FALSE(VehicleTypes::Check(t, order, noCoach, error));
    EXPECT_NE(error.find("head template"), std::string::npos) << error;

    // Nothing may be drawn at all.
    t = VehicleTypes::Defaults();
    // Bus and Boat keep their templates and are still in the order, yet that is not enough: at
    // least one row must be drawable.
    for (auto& row : t) row.drawable = false;
    EXPECT_FALSE(VehicleTypes::Check(t, order, all, error));
    EXPECT_NE(error.find("no vehicle type may be drawn"), std::string::npos) << error;
}

// Start-up itself: the game's tables in a folder of their own, one of them broken.
class StartUp : public ::testing::Test {
protected:
    // The folder name carries the process id, so test processes running side by side do not share
    // files, and a leftover folder of the same name is removed first. Only regular files directly
    // in assets are copied, not subfolders.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("rs_types_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (auto& f : fs::directory_iterator(std::string(RS_SOURCE_DIR) + "/assets"))
            if (f.is_regular_file()) fs::copy_file(f.path(), dir / f.path().filename());
    }
    // The order matters: the assets folder is reset first, then the content is registered from it,
    // and the temporary folder goes last. The check is an EXPECT, so the folder is removed even
    // when registration fails.
    void TearDown() override {
        // The shipped tables back in the registry, for the tests that follow in this process.
        content::SetAssetsDir("");
        EXPECT_TRUE(content::RegisterAllContent()) << content::LoadError();
        fs::remove_all(dir);
    }
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // registration reads it.
    void WriteTypes(const json& j) { std::ofstream(dir / "vehicletypes.json") << j.dump(2); }

    engine::Runtime rt;
    fs::path dir;
};

TEST_F(StartUp, StopsWithAMessageNamingADrawableTypeWithoutTemplates) {
    json j = ShippedTable();
    // The list is present but empty. The second message expected below is the same sentence Check
    // gives when called directly, now behind the start-up prefix.
    j["Train"]["templates"] = json::array();
    WriteTypes(j);
    content::SetAssetsDir(dir.string());
    EXPECT_FALSE(content::RegisterAllContent());
    EXPECT_NE(content::LoadError().find("vehicle types cannot be used"), std::string::npos) << content::LoadError();
    EXPECT_NE(content::LoadError().find("vehicle type Train may be drawn but has no templates"), std::string::npos)
        << content::LoadError();
}

TEST_F(StartUp, TakesTheShippedTablesAndPutsTheTypeTableInUse) {
    json j = ShippedTable();
    j["Boat"]["drawable"] = false;  // a change start-up must pick up
    // Boat can lose its templates only because it is no longer drawable and the order written
    // below does not name it; either one would make start-up refuse the table.
    j["Boat"].erase("templates");
    j["Boat"].erase("secondRoadTemplates");
    json levels;
    // The reading stream is closed when this statement ends, so the same file can be written again
    // two lines later.
    std::ifstream(dir / "levels.json") >> levels;
    levels["vehicleTypeOrder"] = {"Bus", "Train"};
    std::ofstream(dir / "levels.json") << levels.dump();
    WriteTypes(j);
    content::SetAssetsDir(dir.string());
    ASSERT_TRUE(content::RegisterAllContent()) << content::LoadError();
    EXPECT_EQ(VehicleTypes::Drawable(), (std::vector<VehicleType>{VehicleType::Bus, VehicleType::Train}));
}

// A group past the authored order gets a type that may be drawn, never one without templates,
// and a save naming a type without templates plays a drawable one instead.
TEST_F(StartUp, TheDrawSkipsTypesThatMayNotBeDrawn) {
    engine::Prefs::OpenInMemory();
    engine::Random::InitState(3);
    VehicleTypes::Table t = VehicleTypes::Defaults();
    t[static_cast<size_t>(VehicleType::Boat)].drawable = false;
    t[static_cast<size_t>(VehicleType::Boat)].templates.clear();
    // This replaces the table the whole process uses. TearDown puts the shipped one back when it
    // registers the content again.
    VehicleTypes::SetCurrent(t);
    engine::GameObject* go = engine::GameObject::Create("GameController");
    go->SetActive(false);
    auto* gc = go->AddComponent<GameController>();
    // The order has a single entry and the stored index already points at it, so the calls in the
    // loop go past its end and the type has to be drawn.
    gc->vehicleTypeOrder = {VehicleType::Bus};
    engine::Prefs::SetInt("VehicleTypeOrderIdx", 0);
    engine::Prefs::SetInt("VehicleTypeIdx", 0);
    std::set<int> seen;
    int prev = 0;
    for (int i = 0; i < 20; ++i) {
        gc->UpdateVehicleType();
        const int now = engine::Prefs::GetInt("VehicleTypeIdx");
        seen.insert(now);
        // prev starts at the stored type 0, so even the first call must change it. With Boat
        // barred, the only sequence that passes is 2, 0, 2, 0 and so on.
        EXPECT_NE(now, prev);  // two types may be drawn: they take turns
        prev = now;
    }
    EXPECT_EQ(seen, (std::set<int>{0, 2}));
    // With an empty order, position 5 is past its end and the saved type decides. Boat has no
    // templates and gives way to Bus, while Train may be drawn and is kept.
    EXPECT_EQ(GameController::ChooseVehicleType({}, 5, static_cast<int>(VehicleType::Boat)), VehicleType::Bus);
    EXPECT_EQ(GameController::ChooseVehicleType({}, 5, static_cast<int>(VehicleType::Train)), VehicleType::Train);
    engine::Prefs::Close();
}

}  // namespace
