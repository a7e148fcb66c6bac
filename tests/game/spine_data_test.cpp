/*
 * Checks how typed settings are kept in the preference store: TData turns a Data key and a value
 * into a stored entry and back, and each key's type is fixed by its default. The tests write
 * through TData and inspect Prefs directly, or the other way round, so both ends of the path are
 * covered. A value of the wrong type must log an error and change nothing. The store is in memory
 * and is opened and closed around each test, so the defaults apply again at the start.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/save/Prefs.h"
#include "game/GameController.h"
#include "game/SettingsManager.h"
#include "game/TData.h"

using engine::Prefs;

namespace {

class SpineData : public ::testing::Test {
protected:
    void SetUp() override { Prefs::OpenInMemory(); }
    void TearDown() override { Prefs::Close(); }
};

TEST_F(SpineData, NothingStoredGivesEveryDefault) {
    EXPECT_EQ(TData::Get<int>(Data::Level), 1);
    EXPECT_EQ(TData::Get<std::string>(Data::Name), "Player");
    EXPECT_FALSE(TData::Get<bool>(Data::HideHomePanel));
    EXPECT_EQ(TData::Get<int>(Data::Score), 0);
    EXPECT_EQ(TData::Get<std::string>(Data::LastLevel), "");
    // The table and kDataCount have to grow together when a key is added.
    EXPECT_EQ(GameController::Datas().size(), static_cast<size_t>(kDataCount));
}

TEST_F(SpineData, EachKeyIsStoredInItsDefaultsForm) {
    struct Case {
        Data key;
        DataValue value;
        Prefs::Kind kind;
        const char* name;
    };
    const Case cases[] = {
        {Data::HideHomePanel, true, Prefs::Kind::Int, "HideHomePanel"},
        {Data::Level, 7, Prefs::Kind::Int, "Level"},
        {Data::Name, std::string("Ada"), Prefs::Kind::String, "Name"},
        {Data::LastLevel, std::string("7 3 9 10 16 2"), Prefs::Kind::String, "LastLevel"},
        {Data::VehicleTypeIdx, 2, Prefs::Kind::Int, "VehicleTypeIdx"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(TData::SetBoxed(c.key, c.value)) << c.name;
        EXPECT_EQ(Prefs::KindOf(c.name), c.kind) << c.name;
        // The index of the variant picks the type to read, so the boxed result compares in type as
        // well as value.
        EXPECT_EQ(TData::GetBoxed(c.key, c.value.index()), c.value) << c.name;
    }
    EXPECT_EQ(Prefs::GetInt("HideHomePanel"), 1);
    EXPECT_EQ(Prefs::GetInt("Level"), 7);
    TData::Set(Data::HideHomePanel, false);
    EXPECT_EQ(Prefs::GetInt("HideHomePanel", -1), 0);
    Prefs::SetInt("HideHomePanel", 2);  // only 1 reads as true
    EXPECT_FALSE(TData::Get<bool>(Data::HideHomePanel));
}

TEST_F(SpineData, TypeMismatchIsReportedAndLeavesTheStoreUntouched) {
    TData::Set(Data::Level, 4);
    // Errors are counted from here, as the log may hold earlier ones: three refused writes, then
    // two mistyped reads make five.
    const int errors = engine::Log::Count(engine::LogLevel::Error);
    EXPECT_FALSE(TData::Set(Data::Level, std::string("5")));
    EXPECT_FALSE(TData::Set(Data::HideHomePanel, 1));  // int is not the bool default
    EXPECT_FALSE(TData::Set(Data::Name, 3));
    EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), errors + 3);
    EXPECT_EQ(Prefs::GetInt("Level"), 4);
    EXPECT_EQ(Prefs::KindOf("Level"), Prefs::Kind::Int);
    EXPECT_FALSE(Prefs::HasKey("HideHomePanel"));
    EXPECT_FALSE(Prefs::HasKey("Name"));
    EXPECT_EQ(TData::Get<std::string>(Data::Level), "");  // wrong read type: value-initialised
    EXPECT_FALSE(TData::Get<bool>(Data::Level));
    EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), errors + 5);
    EXPECT_EQ(Prefs::GetInt("Level"), 4);
}

TEST_F(SpineData, ClearingTheStoreBringsBackTheDefaults) {
    TData::Set(Data::Level, 9);
    TData::Set(Data::Name, "Bo");
    TData::Set(Data::HideHomePanel, true);
    // Clears the store behind TData's back; the defaults show that it keeps no copy of its own.
    Prefs::DeleteAll();
    EXPECT_EQ(TData::Get<int>(Data::Level), 1);
    EXPECT_EQ(TData::Get<std::string>(Data::Name), "Player");
    EXPECT_FALSE(TData::Get<bool>(Data::HideHomePanel));
}

TEST_F(SpineData, HapticsFollowTheSavedSetting) {
    EXPECT_TRUE(SettingsManager::HapticOn());  // nothing stored
    Prefs::SetInt("HapticActive", 0);
    EXPECT_FALSE(SettingsManager::HapticOn());
}

}  // namespace
