/*
 * Builds level records from two inputs: state changes, which arrive through OnState while a frame
 * runs, and AfterFrame, which looks at the vehicles once the frame is over. Playing opens a
 * record, Describe and Poll fill it in, and Record closes it and queues it for Deliver. A loss
 * stays open until the next state shows whether it was revived, skipped or replayed. Both paths
 * share current_ and tracked_, so a level's end polls the vehicles one last time before Record
 * clears the list.
 */
#include "app/LevelObserver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "economy/MultiplierPopUpData.h"
#include "economy/StarChestManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/GameController.h"
#include "game/TData.h"
#include "vehicles/VehicleMovement.h"
#include "vehicles/VehicleSpawner.h"

namespace rushstop {

namespace {
// A vehicle that moved this far (world units) since its doors shut has driven off.
constexpr float kMoved = 0.01f;
}  // namespace

LevelObserver::LevelObserver(std::function<double()> money, std::function<long()> frame)
    : money_(std::move(money)), frame_(std::move(frame)) {
    // The callback captures this, so the id is kept for the destructor to remove it; otherwise a
    // later state change would call into a destroyed observer.
    handlerId_ = GameController::onStateChanged.Add([this](GameState s) { OnState(s); });
}

LevelObserver::~LevelObserver() { GameController::onStateChanged.Remove(handlerId_); }

void LevelObserver::AfterFrame() {
    if (inLevel_ && !described_) Describe();
    if (inLevel_) Poll(false, engine::Time::deltaTime());
    // The stall clock runs while the level is being played and nothing moves on.
    const long key = ProgressKey();
    // Poll has just refreshed the counts that the key is built from. An unchanged key adds time
    // only while playing, so in other states the clock holds its value instead of restarting.
    if (key != lastKey_) {
        lastKey_ = key;
        quiet_ = 0;
    } else if (inLevel_ && GameController::IsPlaying()) {
        quiet_ += engine::Time::deltaTime();
    }
    Deliver();
}

// Entries go out after the frame, when the controller has saved what the level changed.
void LevelObserver::Deliver() {
    std::vector<LevelRecord> out;
    // Swapping empties the member first, so a record added from inside a callback waits for the
    // next delivery and does not disturb this loop.
    out.swap(toDeliver_);
    auto* stars = economy::StarChestManager::Instance();
    for (LevelRecord& l : out) {
        // The level's stars are counted in by now: a full chest is ready to open.
        if (l.result == "won" && stars) l.chest = stars->CheckCurrentStarCount();
        if (onLevelEnded) onLevelEnded(l);
    }
}

// Folds progress into one number that is only compared for change. The weights differ so that
// moves do not cancel: one person fewer in PeopleCount and one more aboard gives -1009 + 31 =
// -978, not 0.
long LevelObserver::ProgressKey() const {
    long key = stateChanges_ * 1000003L + GameController::PeopleCount * 1009L;
    for (const Tracked& t : tracked_) key += t.count * 31L + (t.departed ? 7L : 0L) + (t.closed ? 3L : 0L);
    return key;
}

// Must run once per level start, because each call adds an attempt; described_ guards that.
void LevelObserver::Describe() {
    described_ = true;
    current_.level = GameController::Level;
    current_.type = ToString(GameController::currentLevelType);
    current_.vehicle = ToString(GameController::_vehicleType);
    int stops = 6;
    if (auto* gc = GameController::Instance()) {
        current_.vehicles = gc->lvlBarFillCount;
        stops = gc->BusStopCount();
    }
    // Groups count from 1. With 6 stops, level 12 gives 11 / 6 + 1 = 2 and level 13 gives 12 / 6 +
    // 1 = 3; a level below 1 gives group 0.
    current_.group = current_.level >= 1 ? (current_.level - 1) / stops + 1 : 0;
    current_.attempt = ++attempts_[current_.level];
    current_.passengers = GameController::PeopleCount;
}

void LevelObserver::Track(vehicles::VehicleMovement* v) {
    if (!v) return;
    // The same vehicle is offered on every poll while it stands, so one already listed keeps its
    // gathered figures.
    for (const Tracked& t : tracked_)
        if (t.v.get() == v) return;
    Tracked t;
    t.v = v;
    t.d.vehicle = v->levelIdx;
    t.d.capacity = v->capacity;
    t.d.alighting = v->type == BusType::Out;
    t.count = v->passengerCount;
    tracked_.push_back(t);
}

// Calls made at a level's end pass dt 0, so hold time is added only by the regular look after a
// frame.
void LevelObserver::Poll(bool ending, float dt) {
    if (auto* spawner = vehicles::VehicleSpawner::Instance()) {
        // A vehicle is the current one from its arrival until its doors close, then the old one.
        for (vehicles::VehicleMovement* v : {spawner->currentBus.get(), spawner->oldBus.get()})
            if (v && v->isStopped()) Track(v);
    }
    const bool held = engine::Input::GetMouseButton(0);
    for (Tracked& t : tracked_) {
        vehicles::VehicleMovement* v = t.v.get();
        if (v) {
            // Refreshed only while the vehicle exists; once it is gone, the last count seen serves
            // as the number that departed.
            t.count = v->passengerCount;
            t.d.capacity = v->capacity;
            const bool open = v->isStopped() && !v->isDoorsClosed;
            if (open && held && GameController::IsPlaying()) t.d.holdS += dt;
            // The count is taken at the first look after the touch is let go, and touching again
            // discards it. If 8 are aboard then and 10 when it takes off, atRelease is 8 and
            // atShut is 10.
            if (!v->touchReleased) t.releasePending = false;
            else if (!t.releasePending && !t.closed) {
                t.releasePending = true;
                t.countAtRelease = t.count;
            }
            if (v->isDoorsClosed && !t.closed) {
                t.closed = true;
                t.closeOrder = ++closings_;
                t.d.atRelease = t.releasePending ? t.countAtRelease : t.count;
            }
            if (v->tookOff && !t.shut) {
                t.shut = true;
                t.d.atShut = t.count;
                t.shutPos = v->transform()->position();
            }
        }
        // A vehicle that took off counts as departed once it has moved, been deactivated or been
        // destroyed. At a level's end it counts at once, since no later poll would see it move.
        if (t.shut && !t.departed &&
            (ending || !v || !v->gameObject()->activeInHierarchy() ||
             glm::distance(v->transform()->position(), t.shutPos) > kMoved)) {
            t.departed = true;
            t.d.atDeparture = t.count;
            ++departures_;
            carried_ += t.count;
        }
    }
    // Each rating word shown goes to the vehicle whose doors closed earliest without one yet.
    if (auto* stars = economy::StarChestManager::Instance()) {
        const auto& words = stars->Multipliers();
        if (words.size() < ratingsSeen_) ratingsSeen_ = 0;  // the list was started afresh
        // ratingsSeen_ moves on for every word, so none is handed out twice. If vehicles 2 and 3
        // have closed without a rating, the next word goes to 2.
        for (; ratingsSeen_ < words.size(); ++ratingsSeen_) {
            Tracked* next = nullptr;
            for (Tracked& t : tracked_)
                if (t.closed && !t.rated && (!next || t.closeOrder < next->closeOrder)) next = &t;
            if (!next) continue;
            next->rated = true;
            next->d.rating = std::string(economy::ToString(words[ratingsSeen_]));
        }
    }
}

// Why the level was lost, seen at the moment of the loss.
void LevelObserver::CheckLoss() {
    // Runs after Poll(true), which has filled in atDeparture for every vehicle that took off. The
    // causes are tried in order, so an overfilled vehicle is reported as a burst even when no
    // vehicles remain.
    current_.cause.clear();
    current_.left = current_.freeSeats = 0;
    current_.hasBurst = false;
    for (const Tracked& t : tracked_)
        if (t.v && t.count > t.d.capacity && !t.d.alighting) {
            current_.cause = "burst";
            current_.hasBurst = true;
            current_.burst = t.d;
            // -1 means that the touch had not been let go when the vehicle burst.
            current_.burst.atRelease = t.closed ? t.d.atRelease : t.releasePending ? t.countAtRelease : -1;
            return;
        }
    auto* spawner = vehicles::VehicleSpawner::Instance();
    if (spawner && spawner->busList.empty() && GameController::PeopleCount > 0) {
        current_.left = GameController::PeopleCount;
        const Tracked* last = nullptr;
        for (const Tracked& t : tracked_)
            if (t.shut && !t.d.alighting && (!last || t.closeOrder > last->closeOrder)) last = &t;
        // Free seats come from the last boarding vehicle to close. With capacity 20 and 17 aboard,
        // 3 were free: 5 people left gives "no_room", 2 left gives "left_behind".
        current_.freeSeats = last ? std::max(0, last->d.capacity - last->d.atDeparture) : 0;
        current_.cause = current_.left > current_.freeSeats ? "no_room" : "left_behind";
        return;
    }
    current_.cause = GameController::currentLevelType == LevelType::Crossroad ? "struck" : "other";
}

void LevelObserver::Record(const char* result) {
    // A level can end in the frame it began, before AfterFrame has described it.
    if (!described_) Describe();
    current_.result = result;
    current_.frames = frame_() - startFrame_;
    current_.money = money_ ? money_() : 0;
    current_.coins = current_.money - startMoney_;
    current_.departures.clear();
    std::vector<const Tracked*> left;
    // Only vehicles that took off are listed. tracked_ is in arrival order, hence the sort by
    // closing order; the pointers hold until tracked_ is cleared below.
    for (const Tracked& t : tracked_)
        if (t.shut) left.push_back(&t);
    std::sort(left.begin(), left.end(), [](const Tracked* a, const Tracked* b) { return a->closeOrder < b->closeOrder; });
    for (const Tracked* t : left) current_.departures.push_back(t->d);
    current_.stars = 0;
    if (current_.result == "won") {
        // As the star chest counts them: any BAD rating gives 1 star, a GOOD one 2, else 3.
        bool bad = false, good = false;
        for (const DepartureRecord& d : current_.departures) {
            bad = bad || d.rating == "BAD";
            good = good || d.rating == "GOOD";
        }
        // A win with no rating words at all gets 3 stars.
        current_.stars = bad ? 1 : good ? 2 : 3;
        current_.cause.clear();
    }
    if (current_.result == "skipped") current_.cause.clear();
    if (current_.cause != "burst") current_.hasBurst = false;
    inLevel_ = false;
    pendingLoss_ = false;
    tracked_.clear();
    ++ended_;
    toDeliver_.push_back(current_);
}

void LevelObserver::RecordStall() {
    if (!inLevel_) return;
    Poll(true, 0.f);
    // Set before Record, which clears the cause only for wins and skips.
    current_.cause = "stalled";
    Record("stalled");
    Deliver();
}

void LevelObserver::OnState(GameState s) {
    if (std::getenv("RS_TRACE_STATES"))
        std::fprintf(stderr, "state %d -> %d at frame %ld, Level %d, PeopleCount %d\n", static_cast<int>(previous_),
                     static_cast<int>(s), frame_(), GameController::Level, GameController::PeopleCount);
    ++stateChanges_;
    GameState prev = previous_;
    previous_ = s;
    // A repeated GameOver leaves the loss waiting. Going straight from GameOver to Playing is a
    // revive, and the record continues with its vehicles and starting money.
    if (pendingLoss_ && s != GameState::GameOver) {
        if (s == GameState::Playing && prev == GameState::GameOver) {
            pendingLoss_ = false;  // revived: the same level goes on
            current_.cause.clear();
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
            // Playing can come again within a level, and then the open record must not be reset.
            if (!inLevel_) {
                inLevel_ = true;
                described_ = false;
                current_ = LevelRecord{};
                startFrame_ = frame_();
                startMoney_ = money_ ? money_() : 0;
                tracked_.clear();
                // Rating words already shown belong to an earlier level.
                ratingsSeen_ = 0;
                if (auto* stars = economy::StarChestManager::Instance()) ratingsSeen_ = stars->Multipliers().size();
                closings_ = 0;
            }
            break;
        case GameState::Starting:
            inLevel_ = false;  // a reload before the level ended: it starts over when played
            break;
        case GameState::LevelCompleted:
            if (inLevel_) {
                // Must come before Record, which would otherwise list vehicles that have just
                // taken off without their departure count.
                Poll(true, 0.f);
                Record("won");
            }
            break;
        case GameState::GameOver:
            if (inLevel_) {
                Poll(true, 0.f);
                CheckLoss();
                // inLevel_ stays true, so a revive can resume the same record.
                pendingLoss_ = true;
            }
            break;
        default: break;
    }
}

int LevelObserver::passengersAboard() const {
    int n = 0;
    for (const Tracked& t : tracked_)
        if (!t.departed) n += t.count;
    return n;
}

std::pair<int, int> LevelObserver::openVehicle() const {
    for (const Tracked& t : tracked_) {
        const vehicles::VehicleMovement* v = t.v.get();
        // An empty open vehicle returns 0 and its capacity, which sets it apart from the -1 for
        // none.
        if (v && !t.departed && v->isStopped() && !v->isDoorsClosed) return {v->passengerCount, v->capacity};
    }
    return {-1, 0};
}

}  // namespace rushstop
