#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/save/Prefs.h"
#include "faulty_vfs.h"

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
        Prefs::ClearExpectations();
        Prefs::SetOpenRetries(4, 250);
        fs::remove_all(dir);
    }
    // Runs SQL on the file directly (a hand-edited or damaged save).
    void Sql(const std::string& sql) const {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << "\n" << sql;
        sqlite3_free(err);
        sqlite3_close(db);
    }
    std::string Bytes() const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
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
    Prefs::SetOpenRetries(2, 1);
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

// A healthy save whose first read fails for a passing reason (busy in another process, an I/O
// error, a full disk) is never moved: the open is retried, the session plays from what could be
// read, nothing is written, and the next launch finds the save as it was.
TEST_F(PrefsFile, PassingFailuresNeverMoveAHealthySave) {
    enum class Fault { Busy, ReadError, DiskFull };
    struct Case {
        const char* what;
        Fault fault;
        int levelInSession;  // what the session plays from: the file's 6, or the default
    };
    const Case cases[] = {
        {"held by another process", Fault::Busy, 6},
        {"read fails with an I/O error", Fault::ReadError, -1},
        {"disk full", Fault::DiskFull, 6},
    };
    Prefs::SetOpenRetries(2, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prefs::Close();
        for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        ASSERT_TRUE(Prefs::Open(path));
        Prefs::SetInt("Level", 6);
        Prefs::SetString("PLAYERS_PREFS_MONEY_COUNT", "888");
        Prefs::Close();
        const std::string before = Bytes();

        int toChild[2], fromChild[2];
        ASSERT_EQ(::pipe(toChild), 0);
        ASSERT_EQ(::pipe(fromChild), 0);
        pid_t holder = -1;
        std::unique_ptr<faulty::FaultyVfs> vfs;
        if (c.fault == Fault::Busy) {
            holder = ::fork();
            ASSERT_GE(holder, 0);
            if (holder == 0) {
                ::close(toChild[1]);
                sqlite3* db = nullptr;
                sqlite3_open(path.c_str(), &db);
                sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE prefs SET value = 1 WHERE key = 'Level';",
                             nullptr, nullptr, nullptr);
                char b = 1;
                if (::write(fromChild[1], &b, 1) != 1) ::_exit(1);
                if (::read(toChild[0], &b, 1) < 0) ::_exit(1);  // until the parent is done
                ::_exit(0);                                     // the transaction dies with it
            }
            char b;
            ASSERT_EQ(::read(fromChild[0], &b, 1), 1);
        } else {
            faulty::Faults f;
            f.readIoError = c.fault == Fault::ReadError;
            f.diskFull = c.fault == Fault::DiskFull;
            vfs = std::make_unique<faulty::FaultyVfs>(f);
        }

        int errors = engine::Log::Count(engine::LogLevel::Error);
        EXPECT_FALSE(Prefs::Open(path));
        EXPECT_EQ(Prefs::GetStatus(), Prefs::Status::MemoryOnly);
        EXPECT_GT(engine::Log::Count(engine::LogLevel::Error), errors) << "the player is told";
        EXPECT_EQ(Prefs::GetInt("Level", -1), c.levelInSession);
        Prefs::SetInt("Level", 9);  // kept for the session only
        EXPECT_EQ(Prefs::GetInt("Level"), 9);
        Prefs::Close();

        vfs.reset();
        ::close(toChild[1]);  // lets the holder go
        if (holder > 0) {
            int status = 0;
            ::waitpid(holder, &status, 0);
        }
        ::close(toChild[0]);
        ::close(fromChild[0]);
        ::close(fromChild[1]);
        EXPECT_TRUE(Aside().empty()) << "a healthy save is not moved aside";
        if (c.fault != Fault::Busy) {
            EXPECT_EQ(Bytes(), before) << "nothing was written";
        }
        ASSERT_TRUE(Prefs::Open(path));
        EXPECT_EQ(Prefs::GetInt("Level"), 6);
        EXPECT_EQ(Prefs::GetString("PLAYERS_PREFS_MONEY_COUNT"), "888");
    }
}

// Stored values are read with their type checked, and against the kind and range a key is
// expected to have. A bad value is kept aside as text under "<key>.unreadable", the key reads as
// absent (its default), and every other key loads as it was; an exact other kind is converted.
TEST_F(PrefsFile, BadValuesAreKeptAsideOneByOne) {
    ASSERT_TRUE(Prefs::Open(path));
    Prefs::SetString("Name", "Ada");
    Prefs::Close();
    // Rows a hand edit, an old build or a damaged page could leave.
    Sql("PRAGMA ignore_check_constraints=1;"
        "INSERT INTO prefs VALUES('Level', 'int', 1000000000000);"       // beyond an int
        "INSERT INTO prefs VALUES('Best', 'string', '2147483647');"     // exact int as text
        "INSERT INTO prefs VALUES('Stars', 'int', 'lots');"             // text in an int row
        "INSERT INTO prefs VALUES('Volume', 'float', 'inf');"
        "INSERT INTO prefs VALUES('Odd', 'bool', 1);"                   // breaks the CHECK
        "INSERT INTO prefs VALUES('Bank', 'int', 888);"                 // a text key stored as an int
        "INSERT INTO prefs VALUES('Blob', 'string', x'00ff');"
        "INSERT INTO prefs VALUES('SKIN_LEVEL_cat', 'int', -5);"
        "INSERT INTO prefs VALUES('UNLOCKED_SKIN_cat', 'int', 0);"
        "INSERT INTO prefs VALUES('Level.unreadable', 'string', 'from before');");
    Prefs::ExpectInt("Best", 0, 1000000000);
    Prefs::ExpectString("Bank", [](const std::string& s) { return s == "888"; });
    Prefs::ExpectInt("SKIN_LEVEL_*", 1, 1000);
    Prefs::ExpectInt("UNLOCKED_SKIN_*", 1, 1, 1);

    int warnings = engine::Log::Count(engine::LogLevel::Warning);
    EXPECT_TRUE(Prefs::Open(path)) << "one bad row does not throw the save away";
    EXPECT_TRUE(Aside().empty());
    EXPECT_EQ(Prefs::GetString("Name"), "Ada");
    EXPECT_FALSE(Prefs::HasKey("Level"));
    EXPECT_EQ(Prefs::GetString("Level.unreadable"), "from before") << "an older aside value is not overwritten";
    EXPECT_EQ(Prefs::GetString("Level.unreadable.2"), "1000000000000");
    EXPECT_FALSE(Prefs::HasKey("Best")) << "2147483647 is outside the expected range";
    EXPECT_EQ(Prefs::GetString("Best.unreadable"), "2147483647");
    EXPECT_EQ(Prefs::GetString("Stars.unreadable"), "lots");
    EXPECT_FALSE(Prefs::HasKey("Volume"));
    EXPECT_EQ(Prefs::GetString("Odd.unreadable"), "1");
    EXPECT_EQ(Prefs::GetString("Bank"), "888") << "converted, not lost";
    EXPECT_FALSE(Prefs::HasKey("Blob"));
    EXPECT_EQ(Prefs::GetString("SKIN_LEVEL_cat.unreadable"), "-5");
    EXPECT_EQ(Prefs::GetInt("UNLOCKED_SKIN_cat", -1), 1) << "an owned skin stays owned";
    EXPECT_GE(engine::Log::Count(engine::LogLevel::Warning), warnings + 9) << "each one logged";
    Prefs::Close();

    // What was set aside is on disk, the file passes a full integrity check, and a second open
    // finds nothing more to mend.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    sqlite3_close(db);
    warnings = engine::Log::Count(engine::LogLevel::Warning);
    EXPECT_TRUE(Prefs::Open(path));
    EXPECT_EQ(engine::Log::Count(engine::LogLevel::Warning), warnings);
    EXPECT_EQ(Prefs::GetString("Bank"), "888");
    EXPECT_EQ(Prefs::KindOf("Bank"), Prefs::Kind::String);

    // An expectation told after the open checks what is already loaded.
    Prefs::SetInt("Later", -3);
    Prefs::ExpectInt("Later", 0, 10);
    EXPECT_FALSE(Prefs::HasKey("Later"));
    EXPECT_EQ(Prefs::GetString("Later.unreadable"), "-3");
}

}  // namespace
