#pragma once
// Door: a door leaf that slides (and optionally swings) between its closed pose and an authored
// open pose by a fixed step per frame. It carries the trigger volume passengers walk to, and the
// last door of a vehicle to finish shutting sends the vehicle on its way.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace vehicles {

class VehicleMovement;

class Door : public engine::Component {
    RS_COMPONENT(Door)
public:
    float speed = 0.1f;  // local units per frame
    engine::Ref<engine::Transform> triggerTf;  // tagged "Door"; its world position is the door's
    glm::vec3 openPos{0.f};
    bool isRotate = false;
    glm::vec3 openRot{0.f};  // local Euler angles, degrees
    bool OpenOnCrossroad = true;
    glm::vec3 closedPos{0.f}, closedRot{0.f};
    glm::vec3 targetPos{0.f}, targetRot{0.f};
    glm::vec3 currentPos{0.f}, currentRot{0.f};
    bool isOpen = false;
    bool move = false;
    engine::Ref<VehicleMovement> bus;

    void Start() override;
    void Update() override;
    void Open(bool open);
    glm::vec3 pos() const;
    // One frame of leaf movement (Update runs it while `move` is set).
    void Step();
};

}  // namespace vehicles
