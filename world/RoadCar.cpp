/*
 * Moves a car by giving its rigidbody a constant velocity instead of shifting it each frame. Init
 * has to run first, since it adds the collider and the body. Update holds the body still while the
 * game is over, and the revive event, subscribed to in Start, sets it going again at the stored
 * speed. Hitting a tagged passenger who is still aboard launches them, stops the car and ends the
 * game.
 */
#include "world/RoadCar.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/GameController.h"
#include "passengers/People.h"
#include "vehicles/VehicleSpawner.h"

using namespace engine;

void RoadCar::Awake() { m_GameController = GameController::Instance(); }

void RoadCar::Start() {
    if (GameController* gc = m_GameController) reviveSub_ = gc->OnReviveEvent.Add([this] { OnRevive(); }, this);
}

void RoadCar::OnDestroy() {
    // The callback captures this, so it must not outlive the car.
    if (GameController* gc = m_GameController; gc && reviveSub_) gc->OnReviveEvent.Remove(reviveSub_);
    reviveSub_ = 0;
}

void RoadCar::Init(float s) {
    // The box fits the car's own drawing (its mesh's local bounds), then reaches 5 higher.
    Bounds local{glm::vec3(0.f, 0.5f, 0.f), glm::vec3(0.5f)};
    if (auto* mf = GetComponent<MeshFilter>(); mf && mf->sharedMesh) local = mf->sharedMesh->bounds();
    glm::vec3 size = local.size();
    size.y += kColliderGrowY;
    // Raising the centre by half the growth keeps the underside in place: a box 2 high centred at
    // 1 becomes 7 high centred at 3.5, still starting at 0.
    auto* box = gameObject()->AddComponent<BoxCollider>(size, local.center + glm::vec3(0.f, kColliderGrowY * 0.5f, 0.f));
    (void)box;
    speed = s;
    rb = gameObject()->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    // Only x stays free, so a collision cannot lift, turn or sidestep the car.
    rb->SetConstraints(kFreezePositionY | kFreezePositionZ | kFreezeRotation);
    rb->SetVelocity({-speed, 0.f, 0.f});
    isInit = true;
    const int layer = Physics::NameToLayer("Balloon");
    // A negative index means the layer name was not found; the car then keeps its layer.
    if (layer >= 0) gameObject()->layer = layer;
}

void RoadCar::Update() {
    if (GameController::IsGameOver() && rb) rb->SetVelocity(glm::vec3(0.f));
}

void RoadCar::OnRevive() {
    if (rb) rb->SetVelocity({-speed, 0.f, 0.f});
}

void RoadCar::OnTriggerEnter(Collider* other) {
    if (other && other->CompareTag("RoadEnd")) Destroy(gameObject());
}

void RoadCar::OnCollisionEnter(const Collision& c) {
    GameObject* go = c.gameObject;
    if (!go || !go->CompareTag("Human")) return;
    auto* people = go->GetComponent<passengers::People>();
    if (!people || !people->insideVehicle) return;
    go->tag = "Untagged";  // struck once: it counts no more
    if (Rigidbody* body = people->rb) {
        // The constraints go before the push, as frozen axes would not respond to it. The force
        // points up and along -x, the car's own direction of travel.
        body->SetConstraints(kConstraintsNone);
        body->SetMass(1.f);
        body->SetDrag(0.f);
        body->AddForceAtPosition({-200.f, 400.f, 0.f}, body->transform()->position());
    }
    if (auto* col = go->GetComponent<Collider>())
        if (vehicles::VehicleSpawner* vs = vehicles::VehicleSpawner::Instance()) col->SetMaterial(vs->frictionMat);
    if (rb) rb->SetVelocity(glm::vec3(0.f));
    if (GameController* gc = m_GameController ? m_GameController.get() : GameController::Instance()) gc->GameOver();
}
