#pragma once
// TrainMovement: the head of a train. Carriages are ordinary vehicles coupled behind it (children
// from index 2 on); the head drives the whole train so that one carriage after another stands
// at the stop, by a fixed step per frame (the current vehicle's speed).
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace vehicles {

class VehicleMovement;

class TrainMovement : public engine::Component {
    RS_COMPONENT(TrainMovement)
public:
    bool once = true;
    bool move = true;
    bool destroy = false;
    bool isLevelTransitionTrain = false;
    bool cameraFollow = false;
    glm::vec3 targetPos{0.f};
    int childIdx = 2;               // child index of the carriage at (or heading for) the stop
    float longTrainScale = 10.8f;   // length of a Long carriage
    float shortTrainScale = 7.5f;   // length of a Short carriage

    void Start() override;
    void Update() override;
    void UpdateTrainSpawnPos();
    // Body length (child 0's local x scale) of the carriage at `idx`, 0 when absent.
    float CarriageLength(int idx) const;
    // Local x of the carriage at `idx` (its centre behind the head's nose), 0 when absent.
    float CarriageOffset(int idx) const;
    // After a revive: drive (either way) until `carriage` stands centred at the stop, then
    // open it. Taken up once the burst carriage has left the hierarchy (the end of its frame).
    void ServeCarriage(VehicleMovement* carriage);

private:
    // One step of leaving at the exit; true while carriages are still switching off.
    bool Retire();

    engine::Ref<VehicleMovement> serve_;
    // Arrived at the exit to leave: the carriages go out one a frame, from the tail, and the head
    // last. A full train switched off at once (300+ riders' bodies and colliders leaving the
    // physics world) took 4-6 ms of one frame.
    bool retiring_ = false;
};

}  // namespace vehicles
