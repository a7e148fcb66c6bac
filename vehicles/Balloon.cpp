/*
 * Sets a flag when a passenger that is not pre-spawn enters the trigger; from then on each physics
 * step applies the lift, provided Start found a Rigidbody. Nothing here clears the flag.
 */
#include "vehicles/Balloon.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "passengers/People.h"

namespace vehicles {

void Balloon::Start() { rb = GetComponent<engine::Rigidbody>(); }

void Balloon::OnTriggerEnter(engine::Collider* other) {
    if (!other) return;
    auto* people = other->gameObject()->GetComponent<passengers::People>();
    if (people && !people->isPreSpawn) fly = true;
}

void Balloon::FixedUpdate() {
    if (fly && rb) rb->AddForce(-kLift * engine::Physics::gravity());
}

}  // namespace vehicles
