#pragma once
// Command-line flags of the desktop build (development and automation only; the game itself has
// no options).
//
// Every flag is one row of the table in Options.cpp (name, value name, help line, how its value
// is read); the usage text is printed from that table. The parser checks, before anything runs:
// a flag that needs a value gets one (not empty, and not the next flag: `--report --headless` is
// an error, `--report=--headless` names that file on purpose), numbers are numbers in range, and
// files the run will write (--report, --screenshot, --audio-capture) go into a folder that exists.
// Any wrong flag is a message and exit code 2.
#include <cstdint>
#include <optional>
#include <string>

#include "game/GameState.h"

namespace rushstop {

struct Options {
    bool headless = false;
    long frames = -1;         // quit after this many frames; -1: run until quit
    uint64_t seed = 1;
    bool seedGiven = false;
    std::string dataDir;      // empty: the platform default
    std::string assetsDir;    // empty: found next to the executable (see content::AssetsDir)
    std::string reportPath;   // empty: no report
    bool autoplay = false;
    // With autoplay: "" is the built-in player; "random" presses, moves and releases at random,
    // on and off screen, with the game's invariants checked every frame (app/InputFuzz).
    std::string autoplayMode;
    int levels = -1;          // with autoplay: quit after this many levels have ended
    std::string cohort;       // empty: the default cohort
    std::optional<bool> rewarded;  // unset: on in a window, off headless
    std::string screenshotPath;
    std::string scene;        // a registered sandbox scene to open instead of the game
    int width = 0, height = 0;  // --size; 0: the saved window size, else 540 x 960
    int idleFps = 30;         // frames a second of a window showing no play (1 to 60)
    // Threads of the physics step, the stepping one included; 0: from the hardware (at most 2).
    // Unset: RS_THREADS when set, else one. Play is the same whatever the count.
    std::optional<int> threads;
    // Autoplay policy (the balance lab plays the same levels with different players).
    float fillMin = 0.8f, fillMax = 1.03f;  // target fill range per vehicle (share of capacity)
    float reactionS = 0.f;    // seconds between deciding to let go and letting go
    // The player's own generator (its reaction times): unset follows --seed. A second hand on the
    // same levels plays them with other timings while the game draws the same.
    std::optional<uint64_t> autoplaySeed;
    float reactionSdS = 0.f;  // spread of that time, one release to the next (seconds)
    bool fillShare = false;   // each vehicle takes at least its share of the waiting crowd
    int startLevel = 0;       // > 0: a fresh save starts at this level, earlier ones won
    std::optional<VehicleType> vehicle;  // every group's vehicle type (lab only)
    bool mute = false;        // no sound output at all
    std::string audioCapturePath;  // non-empty: mix in game time into this WAV instead of the speakers
    bool stopOnWin = false;   // with autoplay: quit once a level is won or skipped
    // The debug menu, level panel and exception display: on in play, off for the built-in
    // player unless asked.
    bool devTools = false;
    bool help = false;
};

struct ParseResult {
    Options options;
    std::string error;  // non-empty: the flags were wrong; print it and the usage, exit 2
};

ParseResult ParseOptions(int argc, const char* const* argv);
// The usage text, one line per flag of the table.
std::string Usage();
// $XDG_DATA_HOME/rushstop, else ~/.local/share/rushstop, else ./rushstop-data.
std::string DefaultDataDir();

}  // namespace rushstop
