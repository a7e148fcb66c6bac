#pragma once
// Watches the game controller's state changes and writes one report entry per ended level:
// a win, a loss the player did not revive, a skip, or a stall. Between state changes it follows
// the level's vehicles frame by frame (what was aboard when the touch was let go, when the doors
// had shut and when the vehicle drove off, the rating word it got) and keeps the stall clock.
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "app/RunReport.h"
#include "engine/core/Object.h"
#include "game/GameState.h"

namespace vehicles {
class VehicleMovement;
}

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
    // when the controller has finished setting it up; the vehicles are followed.
    void AfterFrame();

    // Seconds of play (game time, state Playing) since the last boarding, departure or state
    // change. The session calls it a stall past a limit.
    double quietSeconds() const { return quiet_; }
    // Since the session began: vehicles that drove off, the passengers they took, and those
    // aboard vehicles still at the stop (the browser page's test hook reads these).
    int departures() const { return departures_; }
    int passengersCarried() const { return carried_; }
    int passengersAboard() const;
    // The vehicle standing at the stop with its doors open: {aboard, capacity}; {-1, 0} when none.
    std::pair<int, int> openVehicle() const;
    // Ends the level being played with a "stalled" entry and hands it out at once (call after
    // AfterFrame).
    void RecordStall();

private:
    struct Tracked {
        engine::Ref<vehicles::VehicleMovement> v;
        DepartureRecord d;
        int count = 0;                // aboard at the last look
        bool releasePending = false;  // the touch was let go while it stood open
        int countAtRelease = 0;
        bool closed = false, shut = false, departed = false, rated = false;
        int closeOrder = 0;
        glm::vec3 shutPos{0.f};
    };

    void OnState(GameState s);
    void Record(const char* result);
    void Describe();
    // Follows every vehicle of the level; `ending`: the level ends now, whatever has shut leaves.
    void Poll(bool ending, float dt);
    void Track(vehicles::VehicleMovement* v);
    void CheckLoss();
    void Deliver();
    long ProgressKey() const;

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
    double startMoney_ = 0;
    int ended_ = 0;
    std::vector<Tracked> tracked_;  // in the order they were first seen at the stop
    int closings_ = 0;
    size_t ratingsSeen_ = 0;        // rating words of this level already handed to vehicles
    std::map<int, int> attempts_;   // level -> attempts begun in this run
    double quiet_ = 0;
    int departures_ = 0, carried_ = 0;
    long lastKey_ = -1;
    long stateChanges_ = 0;
};

}  // namespace rushstop
