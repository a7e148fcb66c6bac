#include "app/Options.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace rushstop {

const char* Usage() {
    return "usage: rushstop [flags]\n"
           "  --headless           no window; fixed 1/60 s frames\n"
           "  --frames N           quit after N frames\n"
           "  --seed N             seed of the shared random generator\n"
           "  --data-dir DIR       where save.db and analytics.jsonl live\n"
           "  --report FILE        write a JSON run summary on exit\n"
           "  --autoplay           the built-in player plays\n"
           "  --levels N           with --autoplay: quit after N levels have ended\n"
           "  --cohort NAME        the A/B cohort the publisher services report\n"
           "  --rewarded on|off    whether rewarded videos are available\n"
           "  --screenshot FILE    save a PNG of the last frame on exit\n"
           "  --scene NAME         open a registered sandbox scene instead of the game\n"
           "  --help               this text\n";
}

namespace {
template <class T>
bool ParseNumber(const std::string& s, T& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e;
}
}  // namespace

ParseResult ParseOptions(int argc, const char* const* argv) {
    ParseResult r;
    Options& o = r.options;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        std::string inlineValue;
        bool hasInline = false;
        if (auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = flag.substr(eq + 1);
            flag = flag.substr(0, eq);
            hasInline = true;
        }
        auto value = [&](std::string& out) -> bool {
            if (hasInline) {
                out = inlineValue;
                return true;
            }
            if (i + 1 >= argc) {
                r.error = flag + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        auto noValue = [&]() -> bool {
            if (hasInline) r.error = flag + " takes no value";
            return !hasInline;
        };
        std::string v;
        if (flag == "--headless") {
            if (!noValue()) return r;
            o.headless = true;
        } else if (flag == "--autoplay") {
            if (!noValue()) return r;
            o.autoplay = true;
        } else if (flag == "--help" || flag == "-h") {
            o.help = true;
        } else if (flag == "--frames") {
            if (!value(v)) return r;
            if (!ParseNumber(v, o.frames) || o.frames < 0) {
                r.error = "--frames needs a whole number >= 0, got \"" + v + "\"";
                return r;
            }
        } else if (flag == "--seed") {
            if (!value(v)) return r;
            if (!ParseNumber(v, o.seed)) {
                r.error = "--seed needs a whole number >= 0, got \"" + v + "\"";
                return r;
            }
            o.seedGiven = true;
        } else if (flag == "--levels") {
            if (!value(v)) return r;
            if (!ParseNumber(v, o.levels) || o.levels < 1) {
                r.error = "--levels needs a whole number >= 1, got \"" + v + "\"";
                return r;
            }
        } else if (flag == "--data-dir") {
            if (!value(o.dataDir)) return r;
            if (o.dataDir.empty()) {
                r.error = "--data-dir needs a folder";
                return r;
            }
        } else if (flag == "--report") {
            if (!value(o.reportPath)) return r;
        } else if (flag == "--cohort") {
            if (!value(o.cohort)) return r;
        } else if (flag == "--screenshot") {
            if (!value(o.screenshotPath)) return r;
        } else if (flag == "--scene") {
            if (!value(o.scene)) return r;
        } else if (flag == "--rewarded") {
            if (!value(v)) return r;
            if (v == "on")
                o.rewarded = true;
            else if (v == "off")
                o.rewarded = false;
            else {
                r.error = "--rewarded takes on or off, got \"" + v + "\"";
                return r;
            }
        } else {
            r.error = "unknown flag \"" + std::string(argv[i]) + "\"";
            return r;
        }
    }
    if (o.levels > 0 && !o.autoplay) r.error = "--levels only makes sense with --autoplay";
    return r;
}

std::string DefaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/rushstop";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/rushstop";
    return "rushstop-data";
}

}  // namespace rushstop
