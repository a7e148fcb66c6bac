#pragma once
// PeopleSpawner: creates the passengers. Places the crowd waiting at the current stop, fills
// arriving vehicles on a grid over their floor, keeps the list of every passenger it created,
// re-dresses them when skins change, and removes them on request. Lives on the main scene's
// object named "PeopleSpawner"; waiting passengers are parented under it.
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "economy/InventoryManager.h"
#include "economy/SkinParameter.h"
#include "game/LevelServices.h"

namespace vehicles {
class VehicleMovement;
}

namespace passengers {

class People;

class PeopleSpawner : public engine::Component, public IPeopleSpawner, public economy::IPeopleSkins {
    RS_COMPONENT(PeopleSpawner)
public:
    // The scene's spawner, found by type on first use and cached (null when none exists).
    static PeopleSpawner* Instance();

    std::vector<engine::Ref<engine::GameObject>> personPfs;  // one template per section look
    float speed = 8.f;   // walking speed handed to every passenger, world units per second
    // The crush at the door. Once the vehicle being boarded is past `squeezeFrom` of its
    // capacity, the crowd walking in is slowed so that boarding runs no faster than
    // `squeezeRateFrom` capacities per second there, falling linearly to `squeezeRateFull` at
    // full: the last seats fill at a pace a player watching the swell can time the release to,
    // whatever the doors and the crowd (a three-door bus behind a bridge fills three times faster
    // than a one-door minibus). Off when everyone still waiting fits (nothing left to risk).
    // However the rate reads, the pace also stays under 1 - `paceDrop` x how far the fill is
    // into the squeeze (0 = no such cap).
    struct Squeeze {
        float rateFrom = 1.f, rateFull = 1.f, paceDrop = 0.f;
    };
    float squeezeFrom = 1.f;
    // How hard a level squeezes is a share between these two (0: gentle, 1: harsh; beyond 1 the
    // line goes on, up to `squeezeMost`; below 0 it goes on gentler, down to `squeezeLeast`). It is set from the risk the level should carry for a
    // quick player (one who lets go about a quarter second after the moment): `squeezeRiskFirst`
    // in the first group, rising to `squeezeRiskLast` after `squeezeRampGroups` more (0: no
    // ramp). Each vehicle to time is a chance to let go late, so that risk is split over them
    // (a six-bus level is not six times a one-bus level's risk), and each vehicle's share of it
    // gives the squeeze: a bus at share h is burst by such a player about `squeezeRiskGentle` x
    // e^(`squeezeRiskGrowth` x h) of the time (measured on the balance page), other vehicle types
    // their crush risk times that.
    Squeeze squeezeGentle, squeezeHarsh;
    float squeezeRiskFirst = 0.f, squeezeRiskLast = 0.f;
    int squeezeRampGroups = 0;
    float squeezeRiskGentle = 0.02f, squeezeRiskGrowth = 2.5f, squeezeMost = 1.f, squeezeLeast = 0.f;
    // The level about to be played: its group (1 = the first six levels) and vehicle count.
    // `riskScale` multiplies the level's risk (the recipe's own weight, 1 = its group's).
    void SetLevel(int group, int vehicles, float crushRisk = 1.f, float riskScale = 1.f) override;
    const Squeeze& LevelSqueeze() const { return squeeze_; }
    // The factor on every boarding walker's speed this frame (1 = unhindered).
    float BoardingPace() const { return pace_; }
    // Steers the factor from the boarding rate measured over the last frames.
    void Update() override;
    float spawnX = 0.f;  // centre of the current waiting area
    float spawnY = 0.6f; // height every passenger is placed at
    float spawnZ = 0.5f;
    int pfIdx = 0;
    // Centre of the current waiting area; alighting passengers walk to 5 units beyond it along +z.
    static glm::vec3 SpawnPosition;
    std::vector<engine::Ref<People>> peopleList;  // every passenger created and not yet removed

    // Places `count` waiting passengers from template `idx` at the current stop, all now.
    void SpawnWayfolk(int count, int idx) override;
    // The same crowd (the same positions, drawn now) placed `kStagedPerFrame` a frame by the
    // spawner's Update from this frame on, so that a level's start is not one long frame. The
    // rest is placed at once when anything could need them: the serving vehicle standing at the
    // stop (waiting passengers only move then), a skin change, another spawn. Removing the crowd
    // drops what is still staged.
    void StageWayfolk(int count, int idx) override;
    static constexpr int kStagedPerFrame = 32;
    // Places every staged passenger now.
    void FinishStaging();
    // Passengers drawn and not yet placed.
    int StagedCount() const { return static_cast<int>(staged_.size() - stagedNext_); }
    int PersonTemplateCount() const override { return static_cast<int>(personPfs.size()); }
    // One passenger at `position` (world), turned 180° about y, parented under the spawner.
    People* SpawnAt(const glm::vec3& position);
    // Places up to `count` passengers aboard `bus` on the floor grid.
    void AddWayfolkTo(vehicles::VehicleMovement* bus, int count);
    // Draws a skin from the player's owned skins for every passenger (one draw each) and gives
    // it to those aboard when `changePeopleInside`, to those waiting when `changePeopleOutside`.
    void ChangePeopleSkins(bool changePeopleInside, bool changePeopleOutside) override;
    // The same over a given list of owned skins.
    void ChangePeopleSkins(bool changePeopleInside, bool changePeopleOutside,
                           const std::vector<std::shared_ptr<economy::SkinParameter::Skin>>& skins);
    void UpdatePeopleSkins(const std::string& id) override;
    void RemoveCurrentWayfolk() override;
    void RemoveSpecificPassenger(People* p);

    // A floor area in the vehicle's own frame: centre (lx, lz) and size (sx, sz).
    struct FloorArea {
        float lx, lz, sx, sz;
    };
    // Grid points over the areas, spacing `d`, in fill order (rows from +x, each row from -z),
    // at most `count`, at height y.
    static std::vector<glm::vec3> FloorGrid(const std::vector<FloorArea>& areas, float d, int count, float y);

    // Every object tagged "BridgeTarget", scanned once per frame for all passengers.
    const std::vector<engine::GameObject*>& BridgeTargets();

    void Awake() override;
    void OnDestroy() override;

private:
    // One passenger's draws: its place, the skin it wears (the skin shop cohort), its template
    // and the model variant its Awake takes.
    struct Pick {
        glm::vec3 at{0.f};
        std::shared_ptr<economy::SkinParameter::Skin> skin;
        engine::Ref<engine::GameObject> tpl;
        int model = -1;
    };
    struct WaitingPlace {
        float centerZ = 0.f, spreadX = 0.f, spreadZ = 0.f;
    };
    // Sets the current stop's spawn position for template `idx`; false on a Crossroad level
    // (nobody waits).
    bool PrepareWayfolk(int idx, WaitingPlace& area);
    glm::vec3 DrawWaitingSpot(const WaitingPlace& area) const;
    bool Choose(const glm::vec3& position, Pick& out);
    People* Place(const Pick& pick);
    void PlaceStaged(size_t n);
    std::vector<Pick> staged_;  // drawn passengers; those from stagedNext_ on not placed yet
    size_t stagedNext_ = 0;
    std::vector<engine::GameObject*> bridgeTargets_;
    int bridgeTargetsFrame_ = -1;
    static engine::Ref<PeopleSpawner> instance_;

private:
    Squeeze squeeze_;  // this level's, from SetLevel (gentle until then)
    float pace_ = 1.f;
    engine::Ref<vehicles::VehicleMovement> paceBus_;
    // (game seconds, count aboard) over the last frames of the vehicle being boarded.
    std::vector<std::pair<float, int>> boarded_;
};

}  // namespace passengers
