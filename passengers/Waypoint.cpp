/*
 * At Start, makes the object's collider, if present, a trigger volume.
 */
#include "passengers/Waypoint.h"

#include "engine/physics/Collider.h"

using namespace engine;

namespace passengers {

void Waypoint::Start() {
    if (Collider* c = GetComponent<Collider>()) c->SetIsTrigger(true);
}

}  // namespace passengers
