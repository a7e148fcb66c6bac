/*
 * Counts each message, prints it to stderr when its level is high enough, then hands it to the
 * listeners. The per-level helpers all go through Write, which works on one shared LogState
 * created on first use. Counting comes before the level test, so unprinted messages are counted
 * too.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <map>
#include <vector>

namespace engine {
namespace {
struct LogState {
    std::map<int, Log::Listener> listeners;
    int nextId = 1;
    LogLevel printLevel = LogLevel::Info;
    // Indexed by the numeric LogLevel, so the size must follow the enum: Debug is 0, Exception is
    // 4.
    int counts[5] = {0, 0, 0, 0, 0};
    bool dispatching = false;
};
LogState& State() {
    static LogState s;
    return s;
}
const char* LevelName(LogLevel l) {
    switch (l) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
        case LogLevel::Exception: return "exception";
    }
    return "?";
}
}  // namespace

void Log::Write(LogLevel level, std::string_view tag, std::string_view text) {
    LogState& s = State();
    s.counts[static_cast<int>(level)]++;
    if (level >= s.printLevel) {
        std::fprintf(stderr, "[%s] %.*s: %.*s\n", LevelName(level), static_cast<int>(tag.size()), tag.data(),
                     static_cast<int>(text.size()), text.data());
    }
    // A listener that logs must not recurse into the listeners again.
    if (s.dispatching) return;
    s.dispatching = true;
    LogMessage msg{level, std::string(tag), std::string(text)};
    // Listeners run from a copy, so one may add or remove listeners without breaking the walk; one
    // removed midway still gets this message.
    std::vector<Listener> copy;
    for (auto& [id, l] : s.listeners) copy.push_back(l);
    for (auto& l : copy) l(msg);
    s.dispatching = false;
}

void Log::Debug(std::string_view tag, std::string_view text) { Write(LogLevel::Debug, tag, text); }
void Log::Info(std::string_view tag, std::string_view text) { Write(LogLevel::Info, tag, text); }
void Log::Warning(std::string_view tag, std::string_view text) { Write(LogLevel::Warning, tag, text); }
void Log::Error(std::string_view tag, std::string_view text) { Write(LogLevel::Error, tag, text); }
void Log::Exception(std::string_view tag, std::string_view text) { Write(LogLevel::Exception, tag, text); }

int Log::AddListener(Listener listener) {
    // Ids start at 1 and are not reused; the map sorts by id, so listeners run in the order they
    // were added.
    int id = State().nextId++;
    State().listeners[id] = std::move(listener);
    return id;
}
void Log::RemoveListener(int id) { State().listeners.erase(id); }
void Log::SetPrintLevel(LogLevel level) { State().printLevel = level; }
int Log::Count(LogLevel level) { return State().counts[static_cast<int>(level)]; }

}  // namespace engine
