#include "engine/save/Prefs.h"

#include <sqlite3.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fmt/format.h>
#include <map>
#include <system_error>
#include <variant>

#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Marks the file as ours ("RSP1"): a database with another id is someone else's file.
constexpr int32_t kApplicationId = 0x52535031;
constexpr const char* kTag = "save";

struct Value {
    Prefs::Kind kind = Prefs::Kind::None;
    std::variant<int, float, std::string> v;
};

// The values are cached in memory (reads never touch the disk); every change is written through
// to SQLite at once. When the disk write fails the session keeps the value and the error is logged.
struct Store {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;
    std::string path;
    std::map<std::string, Value> values;
    bool opened = false;  // Open/OpenInMemory was called (otherwise memory by default)
};

Store& S() {
    static Store s;
    return s;
}

void CloseDb(Store& s) {
    sqlite3_finalize(s.upsert);
    sqlite3_finalize(s.remove);
    sqlite3_finalize(s.removeAll);
    s.upsert = s.remove = s.removeAll = nullptr;
    if (s.db) sqlite3_close_v2(s.db);
    s.db = nullptr;
}

bool Exec(sqlite3* db, const char* sql, std::string* err) {
    char* msg = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        if (err) *err = msg ? msg : sqlite3_errstr(rc);
        sqlite3_free(msg);
        return false;
    }
    return true;
}

// Runs a one-value query; false with `err` set when SQLite cannot run it.
bool QueryText(sqlite3* db, const char* sql, std::string& out, std::string& err) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        err = sqlite3_errmsg(db);
        return false;
    }
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        auto* t = sqlite3_column_text(st, 0);
        out = t ? reinterpret_cast<const char*>(t) : "";
    } else if (rc != SQLITE_DONE) {
        err = sqlite3_errmsg(db);
        sqlite3_finalize(st);
        return false;
    }
    sqlite3_finalize(st);
    return true;
}

enum class OpenResult { Ok, Unusable, CannotOpen };

// The stored form of a kind: the words a person reading the file with sqlite3 understands.
const char* KindText(Prefs::Kind k) {
    switch (k) {
        case Prefs::Kind::Int: return "int";
        case Prefs::Kind::Float: return "float";
        case Prefs::Kind::String: return "string";
        case Prefs::Kind::None: break;
    }
    return "";
}
Prefs::Kind KindFromText(const std::string& t) {
    if (t == "int") return Prefs::Kind::Int;
    if (t == "float") return Prefs::Kind::Float;
    if (t == "string") return Prefs::Kind::String;
    return Prefs::Kind::None;
}

// Opens `path`, checks that it is our store (or a new empty file) and readies the statements.
OpenResult TryOpen(Store& s, const std::string& path, std::string& reason) {
    int rc = sqlite3_open_v2(path.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        reason = s.db ? sqlite3_errmsg(s.db) : sqlite3_errstr(rc);
        CloseDb(s);
        return OpenResult::CannotOpen;
    }
    sqlite3_busy_timeout(s.db, 2000);
    std::string appId, tables, check;
    if (!QueryText(s.db, "PRAGMA application_id", appId, reason) ||
        !QueryText(s.db, "SELECT count(*) FROM sqlite_master", tables, reason)) {
        CloseDb(s);
        return OpenResult::Unusable;
    }
    bool fresh = appId == "0" && tables == "0";
    if (!fresh && appId != std::to_string(kApplicationId)) {
        reason = fmt::format("not a Rush Stop save (application id {})", appId);
        CloseDb(s);
        return OpenResult::Unusable;
    }
    if (!fresh) {
        if (!QueryText(s.db, "PRAGMA quick_check", check, reason)) {
            CloseDb(s);
            return OpenResult::Unusable;
        }
        if (check != "ok") {
            reason = "damaged: " + check;
            CloseDb(s);
            return OpenResult::Unusable;
        }
    }
    std::string err;
    if (!Exec(s.db, "PRAGMA journal_mode=WAL", &err) || !Exec(s.db, "PRAGMA synchronous=NORMAL", &err) ||
        !Exec(s.db,
              "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL,"
              " kind TEXT NOT NULL CHECK(kind IN ('int', 'float', 'string')), value)"
              " WITHOUT ROWID",
              &err) ||
        (fresh && !Exec(s.db, fmt::format("PRAGMA application_id={}", kApplicationId).c_str(), &err))) {
        reason = err;
        CloseDb(s);
        return OpenResult::CannotOpen;
    }
    // Our id but without the table's columns: a file from a future or broken build.
    sqlite3_stmt* load = nullptr;
    if (sqlite3_prepare_v2(s.db, "SELECT key, kind, value FROM prefs", -1, &load, nullptr) != SQLITE_OK) {
        reason = sqlite3_errmsg(s.db);
        CloseDb(s);
        return OpenResult::Unusable;
    }
    s.values.clear();
    while ((rc = sqlite3_step(load)) == SQLITE_ROW) {
        auto* k = sqlite3_column_text(load, 0);
        if (!k) continue;
        Value v;
        auto* kindText = sqlite3_column_text(load, 1);
        switch (KindFromText(kindText ? reinterpret_cast<const char*>(kindText) : "")) {
            case Prefs::Kind::Int: v = {Prefs::Kind::Int, sqlite3_column_int(load, 2)}; break;
            case Prefs::Kind::Float: v = {Prefs::Kind::Float, static_cast<float>(sqlite3_column_double(load, 2))}; break;
            case Prefs::Kind::String: {
                auto* t = sqlite3_column_text(load, 2);
                v = {Prefs::Kind::String, std::string(t ? reinterpret_cast<const char*>(t) : "",
                                                      static_cast<size_t>(sqlite3_column_bytes(load, 2)))};
                break;
            }
            default: continue;  // an unknown kind is skipped, the rest still loads
        }
        s.values[reinterpret_cast<const char*>(k)] = std::move(v);
    }
    sqlite3_finalize(load);
    if (rc != SQLITE_DONE) {
        reason = sqlite3_errmsg(s.db);
        s.values.clear();
        CloseDb(s);
        return OpenResult::Unusable;
    }
    const char* upsert =
        "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)"
        " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
    if (sqlite3_prepare_v3(s.db, upsert, -1, SQLITE_PREPARE_PERSISTENT, &s.upsert, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(s.db, "DELETE FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &s.remove,
                           nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(s.db, "DELETE FROM prefs", -1, SQLITE_PREPARE_PERSISTENT, &s.removeAll, nullptr) !=
            SQLITE_OK) {
        reason = sqlite3_errmsg(s.db);
        CloseDb(s);
        return OpenResult::CannotOpen;
    }
    s.path = path;
    return OpenResult::Ok;
}

std::string AsideName(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string base = path + ".corrupt-" + stamp;
    std::string name = base;
    std::error_code ec;
    for (int i = 1; fs::exists(name, ec); ++i) name = fmt::format("{}-{}", base, i);
    return name;
}

// Renames the file and its journal companions aside so that nothing of it is lost.
bool MoveAside(const std::string& path, std::string& movedTo) {
    movedTo = AsideName(path);
    std::error_code ec;
    fs::rename(path, movedTo, ec);
    if (ec) return false;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::error_code e2;
        if (fs::exists(path + suffix, e2)) fs::rename(path + suffix, movedTo + suffix, e2);
    }
    return true;
}

void ReportWrite(Store& s, int rc, const std::string& key) {
    if (rc != SQLITE_DONE)
        Log::Error(kTag, fmt::format("could not write \"{}\" to {}: {} (kept for this session)", key, s.path,
                                     sqlite3_errmsg(s.db)));
}

void Write(const std::string& key, Value v) {
    Store& s = S();
    if (s.db) {
        sqlite3_stmt* st = s.upsert;
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, KindText(v.kind), -1, SQLITE_STATIC);
        switch (v.kind) {
            case Prefs::Kind::Int: sqlite3_bind_int(st, 3, std::get<int>(v.v)); break;
            case Prefs::Kind::Float: sqlite3_bind_double(st, 3, std::get<float>(v.v)); break;
            case Prefs::Kind::String: {
                const auto& str = std::get<std::string>(v.v);
                sqlite3_bind_text(st, 3, str.data(), static_cast<int>(str.size()), SQLITE_TRANSIENT);
                break;
            }
            case Prefs::Kind::None: sqlite3_bind_null(st, 3); break;
        }
        ReportWrite(s, sqlite3_step(st), key);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
    s.values[key] = std::move(v);
}

const Value* Find(const std::string& key, Prefs::Kind kind) {
    auto& vals = S().values;
    auto it = vals.find(key);
    if (it == vals.end() || it->second.kind != kind) return nullptr;
    return &it->second;
}

}  // namespace

bool Prefs::Open(const std::string& path) {
    Store& s = S();
    Close();
    s.opened = true;
    std::error_code ec;
    if (fs::path parent = fs::path(path).parent_path(); !parent.empty()) fs::create_directories(parent, ec);

    std::string reason;
    OpenResult r = TryOpen(s, path, reason);
    if (r == OpenResult::Ok) return true;
    if (r == OpenResult::Unusable) {
        std::string movedTo;
        if (MoveAside(path, movedTo)) {
            Log::Warning(kTag, fmt::format("{} could not be read ({}); moved it to {} and starting from defaults",
                                           path, reason, movedTo));
            std::string again;
            if (TryOpen(s, path, again) == OpenResult::Ok) return false;
            reason = again;
        } else {
            reason += "; it could not be moved aside either";
        }
    }
    Log::Error(kTag, fmt::format("cannot open the save file {} ({}); this session's settings will not be kept",
                                 path, reason));
    s.values.clear();
    s.path.clear();
    return false;
}

void Prefs::OpenInMemory() {
    Close();
    S().opened = true;
}

void Prefs::Close() {
    Store& s = S();
    CloseDb(s);
    s.values.clear();
    s.path.clear();
    s.opened = false;
}

const std::string& Prefs::Path() { return S().path; }

void Prefs::SetInt(const std::string& key, int value) { Write(key, {Kind::Int, value}); }
int Prefs::GetInt(const std::string& key, int defaultValue) {
    const Value* v = Find(key, Kind::Int);
    return v ? std::get<int>(v->v) : defaultValue;
}
void Prefs::SetFloat(const std::string& key, float value) { Write(key, {Kind::Float, value}); }
float Prefs::GetFloat(const std::string& key, float defaultValue) {
    const Value* v = Find(key, Kind::Float);
    return v ? std::get<float>(v->v) : defaultValue;
}
void Prefs::SetString(const std::string& key, const std::string& value) { Write(key, {Kind::String, value}); }
std::string Prefs::GetString(const std::string& key, const std::string& defaultValue) {
    const Value* v = Find(key, Kind::String);
    return v ? std::get<std::string>(v->v) : defaultValue;
}

bool Prefs::HasKey(const std::string& key) { return S().values.count(key) != 0; }

Prefs::Kind Prefs::KindOf(const std::string& key) {
    auto it = S().values.find(key);
    return it == S().values.end() ? Kind::None : it->second.kind;
}

void Prefs::DeleteKey(const std::string& key) {
    Store& s = S();
    if (s.db) {
        sqlite3_bind_text(s.remove, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        ReportWrite(s, sqlite3_step(s.remove), key);
        sqlite3_reset(s.remove);
        sqlite3_clear_bindings(s.remove);
    }
    s.values.erase(key);
}

void Prefs::DeleteAll() {
    Store& s = S();
    if (s.db) {
        ReportWrite(s, sqlite3_step(s.removeAll), "*");
        sqlite3_reset(s.removeAll);
    }
    s.values.clear();
}

void Prefs::Save() {}

}  // namespace engine
