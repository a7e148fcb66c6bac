#include "app/GameSession.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "app/Autoplay.h"
#include "app/InputFuzz.h"
#include "content/Content.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/render/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Workers.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/save/Prefs.h"
#include "economy/MoneyManager.h"
#include "economy/MultiplyCoinButton.h"
#include "game/DevTools.h"
#include "game/GameController.h"
#include "game/LevelTable.h"
#include "game/TData.h"
#include "game/Sfx.h"
#include "sdk/Sundrel.h"

namespace rushstop {

namespace {
// The window's last size (screen units), restored at the next start.
constexpr const char* kWindowWidthKey = "WINDOW_WIDTH";
constexpr const char* kWindowHeightKey = "WINDOW_HEIGHT";
// Stops (levels) in a group: the world builder's section count.
constexpr int kLevelsPerGroup = 6;
// Set by the signal handlers, read by Step (the handlers do nothing else).
volatile std::sig_atomic_t g_quitSignal = 0;
volatile std::sig_atomic_t g_fileTooBig = 0;

extern "C" void OnQuitSignal(int sig) { g_quitSignal = sig; }
extern "C" void OnFileTooBig(int) { g_fileTooBig = 1; }

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
}  // namespace

// A quit signal ends the run the way closing the window does (Step returns false, Finish runs the
// app-quit path); the handler resets itself, so a second signal kills a run stuck on its way out.
// SIGXFSZ (a file over `ulimit -f`) would kill the process silently: caught, the write fails
// with EFBIG instead, which the save and the report already handle, and the log says why.
void GameSession::InstallSignalHandlers() {
    g_quitSignal = 0;
    g_fileTooBig = 0;
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = OnQuitSignal;
    sa.sa_flags = SA_RESETHAND;
    for (size_t i = 0; i < std::size(kQuitSignals); ++i) sigaction(kQuitSignals[i], &sa, &oldQuit_[i]);
    sa.sa_handler = OnFileTooBig;
    sa.sa_flags = 0;
    sigaction(SIGXFSZ, &sa, &oldXfsz_);
    handlersInstalled_ = true;
}

void GameSession::RestoreSignalHandlers() {
    if (!handlersInstalled_) return;
    for (size_t i = 0; i < std::size(kQuitSignals); ++i) sigaction(kQuitSignals[i], &oldQuit_[i], nullptr);
    sigaction(SIGXFSZ, &oldXfsz_, nullptr);
    handlersInstalled_ = false;
}

int GameSession::QuitSignal() { return g_quitSignal; }

// One run per data folder: a second one would overwrite the first one's progress. The lock is
// an flock on "<data>/rushstop.lock", released by the system however the process ends; the file
// holds the owner's pid for the message.
bool GameSession::LockDataFolder(std::string& error) {
    const std::string path = dataDir_ + "/rushstop.lock";
    lockFd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd_ < 0) {
        error = "cannot create the lock file \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        char buf[32] = {};
        ssize_t n = ::pread(lockFd_, buf, sizeof buf - 1, 0);
        std::string owner = n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
        while (!owner.empty() && (owner.back() == '\n' || owner.back() == ' ')) owner.pop_back();
        error = "another Rush Stop" + (owner.empty() ? std::string() : " (pid " + owner + ")") +
                " is already running on the data folder \"" + dataDir_ +
                "\"; close it first, or pass --data-dir for a separate folder";
        ::close(lockFd_);
        lockFd_ = -1;
        failureCode_ = 2;
        return false;
    }
    std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(lockFd_, 0) == 0) {
        ssize_t w = ::pwrite(lockFd_, pid.data(), pid.size(), 0);
        (void)w;  // the pid is only for the message
    }
    return true;
}

void GameSession::UnlockDataFolder() {
    if (lockFd_ < 0) return;
    ::close(lockFd_);  // releases the flock
    lockFd_ = -1;
}

GameSession::GameSession(Options options, std::string dataDir)
    : opt_(std::move(options)), dataDir_(std::move(dataDir)) {}

GameSession::~GameSession() {
    if (rt_ && !finished_) Finish();
    engine::Audio::Close();
    autoplay_.reset();
    fuzz_.reset();
    observer_.reset();
    platform_.reset();
    rt_.reset();
    UnlockDataFolder();
    RestoreSignalHandlers();
}

bool GameSession::Start(std::string& error) {
    failureCode_ = 1;
    // The content and the scene name first: a wrong --scene or --assets-dir is a usage error,
    // reported before the data folder or a window is touched.
    if (!opt_.assetsDir.empty()) content::SetAssetsDir(opt_.assetsDir);
    if (!content::RegisterAllContent()) {
        error = "the game's data cannot be used: " + content::LoadError() + " (data folder " +
                content::AssetsDir() + "; --assets-dir DIR names another)";
        if (!opt_.assetsDir.empty()) failureCode_ = 2;
        return false;
    }
    std::string first = opt_.scene.empty() ? "Preload" : opt_.scene;
    if (!engine::SceneManager::IsRegistered(first)) {
        error = "no scene is registered under the name \"" + first + "\"";
        failureCode_ = 2;
        return false;
    }

    std::error_code ec;
    std::filesystem::create_directories(dataDir_, ec);
    if (ec) {
        error = "cannot create the data folder \"" + dataDir_ + "\": " + ec.message();
        return false;
    }
    {
        // Saved progress must be writable; find out now rather than lose it later.
        std::string probe = dataDir_ + "/.write-test";
        std::FILE* f = std::fopen(probe.c_str(), "w");
        if (!f) {
            error = "the data folder \"" + dataDir_ + "\" is not writable";
            return false;
        }
        std::fclose(f);
        std::filesystem::remove(probe, ec);
    }
    if (!LockDataFolder(error)) return false;
    InstallSignalHandlers();

    rt_ = std::make_unique<engine::Runtime>();
    engine::Random::InitState(opt_.seed);
    GameController::ResetStaticState();  // a second session in one process starts fresh
    engine::Prefs::Open(dataDir_ + "/save.db");

    // The coin boost runs on the wall clock. Headless, time is the fixed 1/60 s frames, so the
    // boost's clock follows game time from the moment it is first read: the same seed then pays
    // the same coins however fast the machine runs the frames.
    if (opt_.headless) {
        economy::MultiplyCoinButton::Clock = [] {
            static const auto anchor = std::chrono::system_clock::now();
            return anchor + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                std::chrono::duration<double>(engine::Time::unscaledTime()));
        };
    } else {
        economy::MultiplyCoinButton::Clock = [] { return std::chrono::system_clock::now(); };
    }

    // The physics step's threads: play is the same with any count, only the speed differs.
    if (opt_.threads) {
        engine::Workers::Shared().SetThreadCount(*opt_.threads);
    } else if (!std::getenv("RS_THREADS")) {
        engine::Workers::Shared().SetThreadCount(1);
    }

    engine::PlatformConfig pc;
    pc.headless = opt_.headless;
    pc.offscreenScreenshots = opt_.headless && !opt_.screenshotPath.empty();
    // The window opens at --size, else at the size it had when last closed.
    if (opt_.width > 0 && opt_.height > 0) {
        pc.width = opt_.width;
        pc.height = opt_.height;
    } else if (!opt_.headless) {
        int w = engine::Prefs::GetInt(kWindowWidthKey, 0), h = engine::Prefs::GetInt(kWindowHeightKey, 0);
        if (w >= 64 && h >= 64 && w <= 16384 && h <= 16384) {
            pc.width = w;
            pc.height = h;
        }
    }
    platform_ = engine::Platform::Create(pc);
    if (!platform_) {
        error = std::string("could not start the ") + (opt_.headless ? "headless driver" : "window") +
                " (see the log above)" + (opt_.headless ? "" : "; try --headless");
        return false;
    }

    // Sound: the speakers in a window, the capture device when asked, else none (headless runs
    // are silent, and then every sound cue is a no-op).
    std::unique_ptr<engine::AudioDevice> audio;
    if (!opt_.audioCapturePath.empty())
        audio = std::make_unique<engine::CaptureAudioDevice>(engine::CaptureAudioDevice::Config{opt_.audioCapturePath});
    else if (!opt_.headless && !opt_.mute)
        audio = std::make_unique<engine::SdlAudioDevice>();
    if (audio) {
        bool capture = !opt_.audioCapturePath.empty();
        std::string audioError;
        if (engine::Audio::Open(std::move(audio), audioError)) {
            sfx::RegisterSounds();
        } else if (capture) {
            error = audioError;
            return false;
        } else {
            engine::Log::Warning("audio", audioError + "; the game goes on without sound");
        }
    }

    SundrelConfig sc;
    sc.cohort = opt_.cohort;
    sc.rewardedAvailable = opt_.rewarded.value_or(!opt_.headless);
    sc.dataDir = dataDir_;
    sc.headless = opt_.headless;
    Sundrel::Configure(sc);

    auto bank = [] {
        if (auto* m = economy::MoneyManager::Instance()) return m->CurrentMoney();
        double saved = 0;
        economy::MoneyManager::ParseBank(engine::Prefs::GetString(economy::MoneyManager::PLAYER_PREFS_MONEY), saved);
        return saved;
    };
    observer_ = std::make_unique<LevelObserver>(bank, [this] { return frame_; });
    observer_->onLevelEnded = [this](const LevelRecord& l) {
        report_.AddLevel(l);
        if (opt_.stopOnWin && (l.result == "won" || l.result == "skipped")) won_ = true;
        if (fuzz_) fuzz_->LevelEnded(l);
        if (onLevelEnded) onLevelEnded(l);
    };

    if (opt_.startLevel > 0 && !StartAtLevel(error)) return false;
    KeepVehicleType();
    // The built-in player never opens the testers' tools by accident (its taps hit the corner).
    DevTools::enabled = !opt_.autoplay || opt_.devTools;
    engine::SceneManager::LoadSceneNow(first);
    if (opt_.autoplay && opt_.autoplayMode == "random") {
        fuzz_ = std::make_unique<InputFuzz>(opt_.seed);
    } else if (opt_.autoplay) {
        autoplay_ = std::make_unique<Autoplay>(opt_.autoplaySeed.value_or(opt_.seed), sc.rewardedAvailable);
        autoplay_->minFill = opt_.fillMin;
        autoplay_->maxFill = opt_.fillMax;
        autoplay_->reactionS = opt_.reactionS;
        autoplay_->reactionSdS = opt_.reactionSdS;
        autoplay_->share = opt_.fillShare;
    }
    return true;
}

bool GameSession::StartAtLevel(std::string& error) {
    if (engine::Prefs::HasKey(KeyName(Data::Level))) {
        error = "--start-level starts a fresh save, but \"" + dataDir_ +
                "\" already holds one; give an empty folder with --data-dir";
        failureCode_ = 2;
        return false;
    }
    auto table = engine::Resources::LoadAsset<LevelTable>(content::kLevelTableAsset);
    const int recipeCount = table ? static_cast<int>(table->levels.size()) : 0;
    const std::vector<VehicleType> order = table ? table->vehicleTypeOrder : std::vector<VehicleType>{};
    const int level = opt_.startLevel;
    const int group = (level - 1) / kLevelsPerGroup;  // 0-based
    // The vehicle type follows the authored order, then a draw at each group change that never
    // repeats the previous type, as the controller does when a group is won.
    int orderIdx = 0;
    int typeIdx = order.empty() ? 0 : static_cast<int>(order[0]);
    for (int g = 1; g <= group; ++g) {
        if (g < static_cast<int>(order.size())) {
            orderIdx = g;
            typeIdx = static_cast<int>(order[static_cast<size_t>(g)]);
            continue;
        }
        typeIdx = static_cast<int>(GameController::DrawVehicleType(typeIdx));
        orderIdx = static_cast<int>(order.size());
    }
    TData::Set(Data::Level, level);
    TData::Set(Data::VehicleTypeOrderIdx, orderIdx);
    TData::Set(Data::VehicleTypeIdx, typeIdx);
    // The group's recipe sequence as its first level draws it (authored groups need none).
    if (recipeCount > 0) {
        std::string lastLevels;
        bool drew = false;
        GameController::BuildRecipeSequence(group * kLevelsPerGroup + 1, kLevelsPerGroup, recipeCount, lastLevels, drew);
        if (drew) TData::Set(Data::LastLevel, lastLevels);
    }
    return true;
}

void GameSession::KeepVehicleType() {
    if (!opt_.vehicle) return;
    // An order position past the authored order makes the controller read the saved type.
    auto table = engine::Resources::LoadAsset<LevelTable>(content::kLevelTableAsset);
    const int past = table ? static_cast<int>(table->vehicleTypeOrder.size()) : 0;
    const int type = static_cast<int>(*opt_.vehicle);
    if (TData::Get<int>(Data::VehicleTypeIdx) != type) TData::Set(Data::VehicleTypeIdx, type);
    if (TData::Get<int>(Data::VehicleTypeOrderIdx) != past) TData::Set(Data::VehicleTypeOrderIdx, past);
}

bool GameSession::Step() {
    if (g_fileTooBig && !toldFileTooBig_) {
        toldFileTooBig_ = true;
        engine::Log::Error("app", "a file reached the size limit of this process (ulimit -f); saving may fail from "
                                  "now on, and the values are kept for this session");
    }
    if (g_quitSignal) {
        #ifdef __EMSCRIPTEN__
        const char* name = g_quitSignal == SIGTERM ? "TERM" : g_quitSignal == SIGINT ? "INT" : nullptr;  // no glibc
#else
        const char* name = sigabbrev_np(g_quitSignal);
#endif
        engine::Log::Info("app", fmt::format("SIG{} received: quitting", name ? name : "?"));
        return false;  // the app-quit path, as when the window is closed
    }
    if (rt_->QuitRequested()) return false;
    if (opt_.frames >= 0 && frame_ >= opt_.frames) return false;
    if (opt_.levels > 0 && observer_->levelsEnded() >= opt_.levels) return false;
    if (won_) return false;  // --stop-on-win
    if (!platform_->PumpEvents()) return false;  // the window was closed: the app-quit path
    if (stalled_) return false;
    // A group change saved a new vehicle type in the last frame; the next group loads from it.
    KeepVehicleType();
    if (autoplay_) autoplay_->BeforeFrame();
    if (fuzz_) fuzz_->BeforeFrame();
    // Play runs at the full pace; anything else (home, menus, end screens) at the idle pace.
    // A window in the background (focus elsewhere, so never in play) draws at most 10 a second.
    const int idle = engine::Input::hasFocus() ? opt_.idleFps : std::min(opt_.idleFps, 10);
    platform_->SetIdlePace(GameController::IsPlaying() ? 0 : idle);
    float dt = platform_->FrameSeconds();
    auto t0 = std::chrono::steady_clock::now();
    rt_->Frame(dt);
    platform_->Present();
    observer_->AfterFrame();
    if (GameController::IsPlaying())
        if (engine::Renderer* r = engine::Renderer::Current()) report_.AddPlayDrawCalls(r->stats().drawCalls);
    report_.AddFrame(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    ++frame_;
    if (fuzz_) fuzz_->AfterFrame(frame_);
    if (autoplay_ && observer_->quietSeconds() >= kStallSeconds) {
        engine::Log::Error("app", "level " + std::to_string(GameController::Level) + " stalled: no boarding, no departure " +
                                      "and no state change for " + std::to_string(static_cast<int>(kStallSeconds)) +
                                      " s of play");
        stalled_ = true;
        observer_->RecordStall();
        return false;
    }
    return true;
}

int GameSession::Finish() {
    if (finished_) return 0;
    finished_ = true;
    int code = 0;
    if (!opt_.screenshotPath.empty() && !platform_->SaveScreenshot(opt_.screenshotPath)) {
        std::fprintf(stderr, "rushstop: the screenshot \"%s\" could not be saved\n", opt_.screenshotPath.c_str());
        code = 1;
    }
    if (platform_->windowWidth() > 0 && platform_->windowHeight() > 0) {
        engine::Prefs::SetInt(kWindowWidthKey, platform_->windowWidth());
        engine::Prefs::SetInt(kWindowHeightKey, platform_->windowHeight());
    }
    rt_->Quit();
    if (engine::CaptureAudioDevice* cap = engine::Audio::capture()) {
        char line[160];
        std::snprintf(line, sizeof line, "capture %.2f s, peak %.3f, rms %.4f", cap->frames() / double(cap->sampleRate()),
                      cap->peak(), cap->rms());
        engine::Log::Info("audio", line);
        std::map<std::string, int> counts;  // what played, by name (sorted for a stable line)
        for (const engine::VoiceStart& v : cap->starts()) ++counts[engine::Audio::NameOf(v.sound)];
        std::string played;
        for (const auto& [name, n] : counts) played += (played.empty() ? "" : ", ") + name + " " + std::to_string(n);
        engine::Log::Info("audio", "played: " + (played.empty() ? std::string("nothing") : played));
        cap->Close();  // finishes the WAV header
        if (!cap->fileOk()) {
            std::fprintf(stderr, "rushstop: the audio capture \"%s\" could not be written\n", opt_.audioCapturePath.c_str());
            code = 1;
        }
    }
    engine::Audio::Close();
    if (!opt_.reportPath.empty() && !report_.Write(opt_.reportPath, opt_.seed, opt_.headless)) code = 1;
    if (fuzz_) {
        std::fprintf(stderr, "rushstop: input fuzz: %ld frames, %ld pointer events, %d broken rule(s)\n", frame_,
                     fuzz_->events(), fuzz_->failures());
        if (fuzz_->failures() > 0) code = 1;
    }
    engine::Prefs::Close();  // the last connection: merges the WAL into save.db
    UnlockDataFolder();
    RestoreSignalHandlers();
    return stalled_ ? 3 : code;
}

}  // namespace rushstop
