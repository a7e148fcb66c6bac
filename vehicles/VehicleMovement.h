#pragma once
// VehicleMovement: the component on every bus, boat and train carriage.
//
// Driving: the vehicle moves in a straight line towards one target at a time by a fixed step per
// frame (`speed` world units, not scaled by frame time) and has arrived within 0.1 units. From
// the entry point it drives to the stop, opens its doors, lets the player load it by holding the
// touch, closes its doors on release, waits `busWaitTime` and drives to the exit point.
//
// Load: every boarding passenger is counted by AddPassenger. Past half of the capacity the body
// swells (BusBlow), from `colorChangeThreshold` its colour moves towards `expndColor`, and the
// passenger that takes the count above `capacity` blows the vehicle apart and loses the level.
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Material.h"
#include "game/LevelData.h"
#include "game/GameState.h"

namespace engine {
class Animator;
class BoxCollider;
class GameObject;
}  // namespace engine
namespace passengers {
class People;
}
namespace economy {
class MoneyPopUp;
}

namespace vehicles {

class BusBlow;
class Door;
class TrainMovement;
class VehicleSpawner;
class WheelingEffect;

class VehicleMovement : public engine::Component {
    RS_COMPONENT(VehicleMovement)
public:
    // Swell starts above this share of the capacity.
    static constexpr float BlowStartPct = 0.5f;

    // ---- driving, stops and touch ----
    engine::Ref<engine::Animator> anim;
    engine::Ref<VehicleSpawner> spawner;
    float speed = 0.05f;  // world units per frame
    engine::Ref<engine::Transform> doorTf, backdoorsTf, passengersTf, seatTf;
    engine::Ref<engine::Transform> frontWall;
    glm::vec3 targetPos{0.f};
    bool isDoorsClosed = false;
    // 0 before the first arrival, 1 at the stop, 2 after the doors closed, 3 after the final arrival.
    int stopIdx = 0;
    bool moveRight = false;        // drive-off at the end of a level (runs in any state)
    bool currBusStopMove = false;  // level-transition approach (set by the controller)
    bool canMove = false;
    bool isMoving = false;         // the wheels spin while set
    bool isLevelTransitionBus = false;
    std::vector<engine::Ref<Door>> openDoors;
    // Rails shown only while this vehicle stands at the stop with its doors open (null: none).
    engine::Ref<engine::Transform> stopRails;
    int levelIdx = 0;
    int cabinIdx = -1;
    bool tookOff = false;
    BusType type = BusType::In;
    TrainType trainType = TrainType::None;
    bool hasToClickAgain = false;
    float quickTapDelay = 0.3f;  // seconds a hold must last for its release to close the doors
    float tapStartTime = 0.f;
    bool tapTimeStarted = false;
    bool touchReleased = false;  // released while stopped: the next boarding closes the doors
    engine::Ref<engine::BoxCollider> m_FloorCollider;
    float ZSize = 0.f;
    ::VehicleData VehicleData;
    std::vector<engine::Ref<passengers::People>> m_Passengers;
    engine::Ref<TrainMovement> tM;
    engine::Ref<WheelingEffect> m_WheelingEffect;
    std::vector<engine::Ref<engine::Transform>> crossroadCabins;
    bool brakeAnimPlayed = false;

    // ---- load, overfill and explosion ----
    float initPeoplePct = 0.f;
    float colorChangeThreshold = 1.f;
    glm::vec4 expndColor{1.f, 0.f, 0.f, 1.f};
    glm::vec4 initColor{1.f, 0.92156863f, 0.015686275f, 1.f};
    int capacity = 0;
    int passengerCount = 0;
    int blowStartCount = 0;
    engine::Ref<BusBlow> blow;
    std::vector<engine::MaterialPtr> colorMaterials;
    float expForce = 1200.f;
    float expRadius = 5.f;
    float expUp = 3.f;
    engine::Ref<engine::GameObject> popUpPf;  // handed over by the spawner; not read here
    engine::Ref<economy::MoneyPopUp> moneyPopUpPf;
    engine::Ref<economy::MoneyPopUp> moneyPopUp;
    double moneyValue = 0.0;

    // ---- lifecycle ----
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // ---- driving and touch ----
    void Init();
    void SetTargetPos(const glm::vec3& pos);
    void OpenDoor();
    void CloseDoors();
    void GoToNext();
    bool isStopped() const { return stopIdx == 1 && !canMove; }
    int currentStopIdx() const { return stopIdx; }
    // The open door nearest `pos`, passing over `except` (null: none open, or only `except`).
    Door* GetClosestDoor(const glm::vec3& pos, const Door* except = nullptr) const;
    glm::vec3 GetCloseSeatPos(const glm::vec3& pos) const;
    // Where a passenger who has just come aboard through seat volume `cell` at `from` (world)
    // goes to stand: the spot of that volume (within its compartment, where the vehicle has
    // them) with the fewest aboard around it, the one farthest from the doors among equals. The
    // boarded move down the vehicle instead of filling the doorway in front of those still
    // outside.
    glm::vec3 RoomAlong(const engine::Collider* cell, const glm::vec3& from) const;
    void ToggleTrigger(bool isOn);
    // While the doors start to shut: true when `pos` (world) stands in one of the doorways that
    // were open, across the opening, from the inside up to a passenger's width outside the wall.
    bool InDoorway(const glm::vec3& pos) const;
    void ToggleSeatTrigger(bool isOn);
    void ToggleBackdoor(bool isOn);
    void SetWallPos();
    void OnLevelCompleted();
    void RemoveCurrentPassengers();
    void UpdateBusSpawnPositions();
    // Train carriages: advance the head by one carriage (or send it away).
    void TrainNextBusStopMove();

    // ---- load ----
    void AddPassenger(passengers::People* passenger);
    void RemovePassenger(passengers::People* passenger);
    void UpdateBlowScl();
    void UpdateColor();
    void Explosion();
    void Explode();
    void SetColor(const glm::vec4& color, const glm::vec4& doorColor);
    void InitMoneyPopUp();
    void ShowPopUp();

    // The "Model" child's first child (the body), or null.
    engine::Transform* Body() const;

private:
    engine::Routine DepartureRoutine();
    void FreezeLoad();
    void StepTowards(const glm::vec3& target);
    int levelCompletedSub_ = 0;
    std::vector<engine::Ref<Door>> closingDoors_;
    // Waiting passengers standing on the floor once the doors have shut step out of the nearest door.
    void PutOutStowaways();  // the doors CloseDoors is shutting, while it runs
};

}  // namespace vehicles
