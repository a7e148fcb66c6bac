#include "vehicles/TrainMovement.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "vehicles/GameLink.h"
#include "vehicles/VehicleMovement.h"
#include "vehicles/VehicleSpawner.h"

namespace vehicles {

namespace {
constexpr float kArrive = 0.1f;
glm::vec3 RoadPos(int i) {
    engine::Transform* t = link::RoadPoint(i);
    return t ? t->position() : glm::vec3(0.f);
}
float CurrentSpeed() {
    VehicleSpawner* s = VehicleSpawner::Instance();
    VehicleMovement* v = s ? static_cast<VehicleMovement*>(s->currentBus) : nullptr;
    return v ? v->speed : (s ? s->busSpeed : 0.5f);
}
void StepTowards(engine::Transform* t, const glm::vec3& target, float speed) {
    glm::vec3 p = t->position();
    glm::vec3 d = target - p;
    float len = glm::length(d);
    t->SetPosition(len <= speed ? target : p + d / len * speed);
}
}  // namespace

float TrainMovement::CarriageLength(int idx) const {
    engine::Transform* t = transform();
    if (idx < 0 || idx >= t->childCount()) return 0.f;
    engine::Transform* c = t->GetChild(idx);
    return c->childCount() > 0 ? c->GetChild(0)->localScale().x : 0.f;
}

float TrainMovement::CarriageOffset(int idx) const {
    engine::Transform* t = transform();
    if (idx < 0 || idx >= t->childCount()) return 0.f;
    return t->GetChild(idx)->localPosition().x;
}

void TrainMovement::Start() {
    VehicleSpawner* s = VehicleSpawner::Instance();
    if (s && s->trainIdx == 1) return;  // the second head of a DoubleRoad level is placed by the spawner
    // Arriving here puts the carriage at childIdx centred on the stopping point, the middle of
    // the waiting crowd.
    engine::Transform* t = transform();
    glm::vec3 stop = RoadPos(1);
    targetPos = {stop.x - CarriageOffset(childIdx), stop.y, t->position().z};
}

void TrainMovement::ServeCarriage(VehicleMovement* carriage) {
    serve_ = carriage;
}

bool TrainMovement::Retire() {
    engine::Transform* t = transform();
    for (int i = t->childCount() - 1; i >= 0; --i) {
        engine::GameObject* c = t->GetChild(i)->gameObject();
        if (c->activeSelf()) {
            c->SetActive(false);
            return true;
        }
    }
    retiring_ = false;
    gameObject()->SetActive(false);
    // The head leaves as it did in one go: its carriages switched on beneath it (under an
    // inactive head that wakes nothing), so a head switched on again comes back whole.
    for (engine::Transform* c : t->children()) c->gameObject()->SetActive(true);
    return false;
}

void TrainMovement::Update() {
    if (retiring_) {
        Retire();
        return;
    }
    if (!link::IsPlaying() && !link::IsLevelCompletedState() && !link::IsGameOver()) return;
    engine::Transform* t = transform();
    bool settled = true;  // no burst carriage still waiting to leave the hierarchy
    for (engine::Transform* c : t->children()) settled = settled && !c->gameObject()->IsDestroyed();
    if (VehicleMovement* v = serve_.get(); v && link::IsPlaying() && settled) {
        serve_.reset();
        if (v->transform()->parent() == t) {
            childIdx = v->transform()->GetSiblingIndex();
            // Turned about (the second road) the carriages trail towards -x.
            const float side = glm::dot(t->rotation() * glm::vec3(1.f, 0.f, 0.f), glm::vec3(1.f, 0.f, 0.f)) < 0.f ? 1.f : -1.f;
            targetPos = {RoadPos(1).x + side * CarriageOffset(childIdx), t->position().y, t->position().z};
            move = true;
            destroy = false;
            isLevelTransitionTrain = false;
        }
    }
    if (once) {
        for (int i = 2; i < t->childCount(); ++i)
            if (auto* v = t->GetChild(i)->gameObject()->GetComponent<VehicleMovement>()) v->canMove = false;
        once = false;
    }
    if (isLevelTransitionTrain) targetPos = {RoadPos(1).x, t->position().y, t->position().z};
    if (move) {
        if (glm::distance(t->position(), targetPos) > kArrive) {
            StepTowards(t, targetPos, CurrentSpeed());
        } else {
            move = false;
            if (!link::IsGameOver()) {
                if (isLevelTransitionTrain) {
                    float stopX = 0.f;
                    if (engine::GameObject* stop =
                            engine::GameObject::Find("busStop" + std::to_string(link::CurrentEnvChild())))
                        stopX = stop->transform()->localPosition().x;
                    targetPos.x = stopX - 5.f - CarriageLength(childIdx);
                    isLevelTransitionTrain = false;
                    move = true;
                    link::CameraFollow(t);
                    cameraFollow = true;
                } else {
                    // A head driving off (destroy) has served its carriage already: arriving at
                    // the exit it must not make that carriage the one at the stop again, open
                    // its doors and lower the stop's edge guard.
                    if (!destroy && childIdx < t->childCount())
                        if (auto* v = t->GetChild(childIdx)->gameObject()->GetComponent<VehicleMovement>()) {
                            if (VehicleSpawner* s = VehicleSpawner::Instance()) s->currentBus = v;
                            v->OpenDoor();
                            v->stopIdx = 1;
                        }
                    link::CameraStopFollow();
                }
                if (destroy) {
                    destroy = false;
                    retiring_ = true;
                    Retire();
                }
            }
        }
    }
    if (cameraFollow) {
        if (glm::distance(t->position(), targetPos) > kArrive) {
            StepTowards(t, targetPos, CurrentSpeed());
        } else {
            cameraFollow = false;
            targetPos = t->position();
            UpdateTrainSpawnPos();
        }
        float l0 = t->childCount() > 0 ? t->GetChild(0)->localScale().x : 0.f;
        if (glm::distance(t->position(), targetPos) < CarriageLength(childIdx) * 0.5f + l0 + 0.7f)
            link::CameraStopFollow();
    }
}

void TrainMovement::UpdateTrainSpawnPos() {
    VehicleSpawner* s = VehicleSpawner::Instance();
    if (!s || s->trainList.empty() || link::CurrentLevelType() != LevelType::DoubleRoad) return;
    float x = RoadPos(0).x;
    for (size_t i = 1; i < s->trainList.size(); ++i)
        if (TrainMovement* h = s->trainList[i]) {
            glm::vec3 p = h->transform()->position();
            h->transform()->SetPosition({x, p.y, p.z});
        }
}

}  // namespace vehicles
