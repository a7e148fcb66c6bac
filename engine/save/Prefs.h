#pragma once
// Prefs: the saved settings of the game, ints, floats and strings under string keys, on one
// SQLite file.
//
// Format: one table `prefs(key TEXT PRIMARY KEY, kind TEXT 'int'|'float'|'string', value)`.
//
// Durability: every Set is its own transaction in WAL mode, so a crash of the process never loses
// a value that was set before it and never leaves a torn value. Save() exists for callers that
// want to say "flush now"; it has nothing left to do.
//
// Opening, by what goes wrong:
// - SQLite calls the file corrupt or not a database, or it is another program's database: it is
//   renamed aside ("save.db" -> "save.db.corrupt-20260101-120000", with its -wal/-shm) byte for
//   byte, and the game starts from defaults with a logged warning.
// - Anything else (the file is busy in another process, an I/O error, a full disk, no
//   permission): the open is retried for a few seconds; if it still fails, whatever can be read
//   is loaded into memory, the session plays from memory, and the file is never written (a
//   logged error says so; Status() tells the app). A healthy save is never moved for this.
//
// Values: every row is read with its stored type checked (an 'int' row must hold a whole number
// that fits an int, a 'float' a finite number, a 'string' text). Keys the game declares with
// ExpectInt/ExpectFloat/ExpectString are also checked against their kind and range. A value that
// is not usable is logged, kept aside under "<key>.unreadable" (as text) and removed, so the
// caller's default applies; the other keys are untouched. A value of another kind that converts
// exactly ("6" for an int key, 888 for a text key) is converted and rewritten instead.
//
// Typing: each key remembers the kind it was last set with. Reading a key with another kind
// (GetInt of a string) gives the caller's default with a logged warning, as for an absent key.
//
// Until Open or OpenInMemory is called the store is in memory (tests, tools). Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace engine {

class Prefs {
public:
    enum class Kind { None = 0, Int = 1, Float = 2, String = 3 };
    enum class Status {
        Memory,       // in memory by request (or not opened yet)
        Ok,           // the file is open and every change is written to it
        Fresh,        // the file was unusable (kept aside) and a new one was started
        MemoryOnly,   // the file could not be used for now; this session is not saved
    };

    // Opens (or creates) the store at `path`. Returns false when the file was unusable and the
    // store started from what it could read (moved aside, or memory fallback); the reason was logged.
    static bool Open(const std::string& path);
    static void OpenInMemory();
    static void Close();
    // Path of the open file, empty when in memory.
    static const std::string& Path();
    static Status GetStatus();
    // Tries of a busy or failing open and the wait before the first retry (doubling after each).
    static void SetOpenRetries(int tries, int firstWaitMs);

    // The kind and range a key must have (a key ending in '*' is a prefix: "SKIN_LEVEL_*").
    // Checked for what is loaded and for what is already in memory; later calls replace earlier.
    // `whenBad`: the value a bad one is replaced with instead of being removed (for a key whose
    // mere presence means something, such as an owned skin).
    static void ExpectInt(const std::string& key, int64_t min, int64_t max, std::optional<int> whenBad = {});
    static void ExpectFloat(const std::string& key, double min, double max);
    static void ExpectString(const std::string& key, std::function<bool(const std::string&)> valid = {});
    static void ClearExpectations();

    static void SetInt(const std::string& key, int value);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetFloat(const std::string& key, float value);
    static float GetFloat(const std::string& key, float defaultValue = 0.f);
    static void SetString(const std::string& key, const std::string& value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");

    static bool HasKey(const std::string& key);
    // The kind a key is stored with (Kind::None when absent).
    static Kind KindOf(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    static void Save();
};

}  // namespace engine
