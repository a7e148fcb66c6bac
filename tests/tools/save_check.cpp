// save_check FILE: opens a save read-only (as the game would find it after a crash: the WAL is
// read, never merged) and prints one line: "integrity=<PRAGMA integrity_check> level=<Level>
// bank=<bank text>", or "unopenable=<reason>". Exit 0 when the file is whole. Used by
// scripts/crashtest.
#include <sqlite3.h>

#include <cstdio>
#include <string>

namespace {
std::string One(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    std::string out = "-";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return std::string("error:") + sqlite3_errmsg(db);
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        auto* t = sqlite3_column_text(st, 0);
        out = t ? reinterpret_cast<const char*>(t) : "";
    } else if (rc != SQLITE_DONE) {
        out = std::string("error:") + sqlite3_errmsg(db);
    }
    sqlite3_finalize(st);
    return out;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: save_check FILE\n");
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::printf("unopenable=%s\n", db ? sqlite3_errmsg(db) : "?");
        sqlite3_close(db);
        return 1;
    }
    sqlite3_busy_timeout(db, 2000);
    std::string integrity = One(db, "PRAGMA integrity_check");
    std::string level = One(db, "SELECT value FROM prefs WHERE key = 'Level'");
    std::string bank = One(db, "SELECT value FROM prefs WHERE key = 'PLAYERS_PREFS_MONEY_COUNT'");
    std::printf("integrity=%s level=%s bank=%s\n", integrity.c_str(), level.c_str(), bank.c_str());
    sqlite3_close(db);
    return integrity == "ok" ? 0 : 1;
}
