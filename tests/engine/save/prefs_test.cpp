#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/save/Prefs.h"

using engine::Prefs;
namespace fs = std::filesystem;

namespace {

class PrefsFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("rs_prefs_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "save.db").string();
    }
    void TearDown() override {
        Prefs::Close();
        fs::remove_all(dir);
    }
    std::vector<std::string> Aside() const {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("save.db.corrupt-", 0) == 0) out.push_back(e.path().string());
        return out;
    }
    fs::path dir;
    std::string path;
};

TEST_F(PrefsFile, ValuesRoundTripThroughTheFile) {
    ASSERT_TRUE(Prefs::Open(path));
    Prefs::SetInt("Level", 7);
    Prefs::SetFloat("Volume", 0.35f);
    Prefs::SetString("Name", "Zoë \"quoted\" ' ; DROP TABLE prefs; --");
    Prefs::SetString("Empty", "");
    Prefs::SetInt("Level", 8);  // overwrite
    Prefs::Close();

    ASSERT_TRUE(Prefs::Open(path));
    EXPECT_EQ(Prefs::GetInt("Level"), 8);
    EXPECT_EQ(Prefs::GetFloat("Volume"), 0.35f);
    EXPECT_EQ(Prefs::GetString("Name"), "Zoë \"quoted\" ' ; DROP TABLE prefs; --");
    EXPECT_TRUE(Prefs::HasKey("Empty"));
    EXPECT_EQ(Prefs::GetString("Empty", "x"), "");
    EXPECT_FALSE(Prefs::HasKey("Missing"));
    EXPECT_EQ(Prefs::GetInt("Missing", 42), 42);
    EXPECT_EQ(Prefs::GetString("Missing", "Player"), "Player");

    Prefs::DeleteKey("Level");
    Prefs::Close();
    ASSERT_TRUE(Prefs::Open(path));
    EXPECT_FALSE(Prefs::HasKey("Level"));
    EXPECT_TRUE(Prefs::HasKey("Name"));
    Prefs::DeleteAll();
    Prefs::Close();
    ASSERT_TRUE(Prefs::Open(path));
    EXPECT_FALSE(Prefs::HasKey("Name"));
    EXPECT_FALSE(Prefs::HasKey("Volume"));
}

// The kind a key was set with is what it is stored as: reading another kind gives the default.
TEST_F(PrefsFile, KeysKeepTheKindTheyWereSetWith) {
    ASSERT_TRUE(Prefs::Open(path));
    Prefs::SetInt("HideHomePanel", 1);
    Prefs::SetString("Money", "12.5");
    Prefs::SetFloat("F", 2.f);
    Prefs::Close();
    ASSERT_TRUE(Prefs::Open(path));
    EXPECT_EQ(Prefs::KindOf("HideHomePanel"), Prefs::Kind::Int);
    EXPECT_EQ(Prefs::KindOf("Money"), Prefs::Kind::String);
    EXPECT_EQ(Prefs::KindOf("F"), Prefs::Kind::Float);
    EXPECT_EQ(Prefs::KindOf("nothing"), Prefs::Kind::None);
    EXPECT_EQ(Prefs::GetString("HideHomePanel", "d"), "d");
    EXPECT_EQ(Prefs::GetInt("Money", -1), -1);
    EXPECT_EQ(Prefs::GetInt("F", -1), -1);
    Prefs::SetString("HideHomePanel", "now text");  // a later set of another kind replaces it
    EXPECT_EQ(Prefs::GetInt("HideHomePanel", -1), -1);
    EXPECT_EQ(Prefs::GetString("HideHomePanel"), "now text");
    Prefs::Close();

    // On disk: one row per key with the kind column and a value of the matching SQLite type.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT kind, typeof(value) FROM prefs WHERE key = 'F'", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "float");
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "real");
    sqlite3_finalize(st);
    std::string mode;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Garbage, a truncated header and another program's database are each moved aside (not deleted)
// and the game starts from defaults with a warning; the new file then works normally.
TEST_F(PrefsFile, UnreadableOrForeignFileIsMovedAside) {
    struct Case {
        const char* what;
        void (*write)(const std::string&);
    };
    const Case cases[] = {
        {"garbage", [](const std::string& p) { std::ofstream(p, std::ios::binary) << std::string(4096, 'x'); }},
        {"truncated header", [](const std::string& p) { std::ofstream(p, std::ios::binary) << "SQLite format 3"; }},
        {"foreign database",
         [](const std::string& p) {
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE notes(x); INSERT INTO notes VALUES('keep me');", nullptr, nullptr,
                          nullptr);
             sqlite3_close(db);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto& f : Aside()) fs::remove(f);
        fs::remove(path);
        c.write(path);
        auto before = fs::file_size(path);
        int warnings = engine::Log::Count(engine::LogLevel::Warning);
        EXPECT_FALSE(Prefs::Open(path));
        EXPECT_EQ(engine::Log::Count(engine::LogLevel::Warning), warnings + 1);
        auto aside = Aside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fs::file_size(aside[0]), before);  // kept byte for byte
        EXPECT_FALSE(Prefs::HasKey("Level"));
        Prefs::SetInt("Level", 3);
        Prefs::Close();
        EXPECT_TRUE(Prefs::Open(path));
        EXPECT_EQ(Prefs::GetInt("Level"), 3);
        Prefs::Close();
    }
}

// A value set before the process dies (no Close, no flush) is there at the next launch.
TEST_F(PrefsFile, SetSurvivesAnAbruptExit) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Prefs::Open(path);
        Prefs::SetInt("Level", 12);
        Prefs::SetString("LastLevel", "7 3 9 10 16 2");
        ::_exit(0);  // no destructors, no close
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_TRUE(Prefs::Open(path));
    EXPECT_EQ(Prefs::GetInt("Level"), 12);
    EXPECT_EQ(Prefs::GetString("LastLevel"), "7 3 9 10 16 2");
    EXPECT_TRUE(Aside().empty());
}

TEST_F(PrefsFile, UnopenablePathFallsBackToMemory) {
    // The folder of the save is a plain file: nothing can be created there, not even by root.
    std::ofstream(dir / "blocker") << "x";
    int errors = engine::Log::Count(engine::LogLevel::Error);
    EXPECT_FALSE(Prefs::Open((dir / "blocker" / "save.db").string()));
    EXPECT_GT(engine::Log::Count(engine::LogLevel::Error), errors);
    Prefs::SetInt("Level", 4);  // still works for the session
    EXPECT_EQ(Prefs::GetInt("Level"), 4);
}

TEST(PrefsMemory, InMemoryStoreStartsEmpty) {
    Prefs::OpenInMemory();
    Prefs::SetInt("a", 1);
    EXPECT_EQ(Prefs::GetInt("a"), 1);
    Prefs::OpenInMemory();
    EXPECT_FALSE(Prefs::HasKey("a"));
    Prefs::Close();
}

}  // namespace
