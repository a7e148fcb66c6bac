#include "engine/save/Prefs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fmt/format.h>
#include <map>
#include <optional>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Marks the file as ours ("RSP1"): a database with another id is someone else's file.
constexpr int32_t kApplicationId = 0x52535031;
constexpr const char* kTag = "save";
constexpr const char* kAsideSuffix = ".unreadable";

struct Value {
    Prefs::Kind kind = Prefs::Kind::None;
    std::variant<int, float, std::string> v;
};

struct Rule {
    Prefs::Kind kind = Prefs::Kind::None;
    double min = 0, max = 0;                        // Int, Float
    std::function<bool(const std::string&)> valid;  // String; empty: any text
    std::optional<int> whenBad;                     // Int: replaces a bad value (else removed)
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
    Prefs::Status status = Prefs::Status::Memory;
    std::map<std::string, Rule> rules;                  // exact keys
    std::vector<std::pair<std::string, Rule>> prefixes;  // "SKIN_LEVEL_" ...
    int tries = 4;
    int firstWaitMs = 250;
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

// The primary result code of the connection's last failure.
int LastCode(sqlite3* db) { return db ? (sqlite3_extended_errcode(db) & 0xff) : SQLITE_ERROR; }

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

// Runs a query and collects the first column of every row; false with `err` set when SQLite
// cannot run it.
bool QueryRows(sqlite3* db, const char* sql, std::vector<std::string>& out, std::string& err) {
    out.clear();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        err = sqlite3_errmsg(db);
        return false;
    }
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        auto* t = sqlite3_column_text(st, 0);
        out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
    }
    if (rc != SQLITE_DONE) err = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

bool QueryText(sqlite3* db, const char* sql, std::string& out, std::string& err) {
    std::vector<std::string> rows;
    if (!QueryRows(db, sql, rows, err)) return false;
    out = rows.empty() ? "" : rows[0];
    return true;
}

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

// ---------------------------------------------------------------------------------------------
// Checking one stored value

// A value as it was found: the kind column, SQLite's storage class and the value in each form.
struct Raw {
    std::string kindText;
    int type = SQLITE_NULL;
    int64_t i = 0;
    double d = 0;
    std::string text;  // SQLite's text form of the value (also of numbers)
};

Raw RawOf(const Value& v) {
    Raw r;
    r.kindText = KindText(v.kind);
    switch (v.kind) {
        case Prefs::Kind::Int:
            r.type = SQLITE_INTEGER;
            r.i = std::get<int>(v.v);
            r.d = static_cast<double>(r.i);
            r.text = std::to_string(r.i);
            break;
        case Prefs::Kind::Float:
            r.type = SQLITE_FLOAT;
            r.d = std::get<float>(v.v);
            r.text = fmt::format("{}", r.d);
            break;
        case Prefs::Kind::String:
            r.type = SQLITE_TEXT;
            r.text = std::get<std::string>(v.v);
            break;
        case Prefs::Kind::None: break;
    }
    return r;
}

// "an int", "a float", "a string", "a \"bool\"" (an unknown kind column).
std::string AKind(const std::string& kindText) {
    if (kindText == "int") return "an int";
    if (kindText == "float" || kindText == "string") return "a " + kindText;
    return "a \"" + kindText + "\"";
}

template <class T>
bool ParseExact(const std::string& s, T& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

const Rule* RuleFor(const std::string& key) {
    Store& s = S();
    if (key.size() > std::char_traits<char>::length(kAsideSuffix) &&
        key.compare(key.size() - std::char_traits<char>::length(kAsideSuffix), std::string::npos, kAsideSuffix) == 0)
        return nullptr;  // what was kept aside is kept as it is
    if (auto it = s.rules.find(key); it != s.rules.end()) return &it->second;
    const Rule* best = nullptr;
    size_t bestLen = 0;
    for (auto& [prefix, rule] : s.prefixes)
        if (key.rfind(prefix, 0) == 0 && prefix.size() >= bestLen) {
            best = &rule;
            bestLen = prefix.size();
        }
    return best;
}

struct Verdict {
    std::optional<Value> value;  // empty: unusable
    bool rewrite = false;        // usable after an exact conversion: store it in its own kind
    std::string why;             // unusable, or converted: what was wrong
};

std::string RangeText(const Rule* r, double lo, double hi) {
    if (r) return fmt::format("[{}, {}]", r->min, r->max);
    return fmt::format("[{}, {}]", lo, hi);
}

Verdict Check(const std::string& key, const Raw& raw) {
    const Rule* rule = RuleFor(key);
    const Prefs::Kind stored = KindFromText(raw.kindText);
    const Prefs::Kind want = rule ? rule->kind : stored;
    Verdict out;
    const bool sameForm = want == stored;
    switch (want) {
        case Prefs::Kind::Int: {
            int64_t n = 0;
            if (raw.type == SQLITE_INTEGER) n = raw.i;
            else if (raw.type == SQLITE_FLOAT && std::isfinite(raw.d) && std::trunc(raw.d) == raw.d &&
                     std::fabs(raw.d) < 9.2e18)
                n = static_cast<int64_t>(raw.d);
            else if (raw.type == SQLITE_TEXT && ParseExact(raw.text, n)) {
            } else {
                out.why = fmt::format("not a whole number ({} holding \"{}\")", AKind(raw.kindText), raw.text);
                return out;
            }
            const double lo = rule ? rule->min : INT_MIN, hi = rule ? rule->max : INT_MAX;
            if (static_cast<double>(n) < std::max<double>(lo, INT_MIN) || static_cast<double>(n) > std::min<double>(hi, INT_MAX)) {
                out.why = fmt::format("{} is outside {}", n, RangeText(rule, INT_MIN, INT_MAX));
                return out;
            }
            out.value = Value{Prefs::Kind::Int, static_cast<int>(n)};
            out.rewrite = !sameForm || raw.type != SQLITE_INTEGER;
            break;
        }
        case Prefs::Kind::Float: {
            double d = 0;
            if (raw.type == SQLITE_INTEGER || raw.type == SQLITE_FLOAT) d = raw.type == SQLITE_INTEGER ? static_cast<double>(raw.i) : raw.d;
            else if (raw.type == SQLITE_TEXT && ParseExact(raw.text, d)) {
            } else {
                out.why = fmt::format("not a number ({} holding \"{}\")", AKind(raw.kindText), raw.text);
                return out;
            }
            const double lo = rule ? rule->min : -3.4e38, hi = rule ? rule->max : 3.4e38;
            if (!std::isfinite(d) || d < lo || d > hi) {
                out.why = fmt::format("{} is outside {}", d, RangeText(rule, -3.4e38, 3.4e38));
                return out;
            }
            out.value = Value{Prefs::Kind::Float, static_cast<float>(d)};
            out.rewrite = !sameForm || raw.type != SQLITE_FLOAT;
            break;
        }
        case Prefs::Kind::String: {
            if (raw.type == SQLITE_NULL || raw.type == SQLITE_BLOB) {
                out.why = fmt::format("not text ({} holding {})", AKind(raw.kindText),
                                      raw.type == SQLITE_NULL ? "nothing" : "binary data");
                return out;
            }
            if (rule && rule->valid && !rule->valid(raw.text)) {
                out.why = fmt::format("\"{}\" is not a usable value", raw.text);
                return out;
            }
            out.value = Value{Prefs::Kind::String, raw.text};
            out.rewrite = !sameForm || raw.type != SQLITE_TEXT;
            break;
        }
        case Prefs::Kind::None:
            out.why = fmt::format("stored with an unknown kind \"{}\"", raw.kindText);
            return out;
    }
    if (out.rewrite) out.why = fmt::format("stored as {} ({})", AKind(raw.kindText), raw.text);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Writing

void ReportWrite(Store& s, int rc, const std::string& key) {
    if (rc != SQLITE_DONE)
        Log::Error(kTag, fmt::format("could not write \"{}\" to {}: {} (kept for this session)", key, s.path,
                                     sqlite3_errmsg(s.db)));
}

void WriteDb(Store& s, const std::string& key, const Value& v) {
    if (!s.db) return;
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

void DeleteDb(Store& s, const std::string& key) {
    if (!s.db) return;
    sqlite3_bind_text(s.remove, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    ReportWrite(s, sqlite3_step(s.remove), key);
    sqlite3_reset(s.remove);
    sqlite3_clear_bindings(s.remove);
}

void Write(const std::string& key, Value v) {
    Store& s = S();
    WriteDb(s, key, v);
    s.values[key] = std::move(v);
}

// "<key>.unreadable", or the first free "<key>.unreadable.N"; a slot already holding `text` is
// reused (the same bad value found again after a crash between keeping it and removing it).
std::string AsideKey(const std::string& key, const std::string& text) {
    auto& vals = S().values;
    std::string base = key + kAsideSuffix;
    for (int n = 1;; ++n) {
        std::string k = n == 1 ? base : fmt::format("{}.{}", base, n);
        auto it = vals.find(k);
        if (it == vals.end()) return k;
        if (it->second.kind == Prefs::Kind::String && std::get<std::string>(it->second.v) == text) return k;
    }
}

// A value that cannot be used: logged, its text kept aside, the key removed (its default applies).
// Keeping and removing are one transaction, so a crash leaves either both or neither.
void SetAside(const std::string& key, const std::string& text, const std::string& why) {
    Store& s = S();
    std::string aside = AsideKey(key, text);
    Log::Warning(kTag, fmt::format("saved \"{}\" is unusable: {}; kept it under \"{}\" and using {}", key, why,
                                   aside, RuleFor(key) && RuleFor(key)->whenBad
                                              ? std::to_string(*RuleFor(key)->whenBad)
                                              : std::string("the default")));
    const Rule* rule = RuleFor(key);
    const bool replace = rule && rule->whenBad.has_value();
    const int replacement = replace ? rule->whenBad.value_or(0) : 0;
    if (s.db) Exec(s.db, "BEGIN IMMEDIATE", nullptr);
    WriteDb(s, aside, Value{Prefs::Kind::String, text});
    if (replace) WriteDb(s, key, Value{Prefs::Kind::Int, replacement});
    else DeleteDb(s, key);
    if (s.db && !Exec(s.db, "COMMIT", nullptr)) Exec(s.db, "ROLLBACK", nullptr);
    s.values[aside] = Value{Prefs::Kind::String, text};
    if (replace) s.values[key] = Value{Prefs::Kind::Int, replacement};
    else s.values.erase(key);
}

// Checks what is in memory against the kinds and ranges (after a load, or a new expectation).
void CheckAll() {
    Store& s = S();
    std::vector<std::string> keys;
    for (auto& [k, v] : s.values) keys.push_back(k);
    for (const std::string& k : keys) {
        auto it = s.values.find(k);
        if (it == s.values.end()) continue;
        Raw raw = RawOf(it->second);
        Verdict v = Check(k, raw);
        if (!v.value) {
            SetAside(k, raw.text, v.why);
        } else if (v.rewrite) {
            Log::Warning(kTag, fmt::format("saved \"{}\" was {}; converted it", k, v.why));
            Write(k, *v.value);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Opening

enum class OpenResult {
    Ok,
    Damaged,  // SQLite calls the file corrupt or not a database, or it is someone else's: set aside
    Failed,   // anything else (busy, I/O, full, permissions): retried, then memory only
};

OpenResult Classify(sqlite3* db) {
    int c = LastCode(db);
    return c == SQLITE_CORRUPT || c == SQLITE_NOTADB ? OpenResult::Damaged : OpenResult::Failed;
}

// quick_check reports a row that breaks a CHECK or NOT NULL rule of the table as well as real
// damage; the rows are checked one by one when loaded, so only damage counts here.
bool OnlyRowRuleFindings(const std::vector<std::string>& findings) {
    for (const std::string& f : findings)
        if (f.rfind("CHECK constraint failed", 0) != 0 && f.rfind("NULL value in", 0) != 0) return false;
    return true;
}

// Reads every row of an open connection into `rows` (key, raw). False with the code left on db.
bool LoadRows(sqlite3* db, std::vector<std::pair<std::string, Raw>>& rows, std::string& reason) {
    sqlite3_stmt* load = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, kind, value, typeof(value) FROM prefs", -1, &load, nullptr) != SQLITE_OK) {
        reason = sqlite3_errmsg(db);
        return false;
    }
    rows.clear();
    int rc;
    while ((rc = sqlite3_step(load)) == SQLITE_ROW) {
        auto* k = sqlite3_column_text(load, 0);
        if (!k) continue;  // a key is needed to address the value at all
        Raw r;
        auto* kindText = sqlite3_column_text(load, 1);
        r.kindText = kindText ? reinterpret_cast<const char*>(kindText) : "";
        r.type = sqlite3_column_type(load, 2);
        r.i = sqlite3_column_int64(load, 2);
        r.d = sqlite3_column_double(load, 2);
        auto* t = sqlite3_column_text(load, 2);
        r.text = std::string(t ? reinterpret_cast<const char*>(t) : "", static_cast<size_t>(sqlite3_column_bytes(load, 2)));
        rows.emplace_back(reinterpret_cast<const char*>(k), std::move(r));
    }
    if (rc != SQLITE_DONE) reason = sqlite3_errmsg(db);
    sqlite3_finalize(load);
    return rc == SQLITE_DONE;
}

// Opens `path`, checks that it is our store (or a new empty file), loads it and readies the
// statements. On failure the connection is closed; `reason` says why.
OpenResult TryOpen(Store& s, const std::string& path, std::string& reason,
                   std::vector<std::pair<std::string, Raw>>& rows) {
    int rc = sqlite3_open_v2(path.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](OpenResult r, std::string why) {
        reason = std::move(why);
        CloseDb(s);
        return r;
    };
    if (rc != SQLITE_OK) return fail(OpenResult::Failed, s.db ? sqlite3_errmsg(s.db) : sqlite3_errstr(rc));
    sqlite3_extended_result_codes(s.db, 1);
    sqlite3_busy_timeout(s.db, 1000);
    std::string appId, tables, err;
    if (!QueryText(s.db, "PRAGMA application_id", appId, err) ||
        !QueryText(s.db, "SELECT count(*) FROM sqlite_master", tables, err))
        return fail(Classify(s.db), err);
    bool fresh = appId == "0" && tables == "0";
    if (!fresh && appId != std::to_string(kApplicationId))
        return fail(OpenResult::Damaged, fmt::format("not a Rush Stop save (application id {})", appId));
    if (!fresh) {
        std::vector<std::string> findings;
        if (!QueryRows(s.db, "PRAGMA quick_check", findings, err)) return fail(Classify(s.db), err);
        if (!(findings.size() == 1 && findings[0] == "ok") && !OnlyRowRuleFindings(findings))
            return fail(OpenResult::Damaged, "damaged: " + (findings.empty() ? std::string("?") : findings[0]));
    }
    if (!Exec(s.db, "PRAGMA journal_mode=WAL", &err) || !Exec(s.db, "PRAGMA synchronous=NORMAL", &err) ||
        !Exec(s.db,
              "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL,"
              " kind TEXT NOT NULL CHECK(kind IN ('int', 'float', 'string')), value)"
              " WITHOUT ROWID",
              &err) ||
        (fresh && !Exec(s.db, fmt::format("PRAGMA application_id={}", kApplicationId).c_str(), &err)))
        return fail(Classify(s.db), err);
    if (!LoadRows(s.db, rows, err)) {
        // Our id but without the table's columns (a file from a future or broken build) is
        // damaged for us; a failing read is not.
        int c = LastCode(s.db);
        return fail(c == SQLITE_ERROR ? OpenResult::Damaged : Classify(s.db), err);
    }
    const char* upsert =
        "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)"
        " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
    if (sqlite3_prepare_v3(s.db, upsert, -1, SQLITE_PREPARE_PERSISTENT, &s.upsert, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(s.db, "DELETE FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &s.remove,
                           nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(s.db, "DELETE FROM prefs", -1, SQLITE_PREPARE_PERSISTENT, &s.removeAll, nullptr) !=
            SQLITE_OK)
        return fail(Classify(s.db), sqlite3_errmsg(s.db));
    s.path = path;
    return OpenResult::Ok;
}

// What can be read without writing: a read-only connection, else the main file as it stands
// (immutable: no locks, no journal), for a session that plays from memory.
bool ReadOnly(const std::string& path, std::vector<std::pair<std::string, Raw>>& rows) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return false;
    for (bool immutable : {false, true}) {
        sqlite3* db = nullptr;
        std::string uri = "file:" + path + (immutable ? "?immutable=1" : "?mode=ro");
        int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        std::string reason, appId;
        bool ok = rc == SQLITE_OK && QueryText(db, "PRAGMA application_id", appId, reason) &&
                  appId == std::to_string(kApplicationId) && LoadRows(db, rows, reason);
        sqlite3_close_v2(db);
        if (ok) return true;
    }
    rows.clear();
    return false;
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

void TakeRows(Store& s, const std::vector<std::pair<std::string, Raw>>& rows) {
    s.values.clear();
    // Every usable value first, so that a value set aside finds the ones kept aside before.
    std::vector<std::pair<size_t, std::string>> bad;  // row, why
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string& key = rows[i].first;
        Verdict v = Check(key, rows[i].second);
        if (!v.value) {
            bad.emplace_back(i, std::move(v.why));
            continue;
        }
        if (v.rewrite) {
            Log::Warning(kTag, fmt::format("saved \"{}\" was {}; converted it", key, v.why));
            WriteDb(s, key, *v.value);
        }
        s.values[key] = std::move(*v.value);
    }
    for (auto& [i, why] : bad) SetAside(rows[i].first, rows[i].second.text, why);
}

bool FileAndCompanionsExist(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

}  // namespace

bool Prefs::Open(const std::string& path) {
    Store& s = S();
    Close();
    s.opened = true;
    std::error_code ec;
    if (fs::path parent = fs::path(path).parent_path(); !parent.empty()) fs::create_directories(parent, ec);

    std::string reason;
    std::vector<std::pair<std::string, Raw>> rows;
    OpenResult r = OpenResult::Failed;
    int wait = s.firstWaitMs;
    for (int attempt = 1; attempt <= std::max(1, s.tries); ++attempt) {
        r = TryOpen(s, path, reason, rows);
        if (r != OpenResult::Failed || attempt == s.tries) break;
        Log::Warning(kTag, fmt::format("cannot open {} yet ({}); trying again in {} ms", path, reason, wait));
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        wait *= 2;
    }
    if (r == OpenResult::Ok) {
        s.status = Status::Ok;
        TakeRows(s, rows);
        return true;
    }
    if (r == OpenResult::Damaged) {
        std::string movedTo;
        if (MoveAside(path, movedTo)) {
            Log::Warning(kTag, fmt::format("{} could not be read ({}); moved it to {} and starting from defaults",
                                           path, reason, movedTo));
            std::string again;
            if (TryOpen(s, path, again, rows) == OpenResult::Ok) {
                s.status = Status::Fresh;
                TakeRows(s, rows);
                return false;
            }
            reason = again;
        } else {
            reason += "; it could not be moved aside either";
        }
    }
    // Play from memory with whatever can be read, and leave the file exactly as it is.
    s.values.clear();
    s.path.clear();
    s.status = Status::MemoryOnly;
    const bool read = FileAndCompanionsExist(path) && ReadOnly(path, rows);
    if (read) TakeRows(s, rows);
    Log::Error(kTag, fmt::format("cannot use the save file {} ({}); {}, and progress made in this session will "
                                 "not be saved (the file is left as it is)",
                                 path, reason,
                                 read ? fmt::format("playing from the {} values read from it", s.values.size())
                                      : std::string("playing from defaults")));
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
    s.status = Status::Memory;
}

const std::string& Prefs::Path() { return S().path; }
Prefs::Status Prefs::GetStatus() { return S().status; }

void Prefs::SetOpenRetries(int tries, int firstWaitMs) {
    S().tries = std::max(1, tries);
    S().firstWaitMs = std::max(0, firstWaitMs);
}

namespace {
void Expect(const std::string& key, Rule rule) {
    Store& s = S();
    if (!key.empty() && key.back() == '*') {
        std::string prefix = key.substr(0, key.size() - 1);
        std::erase_if(s.prefixes, [&](const auto& p) { return p.first == prefix; });
        s.prefixes.emplace_back(prefix, std::move(rule));
    } else {
        s.rules[key] = std::move(rule);
    }
    CheckAll();
}
}  // namespace

void Prefs::ExpectInt(const std::string& key, int64_t min, int64_t max, std::optional<int> whenBad) {
    Expect(key, Rule{Kind::Int, static_cast<double>(min), static_cast<double>(max), {}, whenBad});
}
void Prefs::ExpectFloat(const std::string& key, double min, double max) {
    Expect(key, Rule{Kind::Float, min, max, {}});
}
void Prefs::ExpectString(const std::string& key, std::function<bool(const std::string&)> valid) {
    Expect(key, Rule{Kind::String, 0, 0, std::move(valid)});
}
void Prefs::ClearExpectations() {
    S().rules.clear();
    S().prefixes.clear();
}

namespace {
// The stored value of `key` when it has `kind`; another kind is logged (once per key and kind)
// and reads as absent, the stored value untouched.
const Value* Find(const std::string& key, Prefs::Kind kind) {
    auto& vals = S().values;
    auto it = vals.find(key);
    if (it == vals.end()) return nullptr;
    if (it->second.kind != kind) {
        static std::map<std::string, int> told;
        int& mask = told[key];
        if (!(mask & (1 << static_cast<int>(kind)))) {
            mask |= 1 << static_cast<int>(kind);
            Log::Warning(kTag, fmt::format("\"{}\" is stored as {} but read as {}; using the default", key,
                                           AKind(KindText(it->second.kind)), AKind(KindText(kind))));
        }
        return nullptr;
    }
    return &it->second;
}
}  // namespace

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
    DeleteDb(s, key);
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
