/*
 * Turns the command line into an Options struct or one error text, and prints the usage from the
 * same flag table. ParseOptions walks the arguments from left to right: it splits off an inline
 * value, finds the table row, settles whether the next argument belongs to the flag, and lets the
 * row's apply function read and store the value. Rules that involve several flags, or the file
 * system, are checked after the loop, so the order of the flags does not matter to them.
 */
#include "app/Options.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

namespace rushstop {
namespace {

namespace fs = std::filesystem;

// One flag. `value` is the name of its value in the usage ("" for a switch); a flag with
// `optionalWords` takes a value only when the next argument is one of them (or given as
// --flag=word). `apply` reads the value into the options and returns an error text, or "".
struct Flag {
    const char* name;
    const char* value;
    const char* help;
    std::function<std::string(Options&, const std::string&)> apply;
    std::vector<std::string> optionalWords = {};
};

// Succeeds only when the whole string is one number that fits T. from_chars skips no spaces, and
// the p == e test turns down trailing text: "12x" stops at the x. By then `out` already holds 12,
// so a caller must not use it after false.
template <class T>
bool ParseNumber(const std::string& s, T& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e;
}

// A whole number in [lo, hi] into `out`.
template <class T>
auto Number(T Options::*field, T lo, T hi, const char* what) {
    // The lambda runs after this factory has returned, so it captures by value. `what` is a bare
    // pointer: pass a string literal or something that lives as long as the table.
    return [=](Options& o, const std::string& v) -> std::string {
        T n{};
        if (!ParseNumber(v, n) || n < lo || n > hi) return std::string("needs ") + what + ", got \"" + v + "\"";
        o.*field = n;
        return "";
    };
}

auto Text(std::string Options::*field) {
    return [=](Options& o, const std::string& v) -> std::string {
        o.*field = v;
        return "";
    };
}

// The value is ignored: ParseOptions lets none through for a switch.
auto Switch(bool Options::*field) {
    return [=](Options& o, const std::string&) -> std::string {
        o.*field = true;
        return "";
    };
}

// The flags, in the order the usage lists them. Add a flag here and nowhere else in this file.
const std::vector<Flag>& Flags() {
    // Built on the first call and never changed after, so the Flag pointers that FindFlag hands
    // out stay valid.
    static const std::vector<Flag> flags = {
        {"--headless", "", "no window; fixed 1/60 s frames", Switch(&Options::headless)},
        {"--frames", "N", "quit after N frames", Number<long>(&Options::frames, 0, 1L << 40, "a whole number >= 0")},
        {"--seed", "N", "seed of the shared random generator",
         [](Options& o, const std::string& v) -> std::string {
             // The seed is unsigned, so from_chars itself refuses "-1" and no range check is
             // needed.
             if (!ParseNumber(v, o.seed)) return "needs a whole number >= 0, got \"" + v + "\"";
             o.seedGiven = true;
             return "";
         }},
        {"--data-dir", "DIR", "where save.db and analytics.jsonl live", Text(&Options::dataDir)},
        {"--assets-dir", "DIR", "where the game's data files are (default: found next to the program)",
         Text(&Options::assetsDir)},
        {"--report", "FILE", "write a JSON run summary on exit", Text(&Options::reportPath)},
        {"--autoplay", "[random]", "the built-in player plays; \"random\": random presses, moves and releases",
         [](Options& o, const std::string& v) -> std::string {
             o.autoplay = true;
             o.autoplayMode = v;
             return "";
         },
         {"random"}},
        {"--levels", "N", "with --autoplay: quit after N levels have ended",
         Number<int>(&Options::levels, 1, 1 << 30, "a whole number >= 1")},
        {"--cohort", "NAME", "the A/B cohort the publisher services report", Text(&Options::cohort)},
        {"--rewarded", "on|off", "whether rewarded videos are available",
         [](Options& o, const std::string& v) -> std::string {
             if (v != "on" && v != "off") return "takes on or off, got \"" + v + "\"";
             o.rewarded = v == "on";
             return "";
         }},
        {"--screenshot", "FILE", "save a PNG of the last frame on exit", Text(&Options::screenshotPath)},
        {"--scene", "NAME", "open a registered sandbox scene instead of the game", Text(&Options::scene)},
        {"--size", "WxH", "window size in screen units (default: as last closed, else 540x960); headless: pixels",
         [](Options& o, const std::string& v) -> std::string {
             // The split is at the first small x: "540x960" gives 540 and 960, while "540x960x2"
             // leaves "960x2" for the height and fails. Nothing is stored until both numbers have
             // passed.
             auto x = v.find('x');
             int w = 0, h = 0;
             if (x == std::string::npos || !ParseNumber(v.substr(0, x), w) || !ParseNumber(v.substr(x + 1), h) || w < 64 ||
                 h < 64 || w > 16384 || h > 16384)
                 return "needs WIDTHxHEIGHT, each 64 to 16384, got \"" + v + "\"";
             o.width = w;
             o.height = h;
             return "";
         }},
        {"--idle-fps", "N",
         "redraw rate while nothing is played (home, menus, end screens; default 30): the window sleeps "
         "between frames and wakes at once for a click or key; play always runs at the full rate",
         Number<int>(&Options::idleFps, 1, 60, "a whole number 1 to 60")},
        {"--threads", "N",
         "threads of the physics step (default 1; 0 = from the hardware, at most 2); the same play "
         "with any count",
         [](Options& o, const std::string& v) -> std::string {
             // Read into a local first, because `threads` is an optional in which 0 differs from
             // unset.
             int n = 0;
             if (!ParseNumber(v, n) || n < 0 || n > 64)
                 return "needs a whole number 0 to 64, got \"" + v + "\"";
             o.threads = n;
             return "";
         }},
        {"--autoplay-fill", "LO:HI", "with --autoplay: target fill range per vehicle (default 0.8:1.03)",
         [](Options& o, const std::string& v) -> std::string {
             auto colon = v.find(':');
             float lo = 0, hi = 0;
             // The range tests are negated comparisons so that "nan", which from_chars accepts for
             // a float, fails them. Equal ends are allowed; "1.03:0.8" is not.
             if (colon == std::string::npos || !ParseNumber(v.substr(0, colon), lo) ||
                 !ParseNumber(v.substr(colon + 1), hi) || !(lo > 0.f) || !(lo <= hi) || !(hi <= 2.f))
                 return "needs LO:HI with 0 < LO <= HI <= 2, got \"" + v + "\"";
             o.fillMin = lo;
             o.fillMax = hi;
             return "";
         }},
        {"--autoplay-reaction", "S", "with --autoplay: let go S seconds after deciding (0 = perfect)",
         Number<float>(&Options::reactionS, 0.f, 10.f, "seconds from 0 to 10")},
        {"--autoplay-reaction-sd", "S",
         "with --autoplay-reaction: that time varies from release to release with this standard deviation (seconds)",
         Number<float>(&Options::reactionSdS, 0.f, 5.f, "seconds from 0 to 5")},
        {"--autoplay-seed", "N", "with --autoplay: seed of the built-in player's own timings (default: --seed)",
         [](Options& o, const std::string& v) -> std::string {
             uint64_t n = 0;
             if (!ParseNumber(v, n)) return "needs a whole number >= 0, got \"" + v + "\"";
             o.autoplaySeed = n;
             return "";
         }},
        {"--autoplay-share", "", "with --autoplay: each vehicle takes at least its share of the crowd",
         Switch(&Options::fillShare)},
        {"--start-level", "N", "a fresh save starts at level N, the earlier levels won",
         Number<int>(&Options::startLevel, 1, 100000, "a level number from 1 to 100000")},
        {"--stop-on-win", "", "with --autoplay: quit once a level is won or skipped", Switch(&Options::stopOnWin)},
        {"--vehicle", "TYPE", "every group's vehicle type: Bus, Boat or Train (lab only)",
         [](Options& o, const std::string& v) -> std::string {
             if (v == "Bus") o.vehicle = VehicleType::Bus;
             else if (v == "Boat") o.vehicle = VehicleType::Boat;
             else if (v == "Train") o.vehicle = VehicleType::Train;
             else return "takes Bus, Boat or Train, got \"" + v + "\"";
             return "";
         }},
        {"--mute", "", "no sound (headless runs are silent unless --audio-capture)", Switch(&Options::mute)},
        {"--audio-capture", "FILE", "mix the sound in game time into a WAV file (headless too)",
         Text(&Options::audioCapturePath)},
        {"--dev-tools", "", "testers' tools with --autoplay too (always in play: F1 or four taps top-left)",
         Switch(&Options::devTools)},
        {"--help", "", "this text", Switch(&Options::help)},
    };
    return flags;
}

const Flag* FindFlag(const std::string& name) {
    // The short form has no row of its own; the lookup recurses once, as "--help" is in the table.
    if (name == "-h") return FindFlag("--help");
    for (const Flag& f : Flags())
        if (name == f.name) return &f;
    return nullptr;
}

// A dash followed by a digit counts as a value, so `--frames -5` gets as far as the range check
// and its message. A lone "-" is a value too.
bool LooksLikeFlag(const std::string& s) { return s.size() > 1 && s[0] == '-' && !(s[1] >= '0' && s[1] <= '9'); }

// A file written at exit must have a folder to go into, and must not be a folder itself.
std::string CheckOutputFile(const char* flag, const std::string& path) {
    if (path.empty()) return "";
    // With an error code these calls do not throw; a path that cannot be examined counts as no
    // directory.
    std::error_code ec;
    if (fs::is_directory(path, ec)) return std::string(flag) + " \"" + path + "\" is a folder, not a file";
    fs::path parent = fs::path(path).parent_path();
    // A bare name such as "run.json" has no parent part and goes into the current directory.
    if (parent.empty()) return "";
    if (!fs::is_directory(parent, ec))
        return std::string(flag) + " \"" + path + "\": the folder \"" + parent.string() + "\" does not exist";
    return "";
}

}  // namespace

std::string Usage() {
    std::string u = "usage: rushstop [flags]\n";
    for (const Flag& f : Flags()) {
        std::string left = std::string("  ") + f.name + (*f.value ? std::string(" ") + f.value : "");
        // Pads the left part so that the help texts line up: "  --seed N" is 10 characters and
        // gets 13 spaces. A longer one gets a gap instead.
        if (left.size() < 23) left.resize(23, ' ');
        else left += "  ";
        // Long help wraps at 100 columns under its own column.
        std::string line = left;
        std::string word, help = f.help;
        size_t i = 0;
        while (i <= help.size()) {
            size_t j = help.find(' ', i);
            if (j == std::string::npos) j = help.size();
            word = help.substr(i, j - i);
            // A line of exactly 23 characters is still only the margin, so its first word goes on
            // without a break or a space, however long it is.
            if (line.size() > 23 && line.size() + word.size() > 100) {
                u += line + "\n";
                line = std::string(23, ' ');
            } else if (line.size() > 23) {
                line += ' ';
            }
            line += word;
            i = j + 1;
        }
        u += line + "\n";
    }
    return u;
}

ParseResult ParseOptions(int argc, const char* const* argv) {
    // On an error the options come back as far as they were filled, so the caller must look at
    // `error` first.
    ParseResult r;
    Options& o = r.options;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::string value;
        bool hasInline = false;
        // The split is at the first '=', so a value may hold more of them: `--report=a=b.json`
        // names the file "a=b.json". A single-dash argument is not split.
        if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasInline = true;
        }
        const Flag* f = FindFlag(name);
        if (!f) {
            r.error = "unknown flag \"" + std::string(argv[i]) + "\"";
            return r;
        }
        // This case comes first because such a flag also has a value name and would otherwise
        // demand a value. A next argument that is not one of the words is left for the following
        // round, as in `--autoplay --mute`.
        if (!f->optionalWords.empty()) {
            if (!hasInline && i + 1 < argc) {
                for (const std::string& w : f->optionalWords)
                    if (w == argv[i + 1]) value = argv[++i];
            } else if (hasInline) {
                // An inline word cannot be left for later, so an unknown one is an error, and so
                // is the empty one in `--autoplay=`.
                bool known = false;
                for (const std::string& w : f->optionalWords) known = known || w == value;
                if (!known) {
                    r.error = name + " takes no value or one of its words, got \"" + value + "\"";
                    return r;
                }
            }
        } else if (!*f->value) {
            // Without this, `--mute=off` would mute, as Switch ignores its value.
            if (hasInline) {
                r.error = name + " takes no value";
                return r;
            }
        } else if (!hasInline) {
            if (i + 1 >= argc) {
                r.error = name + " needs a value (" + f->value + ")";
                return r;
            }
            value = argv[++i];
            // Catches a forgotten value before it swallows the next flag. An inline value does not
            // come through here, so a file can still be named like a flag.
            if (LooksLikeFlag(value)) {
                r.error = name + " needs a value (" + f->value + "), got the flag \"" + value +
                          "\" (write " + name + "=" + value + " if that is meant)";
                return r;
            }
        }
        // Reached by `--report=` and by an empty quoted argument. Flags with optional words are
        // exempt, as empty is their bare form.
        if (*f->value && f->optionalWords.empty() && value.empty()) {
            r.error = name + " needs a value (" + f->value + "), got an empty one";
            return r;
        }
        // A flag given twice is applied twice, so the last value stands.
        if (std::string e = f->apply(o, value); !e.empty()) {
            r.error = name + " " + e;
            return r;
        }
    }
    // The loop returns on an error, so `error` is still empty here; the later checks test it first
    // to keep the earliest message.
    if (o.levels > 0 && !o.autoplay) r.error = "--levels only makes sense with --autoplay";
    // The fill range is compared with a fresh Options, so a new default in the struct needs no
    // change here. The optional seed counts once it is set, even to 0.
    if (r.error.empty() && !o.autoplay &&
        (o.fillShare || o.stopOnWin || o.autoplaySeed || o.reactionS > 0.f || o.reactionSdS > 0.f || o.fillMin != Options{}.fillMin || o.fillMax != Options{}.fillMax))
        r.error = "the --autoplay-... flags only make sense with --autoplay";
    if (r.error.empty() && o.reactionSdS > 0.f && !(o.reactionS > 0.f))
        r.error = "--autoplay-reaction-sd needs a reaction time: give --autoplay-reaction S above 0";
    if (r.error.empty()) r.error = CheckOutputFile("--report", o.reportPath);
    if (r.error.empty()) r.error = CheckOutputFile("--screenshot", o.screenshotPath);
    if (r.error.empty()) r.error = CheckOutputFile("--audio-capture", o.audioCapturePath);
    if (r.error.empty() && o.mute && !o.audioCapturePath.empty())
        r.error = "--mute and --audio-capture exclude each other";
    std::error_code ec;
    if (r.error.empty() && !o.assetsDir.empty() && !fs::is_directory(o.assetsDir, ec))
        r.error = "--assets-dir \"" + o.assetsDir + "\" is not a folder";
    return r;
}

// An unset variable and an empty one are treated alike, and the next choice is tried. The path is
// only put together here; nothing is created.
std::string DefaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/rushstop";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/rushstop";
    return "rushstop-data";
}

}  // namespace rushstop
