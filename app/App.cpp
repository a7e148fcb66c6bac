/*
 * Runs one GameSession from the command line; wrong flags and help return before a session exists,
 * so neither touches the data folder.
 */
#include "app/App.h"

#include <cstdio>

#include "app/GameSession.h"
#include "app/Options.h"

namespace rushstop {

int RunApp(int argc, char** argv) {
    ParseResult parsed = ParseOptions(argc, argv);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "rushstop: %s\n\n%s", parsed.error.c_str(), Usage().c_str());
        return 2;
    }
    const Options& opt = parsed.options;
    if (opt.help) {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }
    GameSession session(opt, opt.dataDir.empty() ? DefaultDataDir() : opt.dataDir);
    std::string error;
    // After a failed start Finish is left to the destructor, which calls it only if the runtime
    // was already created.
    if (!session.Start(error)) {
        std::fprintf(stderr, "rushstop: %s\n", error.c_str());
        return session.failureCode();
    }
    while (session.Step()) {
    }
    return session.Finish();
}

}  // namespace rushstop
