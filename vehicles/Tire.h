#pragma once
// Tire: spins a wheel by a fixed 10 degrees per frame while its vehicle drives.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace vehicles {

class VehicleMovement;

class Tire : public engine::Component {
    RS_COMPONENT(Tire)
public:
    static constexpr float kDegreesPerFrame = 10.f;
    engine::Ref<VehicleMovement> vehicle;  // three levels up: root / "Model" / "Body" / wheel
    void Start() override;
    void Update() override;
};

}  // namespace vehicles
