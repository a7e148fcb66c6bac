#pragma once
// Balloon: sits on a vehicle roof until a boarding passenger touches it, then floats away.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Collider;
class Rigidbody;
}  // namespace engine

namespace vehicles {

class Balloon : public engine::Component {
    RS_COMPONENT(Balloon)
public:
    // Once released, each physics step pushes against gravity with 0.8 x gravity (a light body,
    // so it floats up and keeps rising).
    static constexpr float kLift = 0.8f;
    bool fly = false;
    engine::Ref<engine::Rigidbody> rb;
    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void FixedUpdate() override;
};

}  // namespace vehicles
