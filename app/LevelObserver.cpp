#include "app/LevelObserver.h"

#include <cstdio>
#include <cstdlib>

#include "game/GameController.h"
#include "game/TData.h"

namespace rushstop {

LevelObserver::LevelObserver(std::function<double()> money, std::function<long()> frame)
    : money_(std::move(money)), frame_(std::move(frame)) {
    handlerId_ = GameController::onStateChanged.Add([this](GameState s) { OnState(s); });
}

LevelObserver::~LevelObserver() { GameController::onStateChanged.Remove(handlerId_); }

void LevelObserver::AfterFrame() {
    if (inLevel_ && !described_) Describe();
    // Entries go out after the frame, when the controller has saved what the level changed.
    std::vector<LevelRecord> out;
    out.swap(toDeliver_);
    for (const LevelRecord& l : out)
        if (onLevelEnded) onLevelEnded(l);
}

void LevelObserver::Describe() {
    described_ = true;
    current_.level = GameController::Level;
    current_.type = ToString(GameController::currentLevelType);
    current_.vehicle = ToString(GameController::_vehicleType);
    if (auto* gc = GameController::Instance()) current_.vehicles = gc->lvlBarFillCount;
    current_.passengers = GameController::PeopleCount;
}

void LevelObserver::Record(const char* result) {
    if (!described_) Describe();
    current_.result = result;
    current_.frames = frame_() - startFrame_;
    current_.money = money_ ? money_() : 0;
    inLevel_ = false;
    pendingLoss_ = false;
    ++ended_;
    toDeliver_.push_back(current_);
}

void LevelObserver::OnState(GameState s) {
    if (std::getenv("RS_TRACE_STATES"))
        std::fprintf(stderr, "state %d -> %d at frame %ld, Level %d, PeopleCount %d\n", static_cast<int>(previous_),
                     static_cast<int>(s), frame_(), GameController::Level, GameController::PeopleCount);
    GameState prev = previous_;
    previous_ = s;
    if (pendingLoss_ && s != GameState::GameOver) {
        if (s == GameState::Playing && prev == GameState::GameOver) {
            pendingLoss_ = false;  // revived: the same level goes on
            return;
        }
        // The lose screen moved on: a skip counts the level as passed (and saves the next level);
        // anything else replays it.
        bool skipped = s == GameState::LevelCompleted || TData::Get<int>(Data::Level) > current_.level;
        Record(skipped ? "skipped" : "lost");
        if (skipped) return;
    }
    switch (s) {
        case GameState::Playing:
            if (!inLevel_) {
                inLevel_ = true;
                described_ = false;
                current_ = LevelRecord{};
                startFrame_ = frame_();
            }
            break;
        case GameState::Starting:
            inLevel_ = false;  // a reload before the level ended: it starts over when played
            break;
        case GameState::LevelCompleted:
            if (inLevel_) Record("won");
            break;
        case GameState::GameOver:
            if (inLevel_) pendingLoss_ = true;
            break;
        default: break;
    }
}

}  // namespace rushstop
