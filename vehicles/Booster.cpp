/*
 * Filters trigger contacts down to "Human" bodies at a stopped vehicle of type In, then turns each
 * towards the target point and pushes it there.
 */
#include "vehicles/Booster.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "vehicles/VehicleMovement.h"

namespace vehicles {

void Booster::Boost(engine::Collider* other) {
    if (!other || !vehicleMovement || !boosterTargetPoint) return;
    engine::GameObject* go = other->gameObject();
    if (!go->CompareTag("Human")) return;
    if (!vehicleMovement->isStopped() || vehicleMovement->type != BusType::In) return;
    auto* rb = go->GetComponent<engine::Rigidbody>();
    if (!rb) return;
    // Old motion is dropped on each contact, so pushes from repeated stay calls do not add up.
    rb->SetVelocity(glm::vec3(0.f));
    glm::vec3 from = go->transform()->position();
    glm::vec3 to = boosterTargetPoint->transform()->position();
    // Levelled to the passenger's own height so the turn does not tilt it; the push below keeps
    // the height difference.
    glm::vec3 flat{to.x, from.y, to.z};
    if (glm::distance(flat, from) > 1e-5f) go->transform()->LookAt(flat);
    glm::vec3 d = to - from;
    float len = glm::length(d);
    glm::vec3 dir = len < 1e-5f ? glm::vec3(0.f) : d / len;
    rb->AddForce(dir * kPush);
}

}  // namespace vehicles
