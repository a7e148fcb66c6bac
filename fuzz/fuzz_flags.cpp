// The command line: the input is split at NUL bytes into arguments. Parsing never crashes; it
// either gives an error text or options that keep their own rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args = {"rushstop"};
    std::string cur;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(cur);
            cur.clear();
        } else {
            cur += static_cast<char>(data[i]);
        }
    }
    if (!cur.empty() || size == 0) args.push_back(cur);
    std::vector<const char*> argv;
    for (auto& a : args) argv.push_back(a.c_str());
    rushstop::ParseResult r = rushstop::ParseOptions(static_cast<int>(argv.size()), argv.data());
    if (r.error.empty()) {
        const rushstop::Options& o = r.options;
        if (o.frames < -1 || (o.levels != -1 && o.levels < 1)) std::abort();
        if (o.levels > 0 && !o.autoplay) std::abort();
        if (!o.autoplayMode.empty() && o.autoplayMode != "random") std::abort();
    }
    return 0;
}
