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
#include "engine/platform/Platform.h"
#include "engine/save/Prefs.h"
#include "sdk/Sundrel.h"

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

    engine::PlatformConfig pc;
    pc.headless = opt.headless;
    pc.offscreenScreenshots = opt.headless && !opt.screenshotPath.empty();
    std::unique_ptr<engine::Platform> platform = engine::Platform::Create(pc);
    if (!platform) {
        std::fprintf(stderr, "rushstop: could not start the %s (see the log above)%s\n",
                     opt.headless ? "headless driver" : "window", opt.headless ? "" : "; try --headless");
        return 1;
    }

    SundrelConfig sc;
    sc.cohort = opt.cohort;
    sc.rewardedAvailable = opt.rewarded.value_or(!opt.headless);
    sc.dataDir = dataDir;
    sc.headless = opt.headless;
    Sundrel::Configure(sc);

    if (!opt.scene.empty()) {
        if (!engine::SceneManager::IsRegistered(opt.scene)) {
            std::fprintf(stderr, "rushstop: no scene is registered under the name \"%s\"\n", opt.scene.c_str());
            return 2;
        }
        engine::SceneManager::LoadSceneNow(opt.scene);
    }

    RunReport report;
    long frame = 0;
    while (!rt.QuitRequested()) {
        if (opt.frames >= 0 && frame >= opt.frames) break;
        if (!platform->PumpEvents()) break;  // the window was closed: the app-quit path
        float dt = platform->FrameSeconds();
        auto t0 = std::chrono::steady_clock::now();
        rt.Frame(dt);
        platform->Present();
        report.AddFrame(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        ++frame;
    }
    int code = 0;
    if (!opt.screenshotPath.empty() && !platform->SaveScreenshot(opt.screenshotPath)) {
        std::fprintf(stderr, "rushstop: the screenshot \"%s\" could not be saved\n", opt.screenshotPath.c_str());
        code = 1;
    }
    rt.Quit();
    if (!opt.reportPath.empty() && !report.Write(opt.reportPath, opt.seed, opt.headless)) code = 1;
    engine::Prefs::Close();
    return code;
}

}  // namespace rushstop
