#include "vehicles/Door.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "vehicles/GameLink.h"
#include "vehicles/VehicleMovement.h"

namespace vehicles {

void Door::Start() {
    engine::Transform* t = transform();
    closedPos = t->localPosition();
    closedRot = t->localEulerAngles();
    currentPos = closedPos;
    currentRot = closedRot;
    // Doors sit three levels below the vehicle root: root / "Model" / "Body" / door.
    engine::Transform* p = t->parent();
    for (int i = 0; i < 2 && p; ++i) p = p->parent();
    bus = p ? p->gameObject()->GetComponent<VehicleMovement>() : nullptr;
    if (!bus) return;
    if (link::CurrentLevelType() == LevelType::Crossroad && !OpenOnCrossroad) return;
    bus->openDoors.push_back(this);
}

glm::vec3 Door::pos() const { return triggerTf ? triggerTf->position() : transform()->position(); }

void Door::Open(bool open) {
    if (open) {
        targetPos = openPos;
        targetRot = openRot;
    } else {
        targetPos = closedPos;
        targetRot = closedRot;
        if (bus) std::erase_if(bus->openDoors, [this](const engine::Ref<Door>& d) { return d.get() == this; });
        if (triggerTf) triggerTf->gameObject()->SetActive(false);
    }
    // An open sliding leaf lies flat against the outside of the wall beside its opening: solid,
    // its end caught those walking along the side to the door, who pressed into it for good. It
    // is solid again from the moment it starts to close.
    if (!isRotate)
        if (auto* c = GetComponent<engine::BoxCollider>()) c->SetEnabled(!open);
    move = true;
    isOpen = open;
}

void Door::Update() {
    if (move) Step();
}

void Door::Step() {
    engine::Transform* t = transform();
    glm::vec3 p = t->localPosition();
    float d = glm::distance(p, targetPos);
    if (d > speed) {
        glm::vec3 np = p + (targetPos - p) / d * speed;
        t->SetLocalPosition(np);
        if (isRotate) {
            glm::vec3 ab = targetPos - currentPos;
            float len2 = glm::dot(ab, ab);
            float k = len2 > 0.f ? glm::dot(np - currentPos, ab) / len2 : 1.f;
            k = std::clamp(k, 0.f, 1.f);
            t->SetLocalEulerAngles(currentRot + (targetRot - currentRot) * k);
        }
        return;
    }
    t->SetLocalPosition(targetPos);
    currentPos = targetPos;
    if (isRotate) {
        t->SetLocalEulerAngles(targetRot);
        currentRot = targetRot;
    }
    move = false;
    if (!isOpen && bus && bus->openDoors.empty()) bus->GoToNext();
}

}  // namespace vehicles
