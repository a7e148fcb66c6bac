// Start-up with bad saves and bad data folders, through the real session: what the game starts
// from, and that nothing of the player's is lost (moved aside byte for byte, or kept under
// "<key>.unreadable", or left untouched when the file could not be used for now).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/GameSession.h"
#include "economy/MoneyManager.h"
#include "engine/save/Prefs.h"
#include "engine/save/faulty_vfs.h"
#include "game/GameController.h"

using namespace rushstop;
namespace fs = std::filesystem;

namespace {

// Starts real game sessions on damaged, foreign, locked or faulty save folders and checks what the
// game begins with and what is left on disk. Each test gets its own folder, named after the
// process and the test. A table row builds a save there, copies its bytes, runs a short session
// through Run, then looks at the folder again. Prefs and GameController::Level are static and
// shared by the whole process, so a save must be closed before a session or a raw SQLite
// connection uses it. The other tests cover folders that cannot be used, quit signals and an
// unknown scene.
class BadSaves : public ::testing::Test {
public:
    void SetUp() override {
        dir = (fs::temp_directory_path() / ("rs_badsaves_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
        // Creates the folder as well as emptying it, because WriteGoodSave and Sql expect it to
        // exist.
        Reset();
        // The retry setting is static and outlives the fixture, so TearDown has to set it again
        // for the tests that follow.
        engine::Prefs::SetOpenRetries(2, 5);
    }
    void TearDown() override {
        // Closes before deleting, so that a test that stopped early does not leave Prefs open on a
        // deleted file.
        engine::Prefs::Close();
        engine::Prefs::SetOpenRetries(4, 250);
        fs::remove_all(dir);
    }
    void Reset() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    std::string SavePath() const { return dir + "/save.db"; }
    // A good save: level 6, 888 in the bank, a name.
    void WriteGoodSave() const {
        // The level is stored as an int and the bank as text; the rows that change a value's kind
        // start from this. Closing at the end matters, because Sql and Bytes read the file
        // directly.
        engine::Prefs::Open(SavePath());
        engine::Prefs::SetInt("Level", 6);
        engine::Prefs::SetString(economy::MoneyManager::PLAYER_PREFS_MONEY, "888");
        engine::Prefs::SetString("Name", "Ada");
        engine::Prefs::Close();
    }
    void Sql(const std::string& sql) const {
        // Goes round Prefs with its own connection, so it can write rows that Prefs would not.
        // sqlite3_open creates a missing file, which the row with another program's database
        // relies on.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(SavePath().c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << sql;
        // The message is allocated by SQLite and must be freed by it; freeing null when there was
        // no error does nothing.
        sqlite3_free(err);
        sqlite3_close(db);
    }
    std::string Bytes(const std::string& p) const {
        // Binary mode keeps every byte as it is. A file that cannot be opened gives an empty
        // string, not a failure.
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> MovedAside() const {
        std::vector<std::string> out;
        // Directory order is unspecified, so callers check the count before they use an element.
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("save.db.corrupt-", 0) == 0) out.push_back(e.path().string());
        return out;
    }
    Options Headless() const {
        Options o;
        o.headless = true;
        // A frame limit makes the loop in Run end by itself.
        o.frames = 5;
        return o;
    }
    struct Started {
        // No row expects level 0 or bank -1, so a value that was never filled in fails the
        // comparison.
        int level = 0;
        double bank = -1;
    };
    // Starts a session, plays its frames, notes what it started from, quits.
    Started Run() {
        GameSession s(Headless(), dir);
        std::string error;
        EXPECT_TRUE(s.Start(error)) << error;
        while (s.Step()) {
        }
        Started st;
        // Read while the session is still up, before Finish shuts it down.
        st.level = GameController::Level;
        if (auto* m = economy::MoneyManager::Instance()) st.bank = m->CurrentMoney();
        EXPECT_EQ(s.Finish(), 0);
        return st;
    }
    std::string dir;
};

// One row per bad save: how it is made, what the game starts from, and what is kept.
TEST_F(BadSaves, StartUpFromEachBadSave) {
    // Intact means the save is still in place and its other keys are readable, not that its bytes
    // are equal. AsideKey adds that the bad value is found as text under a second key. MovedAside
    // and Untouched compare bytes.
    enum class Kept { Intact, MovedAside, AsideKey, Untouched };
    struct Case {
        const char* what;
        std::function<void(BadSaves&)> make;
        faulty::Faults faults;
        int level;
        double bank;
        Kept kept;
        const char* asideKey = "";    // Kept::AsideKey: the key holding the bad text
        const char* asideText = "";
    };
    const std::string money = economy::MoneyManager::PLAYER_PREFS_MONEY;
    auto set = [](std::string sql) {
        return [sql](BadSaves& t) {
            t.WriteGoodSave();
            t.Sql("PRAGMA ignore_check_constraints=1;" + sql);
        };
    };
    // The faults are given by position: read errors, full disk, read-only. The expected level and
    // bank are independent: a bad level falls back to 1 and keeps 888, a bad bank falls back to 0
    // and keeps level 6.
    const Case cases[] = {
        {"a good save", [](BadSaves& t) { t.WriteGoodSave(); }, {}, 6, 888, Kept::Intact},
        {"truncated to half",
         [](BadSaves& t) {
             // Half the file still begins with a valid SQLite header, so the damage only shows
             // further in.
             t.WriteGoodSave();
             fs::resize_file(t.SavePath(), fs::file_size(t.SavePath()) / 2);
         },
         {}, 1, 0, Kept::MovedAside},
        {"random bytes",
         [](BadSaves& t) {
             std::ofstream f(t.SavePath(), std::ios::binary);
             // The product wraps at 32 bits and gives the same bytes on every run: i = 0 gives 0,
             // i = 1 gives 187.
             for (int i = 0; i < 8192; ++i) f.put(static_cast<char>((i * 2654435761u) >> 13));
         },
         {}, 1, 0, Kept::MovedAside},
        {"another program's database",
         [](BadSaves& t) { t.Sql("CREATE TABLE notes(x); INSERT INTO notes VALUES('keep me');"); }, {}, 1, 0,
         Kept::MovedAside},
        {"level as exact text", set("UPDATE prefs SET kind='string', value='6' WHERE key='Level';"), {}, 6, 888,
         Kept::Intact},
        {"level as other text", set("UPDATE prefs SET kind='string', value='six' WHERE key='Level';"), {}, 1, 888,
         Kept::AsideKey, "Level.unreadable", "six"},
        {"bank as an int", set("UPDATE prefs SET kind='int', value=888 WHERE key='" + money + "';"), {}, 6, 888,
         Kept::Intact},
        {"level -5", set("UPDATE prefs SET value=-5 WHERE key='Level';"), {}, 1, 888, Kept::AsideKey,
         "Level.unreadable", "-5"},
        {"level 10^12", set("UPDATE prefs SET value=1000000000000 WHERE key='Level';"), {}, 1, 888, Kept::AsideKey,
         "Level.unreadable", "1000000000000"},
        {"level 2^31-1", set("UPDATE prefs SET value=2147483647 WHERE key='Level';"), {}, 1, 888, Kept::AsideKey,
         "Level.unreadable", "2147483647"},
        {"negative bank", set("UPDATE prefs SET value='-5' WHERE key='" + money + "';"), {}, 6, 0, Kept::AsideKey,
         "PLAYERS_PREFS_MONEY_COUNT.unreadable", "-5"},
        {"bank 1e308", set("UPDATE prefs SET value='1e308' WHERE key='" + money + "';"), {}, 6, 0, Kept::AsideKey,
         "PLAYERS_PREFS_MONEY_COUNT.unreadable", "1e308"},
        {"a row breaking the table's CHECK", set("INSERT INTO prefs VALUES('Mystery', 'bool', 'x');"), {}, 6, 888,
         Kept::AsideKey, "Mystery.unreadable", "x"},
        {"a known key of another kind", set("INSERT INTO prefs VALUES('HapticActive', 'bool', 0);"), {}, 6, 888,
         Kept::Intact},
        {"read-only file", [](BadSaves& t) { t.WriteGoodSave(); }, {false, false, true}, 6, 888, Kept::Untouched},
        {"full disk", [](BadSaves& t) { t.WriteGoodSave(); }, {false, true, false}, 6, 888, Kept::Untouched},
        {"read errors", [](BadSaves& t) { t.WriteGoodSave(); }, {true, false, false}, 1, 0, Kept::Untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        c.make(*this);
        // Taken after the damage is done and before the game runs, so it is the bad file that must
        // survive.
        const std::string before = Bytes(SavePath());
        Started st;
        {
            // The faults exist only inside this block. The save is made before them and checked
            // after them, on a normal disk.
            std::unique_ptr<faulty::FaultyVfs> vfs;
            if (c.faults.readIoError || c.faults.diskFull || c.faults.readOnly)
                vfs = std::make_unique<faulty::FaultyVfs>(c.faults);
            st = Run();
        }
        EXPECT_EQ(st.level, c.level);
        EXPECT_DOUBLE_EQ(st.bank, c.bank);
        auto aside = MovedAside();
        switch (c.kept) {
            case Kept::MovedAside:
                // Must be an ASSERT: with no file moved aside, the next line would read past the
                // end of the vector.
                ASSERT_EQ(aside.size(), 1u);
                EXPECT_EQ(Bytes(aside[0]), before) << "kept byte for byte";
                break;
            case Kept::Untouched:
                EXPECT_TRUE(aside.empty());
                EXPECT_EQ(Bytes(SavePath()), before) << "a file that could not be used is not written";
                break;
            case Kept::Intact:
            case Kept::AsideKey:
                EXPECT_TRUE(aside.empty());
                ASSERT_TRUE(engine::Prefs::Open(SavePath()));
                EXPECT_EQ(engine::Prefs::GetString("Name"), "Ada") << "the other keys are untouched";
                if (c.kept == Kept::AsideKey) {
                    // The value comes back as text whatever its kind was: the integer -5 is
                    // expected as "-5".
                    EXPECT_EQ(engine::Prefs::GetString(c.asideKey), c.asideText);
                }
                engine::Prefs::Close();
                break;
        }
    }
}

// A file where the data folder should be, and a folder in use by another run.
TEST_F(BadSaves, BadDataFolders) {
    {
        // A regular file at this path means no folder can be made there. This failure gives code
        // 1, while a folder in use gives code 2 below.
        std::string file = dir + "/plain-file";
        std::ofstream(file) << "x";
        GameSession s(Headless(), file);
        std::string error;
        EXPECT_FALSE(s.Start(error));
        EXPECT_NE(error.find("data folder"), std::string::npos) << error;
        EXPECT_EQ(s.failureCode(), 1);
    }
    {
        WriteGoodSave();
        // Held by pointer so that it can be destroyed halfway through, which frees the folder for
        // the third session. Both sessions live in one process, so the lock must also tell
        // sessions of the same process apart.
        auto first = std::make_unique<GameSession>(Headless(), dir);
        std::string error;
        ASSERT_TRUE(first->Start(error)) << error;
        GameSession second(Headless(), dir);
        EXPECT_FALSE(second.Start(error));
        EXPECT_NE(error.find("already running"), std::string::npos) << error;
        EXPECT_EQ(second.failureCode(), 2);
        // The first session still plays to its end, so the refused one did not disturb it.
        while (first->Step()) {
        }
        EXPECT_EQ(first->Finish(), 0);
        first.reset();
        GameSession third(Headless(), dir);  // free again once the first has quit
        EXPECT_TRUE(third.Start(error)) << error;
    }
}

// SIGTERM, SIGINT and SIGHUP end the run the way closing the window does: the quit event is sent,
// the session finishes, the save's WAL is merged into the file.
TEST_F(BadSaves, QuitSignalsTakeTheQuitPath) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        Reset();
        Options o = Headless();
        o.frames = -1;  // only the signal ends it
        GameSession s(o, dir);
        std::string error;
        ASSERT_TRUE(s.Start(error)) << error;
        // Thirty good steps show that the run does not end by itself before the signal.
        for (int i = 0; i < 30; ++i) ASSERT_TRUE(s.Step());
        // raise returns only after the handler has run, so the very next Step must see the signal.
        // Without a handler, the default action would end the test process.
        std::raise(sig);
        EXPECT_FALSE(s.Step());
        EXPECT_EQ(GameSession::QuitSignal(), sig);
        EXPECT_EQ(s.Finish(), 0);
        EXPECT_FALSE(fs::exists(dir + "/save.db-wal")) << "merged into save.db at close";
        // Read after Finish, when the quit event must have reached the file.
        std::ifstream in(dir + "/analytics.jsonl");
        std::string all((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(all.find("\"LevelQuit\""), std::string::npos);
    }
    struct sigaction now {};
    // A null new action only asks for the current one and changes nothing.
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << "the handlers are the process's own again after the run";
}

}  // namespace

namespace {
// An unknown --scene is a wrong flag: exit code 2, and the data folder is not even created.
TEST(SessionFlags, UnknownSceneIsRefusedBeforeTheDataFolder) {
    Options o;
    o.headless = true;
    // Set directly on the options, so it is the session and not the flag parser that refuses the
    // scene.
    o.scene = "Sandbox/NoSuchScene";
    const std::string dir = (fs::temp_directory_path() / ("rs_scene_" + std::to_string(::getpid()))).string();
    GameSession s(o, dir);
    std::string error;
    EXPECT_FALSE(s.Start(error));
    EXPECT_EQ(s.failureCode(), 2);
    EXPECT_NE(error.find("Sandbox/NoSuchScene"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir));
}
}  // namespace
