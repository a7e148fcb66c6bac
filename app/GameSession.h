#pragma once
// One run of the game: the runtime, the saved data, the platform, the publisher services, the
// content and (with --autoplay) the built-in player. The app and the scenario tests drive it
// frame by frame.
#include <csignal>
#include <functional>
#include <memory>
#include <string>

#include "app/LevelObserver.h"
#include "app/Options.h"
#include "app/RunReport.h"

namespace engine {
class Runtime;
class Platform;
}  // namespace engine

namespace rushstop {

class Autoplay;
class InputFuzz;


class GameSession {
public:
    GameSession(Options options, std::string dataDir);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Everything up to the first scene. False with `error` set when start-up failed; then
    // failureCode() is the exit code: 2 for what the caller asked wrongly (an unknown scene, an
    // unusable --assets-dir), 1 otherwise.
    bool Start(std::string& error);
    int failureCode() const { return failureCode_; }
    // One frame. False once the run should end (quit, window closed, --frames or --levels met).
    bool Step();
    // Screenshot, app quit, report. Returns the exit code: 0; 1 when an output failed; 3 when
    // the level stalled (see kStallSeconds).
    int Finish();

    // With --autoplay, this many seconds of play without a boarding, a departure or a state
    // change end the run: a game that cannot go on must not look like a long level.
    static constexpr double kStallSeconds = 60.0;
    bool stalled() const { return stalled_; }

    RunReport& report() { return report_; }
    LevelObserver* levels() { return observer_.get(); }
    Autoplay* autoplay() { return autoplay_.get(); }
    InputFuzz* inputFuzz() { return fuzz_.get(); }
    long frame() const { return frame_; }
    // The quit signal (SIGTERM, SIGINT, SIGHUP) that ended the run, 0 when none came.
    static int QuitSignal();
    // Called after each ended level is recorded (the soak test checks its invariants here).
    std::function<void(const LevelRecord&)> onLevelEnded;

private:
    Options opt_;
    std::string dataDir_;
    std::unique_ptr<engine::Runtime> rt_;
    std::unique_ptr<engine::Platform> platform_;
    std::unique_ptr<LevelObserver> observer_;
    std::unique_ptr<Autoplay> autoplay_;
    std::unique_ptr<InputFuzz> fuzz_;  // --autoplay random

    RunReport report_;
    long frame_ = 0;
    bool finished_ = false;
    int failureCode_ = 1;
    bool stalled_ = false;
    bool won_ = false;  // a level was passed (ends the run with --stop-on-win)

    // --start-level: writes a fresh save at that level, its group set up as if earlier groups
    // had been won. False with `error` set when the data folder already holds a save.
    bool StartAtLevel(std::string& error);
    // --vehicle: the saved group vehicle type, kept at the chosen one across group changes.
    void KeepVehicleType();

    bool LockDataFolder(std::string& error);
    void UnlockDataFolder();
    void InstallSignalHandlers();
    void RestoreSignalHandlers();
    int lockFd_ = -1;
    bool handlersInstalled_ = false;
    bool toldFileTooBig_ = false;
    struct sigaction oldQuit_[3] {};
    struct sigaction oldXfsz_ {};
};

}  // namespace rushstop
