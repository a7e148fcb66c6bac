#pragma once
// BusBlow: the swell state of an over-filled vehicle. VehicleMovement writes `scl` as the vehicle
// fills past half of its capacity; each BoxBlow on a body face reads it and bends its mesh.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "vehicles/AnimationCurve.h"

namespace vehicles {

class BusBlow : public engine::Component {
    RS_COMPONENT(BusBlow)
public:
    // Bulge profile along the vehicle's local x, y and z, over the box [min, max] (0 at its
    // faces' edges, 1 in the middle with the default curves).
    AnimationCurve xAc = AnimationCurve::Bulge();
    AnimationCurve yAc = AnimationCurve::Bulge();
    AnimationCurve zAc = AnimationCurve::Bulge();
    glm::vec3 min{-1.f, -1.f, -1.f};  // vehicle-local corner of the box the curves span
    glm::vec3 max{1.f, 1.f, 1.f};
    float scl = 0.f;      // current swell, world units at the face centre
    float maxScl = 1.f;   // swell at exactly the capacity
    bool isActive = false;  // set when the swell starts; cleared by an explosion
};

// (x - a) / (b - a) clamped to [0, 1]; 0 when a = b.
float InverseLerp(float a, float b, float x);

}  // namespace vehicles
