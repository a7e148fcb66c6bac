#include "vehicles/Cabin.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "vehicles/Door.h"
#include "vehicles/VehicleMovement.h"
#include "vehicles/VehicleSpawner.h"

namespace vehicles {

void Cabin::Start() {
    // Cabins sit four levels below the vehicle root: root / "Cabins" / variant / "Triggers" / cabin.
    engine::Transform* p = transform();
    for (int i = 0; i < 4 && p; ++i) p = p->parent();
    bus = p ? p->gameObject()->GetComponent<VehicleMovement>() : nullptr;
    double area = 0.0;
    for (engine::Transform* c : transform()->children())
        area += double(c->localScale().x) * double(c->localScale().z);
    glm::vec3 footprint{0.45f, 0.f, 0.45f};
    if (bus && bus->spawner) footprint = bus->spawner->PassengerSize;
    double cell = double(footprint.x) * double(footprint.z);
    // Rounds down, unlike the vehicle's own capacity (rounded to nearest).
    capacity = cell > 0.0 ? static_cast<int>(std::floor(area / cell)) : 0;
}

void Cabin::OnTriggerStay(engine::Collider* other) { Count(other); }

void Cabin::Count(engine::Collider* other) {
    // Only passengers fill a compartment: the vehicle's own walls, floor and doors overlap its
    // floor boxes too and must not count.
    if (!other || !other->gameObject()->CompareTag("Human")) return;
    for (auto& c : peoples)
        if (c.get() == other) return;
    peoples.push_back(other);
    if (doorToClose && static_cast<int>(peoples.size()) >= capacity && bus && bus->openDoors.size() > 1)
        doorToClose->Open(false);
}

void Cabin::OnTriggerExit(engine::Collider* other) {
    std::erase_if(peoples, [other](const engine::Ref<engine::Collider>& c) { return !c || c.get() == other; });
}

}  // namespace vehicles
