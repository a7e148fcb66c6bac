/*
 * Creates two kinds of traffic. A repeating timer adds background cars or boats, while a coroutine
 * sends cars over the crossing of a Crossroad level. Both parent their vehicles to this object,
 * and SecondsUntilCarIn searches those children for crossing cars, telling them apart by their
 * RoadCar component.
 */
#include "world/CarSpawner.h"

#include <algorithm>
#include <limits>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/core/Random.h"
#include "engine/render/MeshRenderer.h"
#include "game/GameController.h"
#include "world/Car.h"
#include "world/RoadCar.h"

using namespace engine;

namespace {
// Background vehicles: at the exit side of the road, on the far lane.
constexpr float kBackgroundY = -0.55f;
constexpr float kBackgroundZ = -9.76f;
}  // namespace

void CarSpawner::Awake() { m_GameController = GameController::Instance(); }

void CarSpawner::Start() {
    if (!m_GameController) m_GameController = GameController::Instance();
    if (GameController* gc = m_GameController) reviveSub_ = gc->OnReviveEvent.Add([this] { OnRevive(); }, this);
    // One period for the whole scene, drawn once.
    const float every = Random::Range(1.5f, 3.f);
    // The timer keeps running outside play; SpawnCars itself skips the calls that come then.
    InvokeRepeating("SpawnCars", 0.f, every, [this] { SpawnCars(); });
}

void CarSpawner::OnDestroy() {
    if (GameController* gc = m_GameController; gc && reviveSub_) gc->OnReviveEvent.Remove(reviveSub_);
    reviveSub_ = 0;
}

void CarSpawner::SpawnCars() {
    if (!GameController::IsPlaying()) return;
    const VehicleType type = GameController::vehicleType();
    if (type == VehicleType::Train) return;
    GameController* gc = m_GameController ? m_GameController.get() : GameController::Instance();
    roadTf = gc && gc->roadTf ? gc->roadTf.get() : nullptr;
    if (!roadTf)
        if (GameObject* road = GameObject::Find("Road")) roadTf = road->transform();
    // The spawn point is the road's child 2, so at least three children are needed.
    if (!roadTf || roadTf->childCount() < 3) return;

    const bool boat = type == VehicleType::Boat;
    const auto& list = boat ? boatList : carsList;
    if (list.empty()) return;
    const int n = static_cast<int>(list.size());
    int idx = Random::Range(0, n);
    // Two consecutive vehicles never share a template when there is a choice.
    while (n > 1 && idx == currentIdx) idx = Random::Range(0, n);
    // Remembered as an index and shared by both lists, so the no-repeat rule compares positions,
    // even after a change between cars and boats.
    currentIdx = idx;
    GameObject* tpl = list[static_cast<size_t>(idx)];
    if (!tpl) return;
    const glm::vec3 at{roadTf->GetChild(2)->position().x, kBackgroundY, kBackgroundZ};
    GameObject* go = Instantiate(tpl, at, tpl->transform()->localRotation(), transform());
    // Boat templates may lack the Car component that drives them to the road's entry and removes
    // them there.
    if (go && boat && !go->GetComponent<Car>()) go->AddComponent<Car>();
}

void CarSpawner::StartRoadCars() {
    // Stopping the old routine first keeps a single stream of crossing cars when this is called
    // again.
    if (carSpawnRoutine) StopCoroutine(carSpawnRoutine);
    carSpawnRoutine = StartCoroutine(CarRoutine());
}

void CarSpawner::SetLevelDelays(float minDelay, float maxDelay) {
    levelMinDelay_ = std::max(0.f, minDelay);
    // The upper limit is never below the lower: delays of 3 and 1 become 3 and 3.
    levelMaxDelay_ = std::max(levelMinDelay_, maxDelay);
}

void CarSpawner::OnRevive() {
    // The crossing routine ends once play stops, so a revive has to start it again.
    if (GameController::levelType() == LevelType::Crossroad) StartRoadCars();
}

Routine CarSpawner::CarRoutine() {
    const int section = GameController::CurrentEnvChild;
    Ref<GameObject> road = GameObject::Find("overRoad" + std::to_string(section));
    // Also ends with its level: a continue tapped within a wait would otherwise find the next
    // level Playing and keep the crossing going beside a level without one.
    auto sameLevel = [section] {
        return GameController::CurrentEnvChild == section && GameController::levelType() == LevelType::Crossroad;
    };
    while (GameController::IsPlaying() && sameLevel()) {
        co_await WaitForSeconds(Random::Range(MinDelay(), MaxDelay()));
        // Checked again because the road or the level may have changed during the wait.
        if (road && sameLevel()) SpawnCrossingCar(road);
    }
    // Cleared so that the next StartRoadCars does not try to stop a routine that has already
    // ended.
    carSpawnRoutine = 0;
}

void CarSpawner::SpawnCrossingCar(GameObject* road) {
    if (carsList.empty()) return;
    Transform* rt = road->transform();
    if (rt->childCount() == 0 || rt->GetChild(0)->childCount() == 0) return;
    auto* lane = rt->GetChild(0)->GetChild(0)->gameObject()->GetComponent<MeshRenderer>();
    if (!lane) return;
    const Bounds b = lane->bounds();
    GameObject* tpl = carsList[static_cast<size_t>(Random::Range(0, static_cast<int>(carsList.size())))];
    if (!tpl) return;
    // Cars start at the lane's high-x end, on its top surface and centred across its depth.
    const glm::vec3 at{b.max().x, b.max().y, b.center.z};
    GameObject* go = Instantiate(tpl, at, Transform::EulerToQuat({0.f, -90.f, 0.f}), transform());
    if (!go) return;
    // Car would pull the vehicle towards the road's entry, against the RoadCar that drives it over
    // the crossing.
    if (Car* car = go->GetComponent<Car>()) Destroy(car);
    auto* rc = go->AddComponent<RoadCar>();
    rc->Init(Random::Range(minSpeed, maxSpeed));
    ++crossingSpawned_;
}

// Gives 0 when a crossing car overlaps the stretch, infinity when none is on its way, otherwise
// the shortest arrival time. Crossing cars travel towards lower x, so the front is the low end of
// the bounds.
float CarSpawner::SecondsUntilCarIn(float xLow, float xHigh) const {
    float best = std::numeric_limits<float>::infinity();
    for (Transform* c : transform()->children()) {
        auto* car = c->gameObject()->GetComponent<RoadCar>();
        if (!car || !car->isInit || c->gameObject()->IsDestroyed()) continue;
        // Without a collider the car counts as a single point at its position.
        float front = c->position().x, rear = front;
        if (auto* box = c->gameObject()->GetComponent<Collider>()) {
            const Bounds b = box->bounds();
            front = b.min().x;
            rear = b.max().x;
        }
        if (rear < xLow) continue;  // past the stretch already
        if (front <= xHigh) return 0.f;
        // A front at 12 with xHigh 8 and speed 2 gives 2 seconds. A car with no speed is left out,
        // which also avoids dividing by zero.
        if (car->speed > 0.f) best = std::min(best, (front - xHigh) / car->speed);
    }
    return best;
}
