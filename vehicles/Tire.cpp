/*
 * Finds the vehicle above the wheel once, then turns the wheel while it moves.
 */
#include "vehicles/Tire.h"

#include "engine/core/GameObject.h"
#include "vehicles/VehicleMovement.h"

namespace vehicles {

void Tire::Start() {
    engine::Transform* p = transform()->parent();
    // Two steps beyond the first parent, ending early at null.
    for (int i = 0; i < 2 && p; ++i) p = p->parent();
    vehicle = p ? p->gameObject()->GetComponent<VehicleMovement>() : nullptr;
}

void Tire::Update() {
    if (vehicle && vehicle->isMoving) transform()->Rotate({0.f, 0.f, kDegreesPerFrame}, engine::Space::Self);
}

}  // namespace vehicles
