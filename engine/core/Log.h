#pragma once
// Runtime log: error, warning, info and exception messages, each with a subsystem tag.
// Listeners (the on-screen exception display, tests) see every message after it is printed.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error, Exception };

struct LogMessage {
    LogLevel level;
    std::string tag;   // subsystem, e.g. "save", "world"
    std::string text;
};

class Log {
public:
    using Listener = std::function<void(const LogMessage&)>;

    static void Debug(std::string_view tag, std::string_view text);
    static void Info(std::string_view tag, std::string_view text);
    static void Warning(std::string_view tag, std::string_view text);
    static void Error(std::string_view tag, std::string_view text);
    static void Exception(std::string_view tag, std::string_view text);
    static void Write(LogLevel level, std::string_view tag, std::string_view text);

    // Returns an id for RemoveListener.
    static int AddListener(Listener listener);
    static void RemoveListener(int id);

    // Messages below this level are not printed (listeners still get them). Default: Info.
    static void SetPrintLevel(LogLevel level);
    // Counts of messages seen since start, for tests.
    static int Count(LogLevel level);
};

}  // namespace engine
