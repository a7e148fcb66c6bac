#include "app/App.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/Options.h"
#include "app/RunReport.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/save/Prefs.h"

namespace rushstop {

int RunApp(int argc, char** argv) {
    ParseResult parsed = ParseOptions(argc, argv);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "rushstop: %s\n\n%s", parsed.error.c_str(), Usage());
        return 2;
    }
    const Options& opt = parsed.options;
    if (opt.help) {
        std::fputs(Usage(), stdout);
        return 0;
    }

    std::string dataDir = opt.dataDir.empty() ? DefaultDataDir() : opt.dataDir;
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        std::fprintf(stderr, "rushstop: cannot create the data folder \"%s\": %s\n", dataDir.c_str(),
                     ec.message().c_str());
        return 1;
    }
    {
        // Saved progress must be writable; find out now rather than lose it later.
        std::string probe = dataDir + "/.write-test";
        std::FILE* f = std::fopen(probe.c_str(), "w");
        if (!f) {
            std::fprintf(stderr, "rushstop: the data folder \"%s\" is not writable\n", dataDir.c_str());
            return 1;
        }
        std::fclose(f);
        std::filesystem::remove(probe, ec);
    }

    engine::Runtime rt;
    engine::Random::InitState(opt.seed);
    engine::Prefs::Open(dataDir + "/save.db");

    if (!opt.scene.empty()) {
        if (!engine::SceneManager::IsRegistered(opt.scene)) {
            std::fprintf(stderr, "rushstop: no scene is registered under the name \"%s\"\n", opt.scene.c_str());
            return 2;
        }
        engine::SceneManager::LoadSceneNow(opt.scene);
    }

    RunReport report;
    const float dt = 1.f / 60.f;
    long frame = 0;
    while (!rt.QuitRequested()) {
        if (opt.frames >= 0 && frame >= opt.frames) break;
        auto t0 = std::chrono::steady_clock::now();
        rt.Frame(dt);
        report.AddFrame(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        ++frame;
    }
    rt.Quit();
    engine::Prefs::Close();
    if (!opt.reportPath.empty() && !report.Write(opt.reportPath, opt.seed, opt.headless)) return 1;
    return 0;
}

}  // namespace rushstop
