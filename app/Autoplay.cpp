#include "app/Autoplay.h"

#include <algorithm>

#include <cmath>
#include <limits>

#include "economy/IncrementalCanvasManager.h"
#include "economy/MultiplyCoinButton.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"
#include "game/GameController.h"
#include "engine/render/MeshRenderer.h"
#include "passengers/People.h"
#include "passengers/PeopleSpawner.h"
#include "vehicles/VehicleMovement.h"
#include "vehicles/VehicleSpawner.h"
#include "world/CarSpawner.h"

namespace rushstop {

namespace {
// A person takes a moment to react to a new screen (frames at 60 per second).
constexpr int kReactionFrames = 30;
// Frames of boarding history the player judges the flow by.
constexpr size_t kRateWindow = 10;
// Frames of holding without anyone boarding after which the player lets go (2.5 s): longer
// than the game takes to send a walker stranded on its own back to the crowd (2 s without
// headway), so a player who waits for it sees it walk in anew.
constexpr int kStallFrames = 150;
// Units: the nearest one waiting suddenly this much farther off has rejoined the crowd.
constexpr float kRejoinedFarther = 2.f;
// Units the waiting crowd must close in on the vehicle, all told, over that time to count as
// still coming.
constexpr float kStillComing = 0.5f;
// Crossroad: seconds of margin a player keeps before a car per point of fill it would not aim
// for (greed is the same trait on both kinds of level: 0.93 keeps 0.18 s, 0.85 keeps 0.3 s).
constexpr float kMarginPerFill = 1.5f;
// Units: how far a passenger must be past the crossing lane's far edge to be clear of a car.
constexpr float kClearBeyondLane = 0.6f;
// The game closes the doors only on a release after a hold of at least 0.3 s; a shorter one
// leaves them open until someone else boards. A player who lets go to send a vehicle off holds
// at least this long (frames: 0.35 s).
constexpr int kCountingHoldFrames = 21;
// After a release that left the doors open, how long the player waits for someone in the
// doorway to board and shut them before holding again to close them (frames: 0.5 s).
constexpr int kDoorsOpenPatienceFrames = 30;
}  // namespace

Autoplay::Autoplay(uint64_t seed, bool rewardedAvailable) : rewarded_(rewardedAvailable) {
    // splitmix64 spreads any seed (0 included) over the whole state.
    auto mix = [](uint64_t& x) {
        uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    uint64_t x = seed ^ 0xA5A5F00DCAFEull;
    s_[0] = mix(x);
    s_[1] = mix(x);
}

float Autoplay::Uniform() {
    uint64_t a = s_[0], b = s_[1];
    s_[0] = b;
    a ^= a << 23;
    s_[1] = a ^ b ^ (a >> 17) ^ (b >> 26);
    return static_cast<float>((s_[1] + b) >> 40) / static_cast<float>(1ull << 24);
}

// A normal draw around the mean, kept to what a person can do: never under 0.1 s (nor under two
// spreads quicker than the mean) and never over three spreads slower.
float Autoplay::ReactionTime() {
    if (reactionSdS <= 0.f) return reactionS;
    const float u1 = std::max(Uniform(), 1e-7f), u2 = Uniform();
    const float z = std::sqrt(-2.f * std::log(u1)) * std::cos(6.2831853f * u2);
    const float lo = std::max(0.1f, reactionS - 2.f * reactionSdS);
    return std::clamp(reactionS + reactionSdS * z, std::min(lo, reactionS), reactionS + 3.f * reactionSdS);
}

void Autoplay::Press(glm::vec2 at) {
    engine::Input::Queue({engine::PointerAction::Press, at});
    if (!held_) pressFrame_ = engine::Time::frameCount();
    held_ = true;
}

bool Autoplay::HeldLongEnoughToClose() const {
    return held_ && engine::Time::frameCount() - pressFrame_ >= kCountingHoldFrames;
}

void Autoplay::Release() {
    engine::Input::Queue({engine::PointerAction::Release, engine::Input::mousePosition()});
    held_ = false;
}

void Autoplay::Tap(glm::vec2 at) {
    Press(at);
    releaseNext_ = true;
    ++taps_;
    waitFrames_ = kReactionFrames;
}

// A spot of the play field with no UI over it (the crowd and the road are in the lower middle).
glm::vec2 Autoplay::FreeSpot() const {
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    const glm::vec2 candidates[] = {{w * 0.5f, h * 0.45f}, {w * 0.5f, h * 0.3f}, {w * 0.3f, h * 0.55f},
                                    {w * 0.7f, h * 0.55f}, {w * 0.5f, h * 0.65f}};
    for (glm::vec2 p : candidates)
        if (!engine::EventSystem::IsPointerOverUIObject(p)) return p;
    return candidates[0];
}

namespace {

// Where a component stands in a walk of every scene (the kept scene first, then the loaded ones
// in order; each hierarchy depth first): the order FindObjectsOfType lists them in.
std::vector<size_t> SceneOrder(const engine::Component* c) {
    std::vector<size_t> path;
    const engine::GameObject* go = c->gameObject();
    const auto& comps = go->components();
    for (size_t i = 0; i < comps.size(); ++i)
        if (comps[i].get() == c) path.push_back(i);
    for (const engine::Transform* t = go->transform(); t; t = t->parent())
        path.push_back(static_cast<size_t>(t->GetSiblingIndex()));
    engine::Runtime& rt = engine::Runtime::Get();
    size_t rank = 0;
    if (go->scene() != rt.keptScene())
        for (size_t i = 0; i < rt.scenes().size(); ++i)
            if (rt.scenes()[i].get() == go->scene()) rank = i + 1;
    path.push_back(rank);
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace

// Taps the first of `names` that is on screen, interactable and not covered by something else
// (of buttons of the same name, the first in scene order). Read from the live buttons: a walk of
// the scene for them each frame behind the end screens was most of the built-in player's time.
bool Autoplay::TapButton(const std::vector<std::string>& names) {
    std::vector<engine::Button*> buttons;
    for (const std::string& name : names) {
        buttons.clear();
        for (engine::Button* b : engine::Button::Live())
            if (!b->IsDestroyed() && !b->gameObject()->IsDestroyed() && b->gameObject()->name == name) buttons.push_back(b);
        if (buttons.size() > 1) {
            std::vector<std::pair<std::vector<size_t>, engine::Button*>> keyed;
            for (engine::Button* b : buttons) keyed.push_back({SceneOrder(b), b});
            std::sort(keyed.begin(), keyed.end());
            for (size_t i = 0; i < keyed.size(); ++i) buttons[i] = keyed[i].second;
        }
        for (engine::Button* b : buttons) {
            if (!b->isActiveAndEnabled() || !b->IsInteractable()) continue;
            auto* rt = b->GetComponent<engine::RectTransform>();
            if (!rt) continue;
            glm::vec2 c = rt->screenRect().center();
            auto hits = engine::EventSystem::RaycastAll(c);
            if (hits.empty()) continue;
            // The top hit must be the button or one of its children (its label, its icon).
            engine::GameObject* top = hits.front().gameObject;
            if (!top || !top->transform()->IsChildOf(b->transform())) continue;
            Tap(c);
            return true;
        }
    }
    return false;
}

// Crossroad: the passengers walk out of the vehicle while the finger is down and cross the over
// road to the stop; those through the doorway when it lifts walk on. So the player holds while
// the next car is further off than the walk from the doorway across the lane (plus its margin)
// and lets go, a reaction time late, when one comes nearer.
void Autoplay::Unload(vehicles::VehicleMovement* bus) {
    if (!(bus->handle() == bus_)) {
        bus_ = bus->handle();
        targetFill_ = minFill + (maxFill - minFill) * Uniform();
        letGoIn_ = -1.f;
    }
    if (letGoIn_ >= 0.f) {
        letGoIn_ -= engine::Time::deltaTime();
        if (letGoIn_ <= 0.f) {
            letGoIn_ = -1.f;
            if (held_) Release();
        }
        return;
    }
    auto* cars = engine::FindObjectOfType<CarSpawner>();
    engine::Transform* roof = bus->transform()->Find("Roof");
    engine::GameObject* road = engine::GameObject::Find("overRoad" + std::to_string(GameController::CurrentEnvChild));
    engine::MeshRenderer* lane = nullptr;
    if (road && road->transform()->childCount() > 0 && road->transform()->GetChild(0)->childCount() > 0)
        lane = road->transform()->GetChild(0)->GetChild(0)->gameObject()->GetComponent<engine::MeshRenderer>();
    float eta = std::numeric_limits<float>::infinity(), walk = 0.f;
    if (cars && roof && lane) {
        const glm::vec3 c = roof->position(), s = roof->lossyScale();
        const float margin = 1.5f;  // units either side of the vehicle the crowd may spread
        eta = cars->SecondsUntilCarIn(c.x - s.x * 0.5f - margin, c.x + s.x * 0.5f + margin);
        auto* people = passengers::PeopleSpawner::Instance();
        const float speed = people && people->speed > 0.f ? people->speed : 5.f;
        walk = (lane->bounds().max().z + kClearBeyondLane - (c.z + s.z * 0.5f)) / speed;
    }
    const float keep = std::max(0.f, kMarginPerFill * (1.05f - targetFill_));
    const bool clear = eta > walk + keep;
    HoldWhile(clear && GameController::PeopleCount > 0);
}

// Presses while `want` holds; once it stops, lets go (its reaction time late). At a boarding
// vehicle the release waits until the hold counts, so that it closes the doors.
void Autoplay::HoldWhile(bool want, bool boarding) {
    if (want) {
        if (!held_) {
            Press(FreeSpot());
            ++holds_;
        }
    } else if (held_) {
        if (reactionS > 0.f) letGoIn_ = ReactionTime();
        else if (!boarding || HeldLongEnoughToClose()) Release();
    }
}

float Autoplay::WaitingGap(const glm::vec3& at) const {
    float sum = 0.f;
    if (auto* people = passengers::PeopleSpawner::Instance())
        for (const auto& p : people->peopleList)
            if (p && !p->insideVehicle) sum += glm::distance(p->transform()->position(), at);
    return sum;
}

void Autoplay::PlayVehicle() {
    auto* spawner = vehicles::VehicleSpawner::Instance();
    vehicles::VehicleMovement* bus = spawner ? spawner->currentBus.get() : nullptr;
    if (bus && bus->type == BusType::Out && bus->isStopped() && !bus->isDoorsClosed && bus->passengerCount > 0) {
        if (auto* shop = economy::IncrementalCanvasManager::Instance(); shop && shop->IsIncrementalUiShown()) {
            if (held_) Release();
            else Tap(FreeSpot());
            return;
        }
        Unload(bus);
        return;
    }
    bool loading = bus && bus->type == BusType::In && bus->isStopped() && !bus->openDoors.empty() && bus->capacity > 0;
    if (!loading) {
        if (held_) Release();
        letGoIn_ = -1.f;
        return;
    }
    // The skin shop strip shows between levels; the first tap only puts it away.
    if (auto* shop = economy::IncrementalCanvasManager::Instance(); shop && shop->IsIncrementalUiShown()) {
        if (held_) Release();
        else Tap(FreeSpot());
        return;
    }
    if (!(bus->handle() == bus_)) {
        bus_ = bus->handle();
        targetFill_ = minFill + (maxFill - minFill) * Uniform();
        history_.clear();
        lastCount_ = -1;
        stallFrames_ = 0;
        letGoIn_ = -1.f;
        shareCount_ = 0;
        openFrames_ = 0;
        if (share) {
            // Free seats here and in every vehicle still to come (their pre-boarded passengers
            // are not known yet).
            int seats = bus->capacity - bus->passengerCount;
            for (const auto& v : spawner->busList)
                if (v && v.get() != bus && v->type == BusType::In) seats += v->capacity;
            const float perSeat = seats > 0 ? static_cast<float>(GameController::PeopleCount) / static_cast<float>(seats) : 1.f;
            shareCount_ = bus->passengerCount +
                          static_cast<int>(std::ceil(std::min(1.f, perSeat) * static_cast<float>(bus->capacity - bus->passengerCount) - 1e-4f));
        }
    }
    // A decided release goes out once the reaction time has passed and the hold counts; until
    // then the finger stays.
    if (letGoIn_ >= 0.f) {
        letGoIn_ = std::max(0.f, letGoIn_ - engine::Time::deltaTime());
        if (letGoIn_ <= 0.f && (!held_ || HeldLongEnoughToClose())) {
            letGoIn_ = -1.f;
            if (held_) Release();
        }
        return;
    }
    // Passengers keep running in for a moment after the finger lifts: judge by where the count
    // is heading, as a player watching the crowd does.
    history_.push_back(bus->passengerCount);
    if (history_.size() > kRateWindow) history_.erase(history_.begin());
    const float rate = history_.size() < 2 ? 0.f
                                           : static_cast<float>(history_.back() - history_.front()) /
                                                 static_cast<float>(history_.size() - 1);
    const float expected = static_cast<float>(bus->passengerCount) + rate * leadFrames;
    const int target = std::max({1, static_cast<int>(targetFill_ * static_cast<float>(bus->capacity) + 0.5f),
                                 std::min(shareCount_, bus->capacity)});
    // When everyone still waiting fits, a player simply keeps holding until the stop is empty.
    const bool allFit = bus->passengerCount + GameController::PeopleCount <= bus->capacity;
    // Nobody has boarded for a while: the rest are not coming (stuck behind others, or gone).
    if (bus->passengerCount != lastCount_) {
        lastCount_ = bus->passengerCount;
        stallFrames_ = 0;
        stallGap_ = -1.f;
    } else if (held_) {
        ++stallFrames_;
    }
    // With nobody aboard yet the crowd may still be on its way: wait longer before giving up.
    bool stalled = stallFrames_ > (bus->passengerCount > 0 ? kStallFrames : 4 * kStallFrames);
    if (stalled) {
        // Someone still walking in (slowly, from far off) is not a stall; someone pressing
        // against a wall is.
        const float gap = WaitingGap(bus->transform()->position());
        // Farther off than before: someone stranded has gone back to the crowd and walks in anew.
        if (stallGap_ < 0.f || gap < stallGap_ - kStillComing || gap > stallGap_ + kRejoinedFarther) {
            stallGap_ = gap;
            stallFrames_ = 0;
            stalled = false;
        }
    }
    // The share is a floor on the count itself: a player who must carry it does not trust the
    // last few still running in to make it up.
    const bool wantMore = !stalled && (allFit || expected < static_cast<float>(target) ||
                                       bus->passengerCount < std::min(shareCount_, bus->capacity - 1));
    // The finger is up and the doors still stand open (a release that did not count: too short,
    // or taken by a window or the skin shop; or a vehicle that came in at its target): once
    // nobody has shut them for a moment, hold again just long enough for the release to count.
    openFrames_ = held_ ? 0 : openFrames_ + 1;
    if (!held_ && !wantMore && !bus->isDoorsClosed && GameController::PeopleCount > 0 &&
        openFrames_ > kDoorsOpenPatienceFrames) {
        Press(FreeSpot());
        ++holds_;
        return;
    }
    HoldWhile(wantMore && GameController::PeopleCount > 0, true);
}

void Autoplay::BeforeFrame() {
    if (releaseNext_) {
        releaseNext_ = false;
        Release();
        return;
    }
    if (waitFrames_ > 0) {
        --waitFrames_;
        return;
    }
    if (GameController::Level != lastLevelSeen_ || GameController::IsPlaying()) {
        if (GameController::Level != lastLevelSeen_) lastLevelSeen_ = GameController::Level;
        decidedRewarded_ = false;
    }
    switch (GameController::State()) {
        case GameState::Starting:
            // A window over the home screen (the seasonal panel, the settings) is put away first.
            if (!TapButton({"GotItButton", "CloseSettingsButton", "PlayButton"})) Tap(FreeSpot());
            break;
        case GameState::Playing:
            // A window over the play (the star chest) is answered first, as a person would.
            if (AnswerScreen()) break;
            if (MaybeTakeBoost()) break;
            PlayVehicle();
            break;
        case GameState::Paused: TapButton({"ResumeButton"}); break;
        case GameState::LevelCompleted:
        case GameState::GameOver:
            if (held_) Release();
            AnswerScreen();
            break;
        default: break;
    }
}

// Taps through whatever end screen or window is up: sometimes its rewarded offer, else the way
// on. True when something was tapped.
bool Autoplay::AnswerScreen() {
    if (++screenCheck_ % 6 != 0 && GameController::IsPlaying()) return false;  // a glance now and then
    if (!decidedRewarded_) {
        decidedRewarded_ = true;
        takeRewarded_ = rewarded_ && Uniform() < rewardedChance;
    }
    if (takeRewarded_ && TapButton({"ClaimButton", "ReviveButton", "SkipButton", "OpenButton"})) {
        takeRewarded_ = false;  // one offer per screen
        return true;
    }
    return TapButton({"NoThanksButton", "ContinueButton", "CloseButton", "GotItButton", "CloseSettingsButton"});
}

// Once a level, with videos on: the coin boost about a third of the time, when it is idle.
bool Autoplay::MaybeTakeBoost() {
    if (!rewarded_ || boostDecidedLevel_ == GameController::Level) return false;
    auto* boost = engine::FindObjectOfType<economy::MultiplyCoinButton>();
    if (!boost || boost->m_ShouldUpdateTimer) return false;
    boostDecidedLevel_ = GameController::Level;
    if (Uniform() >= boostChance) return false;
    return TapButton({"MultiplyCoinButton"});
}

}  // namespace rushstop
