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
// Bad files: a file that SQLite cannot read, or a database that is not ours, is renamed aside
// ("save.db" -> "save.db.corrupt-20260101-120000") together with its -wal/-shm companions, and the
// game starts from defaults with a logged warning. When no file can be opened at all (read-only
// folder) the store falls back to memory with a logged error, so play still works.
//
// Typing: each key remembers the kind it was last set with. Reading a key with another kind
// (GetInt of a string) gives the caller's default, as for an absent key.
//
// Until Open or OpenInMemory is called the store is in memory (tests, tools). Main thread only.
#include <string>

namespace engine {

class Prefs {
public:
    enum class Kind { None = 0, Int = 1, Float = 2, String = 3 };

    // Opens (or creates) the store at `path`. Returns false when the file was unusable and the
    // store started empty (moved aside, or memory fallback); the reason was logged.
    static bool Open(const std::string& path);
    static void OpenInMemory();
    static void Close();
    // Path of the open file, empty when in memory.
    static const std::string& Path();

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
