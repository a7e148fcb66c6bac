#pragma once
// Command-line flags of the desktop build (development and automation only; the game itself has
// no options).
#include <optional>
#include <string>

namespace rushstop {

struct Options {
    bool headless = false;
    long frames = -1;         // quit after this many frames; -1: run until quit
    uint64_t seed = 1;
    bool seedGiven = false;
    std::string dataDir;      // empty: the platform default
    std::string reportPath;   // empty: no report
    bool autoplay = false;
    int levels = -1;          // with autoplay: quit after this many levels have ended
    std::string cohort;       // empty: the default cohort
    std::optional<bool> rewarded;  // unset: on in a window, off headless
    std::string screenshotPath;
    std::string scene;        // a registered sandbox scene to open instead of the game
    bool help = false;
};

struct ParseResult {
    Options options;
    std::string error;  // non-empty: the flags were wrong; print it and the usage, exit 2
};

ParseResult ParseOptions(int argc, const char* const* argv);
const char* Usage();
// $XDG_DATA_HOME/rushstop, else ~/.local/share/rushstop, else ./rushstop-data.
std::string DefaultDataDir();

}  // namespace rushstop
