#pragma once
// Cabin: one compartment of a vehicle floor. Counts the passengers standing in its trigger boxes
// and shuts its own door once full, but only while another door of the vehicle stays open.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Collider;
}

namespace vehicles {

class Door;
class VehicleMovement;

class Cabin : public engine::Component {
    RS_COMPONENT(Cabin)
public:
    engine::Ref<Door> doorToClose;
    std::vector<engine::Ref<engine::Collider>> peoples;
    int capacity = 0;
    engine::Ref<VehicleMovement> bus;

    void Start() override;
    void OnTriggerStay(engine::Collider* other) override;
    void OnTriggerEnter(engine::Collider* other) override { OnTriggerStay(other); }
    void OnTriggerExit(engine::Collider* other) override;
    // Counts a passenger (tag "Human") once; shuts the door when the compartment is full and
    // another door is open.
    void Count(engine::Collider* other);
};

}  // namespace vehicles
