#pragma once
// People: one passenger. A physical figure (rigid body + capsule collider) that waits at the
// stop, walks to the current vehicle while the player holds the touch and the vehicle stands at
// the stop (bridge target first on Bridge levels, then the nearest open door, then the nearest
// seat point), and boards on touching a seat trigger. On Crossroad levels it runs the other way:
// aboard an alighting vehicle it follows the waypoint chain out and walks to the stop.
//
// Walking writes the body's velocity (world units per second, `speed`); on release the body keeps
// its last velocity and drag and friction stop it. Per-frame work is a few comparisons unless the
// touch is held while the vehicle stands; shared look-ups (bridge targets) are cached per frame
// by the spawner.
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "economy/SkinParameter.h"

#include "engine/tasks/Tween.h"

namespace engine {
class Rigidbody;
class Animator;
}  // namespace engine

namespace vehicles {
class VehicleSpawner;
class VehicleMovement;
class Door;
}  // namespace vehicles

namespace passengers {

class PeopleSpawner;

class People : public engine::Component {
    RS_COMPONENT(People)
public:
    // Fields in the order the behaviour uses them.
    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<vehicles::VehicleSpawner> busSpawner;
    engine::Ref<PeopleSpawner> spawner;
    glm::vec3 targetPos{0.f};
    int modelIdx = 0;
    bool insideVehicle = false;
    engine::Ref<engine::Transform> modelTf;  // holder of the model variants (first child)
    bool hasSeatPos = false;                 // targetPos is a seat point
    float speed = 8.f;                       // world units per second
    bool isPreSpawn = false;                 // placed aboard by the spawner: not counted, not paid
    engine::Ref<vehicles::Door> currentDoor;
    glm::vec4 insideColorM{0.20f, 0.45f, 0.85f, 1.f};  // body colour, even model variants
    glm::vec4 insideColorF{0.90f, 0.30f, 0.45f, 1.f};  // body colour, odd model variants
    glm::vec4 headColorF{0.98f, 0.80f, 0.65f, 1.f};    // head colour, odd model variants
    glm::vec4 headColorM{0.93f, 0.72f, 0.55f, 1.f};    // head colour, even model variants
    bool IsBridge = false;
    int peopleLayer = 0;     // layer "PeopleMask": not aboard
    int passengerLayer = 0;  // layer "Passenger": aboard
    engine::Ref<vehicles::VehicleMovement> currentBus;
    bool goToBusStop = false;
    bool canExit = false;
    double moneyValue = 0;
    int wayPointIdx = -1;
    bool hasToClickAgain = false;
    engine::Sequence moveSequence;  // the idle hop
    bool isMoving = false;
    std::shared_ptr<economy::SkinParameter::Skin> skin;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::GameObject> MultiplierParticles;
    bool m_CanMove = true;
    // The vehicle whose closing doors this passenger was already in when they started to shut:
    // the only one it may still board once they are closing.
    engine::Ref<vehicles::VehicleMovement> boardsClosing;

    // The skin's id, or "" without a skin.
    std::string skinId() const;

    void SetIn(vehicles::VehicleMovement* bus);
    void SetOut();
    void ResetBools();
    // The doors of `closing` have started to shut: forget the targets (ResetBools); a passenger
    // in one of its doorways may still step in, everyone else stops where they are.
    void DoorsClosing(vehicles::VehicleMovement* closing, bool inDoorway);
    void ChangeModel(int idx);
    // The next passenger to wake takes model variant `idx` instead of drawing one (-1: draw).
    // The spawner draws it with the passenger's place, so that a crowd placed over several
    // frames takes the same draws in the same order as one placed at once.
    static void SetNextModel(int idx) { nextModel_ = idx; }
    void ChangeColor();
    void SetSkin(std::shared_ptr<economy::SkinParameter::Skin> newSkin, bool updateModel);
    void UpdateSkinParams();
    void ChangeSkinModel(const economy::SkinParameter::Skin& newSkin);
    void StartUpgradeAnim();
    void RandomMove();

    void Awake() override;
    // Variants a passenger made from `tpl` draws its model from.
    static int ModelVariants(engine::GameObject* tpl);
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerStay(engine::Collider* other) override;

private:
    void MoveToPos();
    // A walker pressed against a doorway that the boarded ones have filled (or against an arch
    // of others jammed in it) makes no headway: after a while it heads for another open door.
    // At a vehicle's only door it aims for the doorway's middle instead (and back at its seat
    // the next time), so the arch's feet slide off the door's edges.
    void TryAnotherDoorIfStuck(vehicles::VehicleMovement* serving);
    // How long a walker has come no nearer its target (by more than a step of headway).
    struct NoHeadway {
        float closest = -1.f;  // nearest it has come, units (< 0: not measured yet)
        float s = 0.f;         // seconds at full pace since it last came nearer
        // One frame at distance `gap`, `dt` seconds at full pace: the seconds without headway.
        float Step(float gap, float dt, float headway);
        void Reset() { closest = -1.f, s = 0.f; }
    };
    NoHeadway doorWait_;  // towards the door it makes for
    bool switchedDoor_ = false;  // gave up on a door: only the new one's trigger gives it a seat
    bool throughDoorway_ = false;  // making for the middle of its only door's opening
    // A walker on its own that has made no headway towards its target for kStrandedS (at full
    // pace) is caught where no one else is (on a rail's line, beside a raised deck): it rejoins
    // the crowd. Packed walkers at a filling doorway are never alone, so they stay, unless
    // something solid stands in their way (a knot pressed against a wall or a vehicle's front).
    void RejoinIfStranded();
    bool WayBlocked() const;
    NoHeadway strandWait_;
    float GapToTarget() const;     // horizontal, units
    float PacedDeltaTime() const;  // this frame's seconds times the boarding pace
    // Puts a passenger that fell off the ground back at the waiting area.
    void RejoinCrowd(const char* why);
    // Horizontally further from the waiting area than anyone waiting or walking to a vehicle
    // at the stop can be.
    bool Strayed() const;
    void WalkTowards(const glm::vec3& target);
    // Just aboard a boarding vehicle at the stop: walks on to `roomSpot_` so that the doorway
    // stays clear for those still outside, for at most kMoveAlongS.
    void MoveAlong();
    bool movingAlong_ = false;
    glm::vec3 roomSpot_{0.f};
    float movingAlongS_ = 0.f;
    void KillMove();
    glm::vec3 AtOwnHeight(const glm::vec3& p) const;
    float hopBase_ = 0;  // height the idle hop returns to

private:
    static inline int nextModel_ = -1;
};

}  // namespace passengers
