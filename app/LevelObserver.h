#pragma once
// Watches the game controller's state changes and writes one report entry per ended level:
// a win, a loss the player did not revive, or a skip.
#include <functional>
#include <vector>

#include "app/RunReport.h"
#include "game/GameState.h"

namespace rushstop {

class LevelObserver {
public:
    // `money` reads the bank after a level; `frame` the current frame number.
    LevelObserver(std::function<double()> money, std::function<long()> frame);
    ~LevelObserver();
    LevelObserver(const LevelObserver&) = delete;
    LevelObserver& operator=(const LevelObserver&) = delete;

    // Called for every entry after the frame it was recorded in.
    std::function<void(const LevelRecord&)> onLevelEnded;
    int levelsEnded() const { return ended_; }
    // Once per frame, after it: a level that began playing in that frame is described now,
    // when the controller has finished setting it up.
    void AfterFrame();

private:
    void OnState(GameState s);
    void Record(const char* result);
    void Describe();

    std::function<double()> money_;
    std::function<long()> frame_;
    int handlerId_ = 0;
    GameState previous_ = GameState::Starting;
    bool inLevel_ = false;     // a level has started playing and has not ended
    bool pendingLoss_ = false; // lost; waits for revive, replay or skip
    bool described_ = false;   // current_ holds the level's own numbers
    LevelRecord current_;
    std::vector<LevelRecord> toDeliver_;  // recorded this frame, handed out after it
    long startFrame_ = 0;
    int ended_ = 0;
};

}  // namespace rushstop
