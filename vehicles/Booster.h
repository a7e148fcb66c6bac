#pragma once
// Booster: a trigger volume at a vehicle's door that nudges arriving passengers inside while the
// vehicle stands at the stop and takes passengers in.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Collider;
class GameObject;
}  // namespace engine

namespace vehicles {

class VehicleMovement;

class Booster : public engine::Component {
    RS_COMPONENT(Booster)
public:
    static constexpr float kPush = 3.5e-5f;  // force along the unit direction to the target
    engine::Ref<engine::GameObject> boosterTargetPoint;
    engine::Ref<VehicleMovement> vehicleMovement;
    void OnTriggerEnter(engine::Collider* other) override { Boost(other); }
    void OnTriggerStay(engine::Collider* other) override { Boost(other); }
    void Boost(engine::Collider* other);
};

}  // namespace vehicles
