/*
 * Picks its destination once on waking, then moves in fixed steps until it arrives and is
 * destroyed. Without a road the target stays its own position, so it goes on its first playing
 * frame.
 */
#include "world/Car.h"

#include "engine/core/GameObject.h"
#include "game/GameController.h"

void Car::Awake() {
    targetPos = transform()->position();
    engine::Transform* road = nullptr;
    if (GameController* gc = GameController::Instance()) road = gc->roadTf;
    if (!road)
        if (engine::GameObject* go = engine::GameObject::Find("Road")) road = go->transform();
    if (road && road->childCount() > 0) targetPos.x = road->GetChild(0)->position().x;
}

void Car::Update() {
    if (!GameController::IsPlaying()) return;
    const glm::vec3 p = transform()->position();
    const glm::vec3 d = targetPos - p;
    const float len = glm::length(d);
    // With 0.15 left the car lands exactly on the target instead of overshooting.
    if (len > 0.1f)
        transform()->SetPosition(len <= kStep ? targetPos : p + d / len * kStep);
    else
        engine::Destroy(gameObject());
}
