// VehicleMovement: driving, stops, touch control and departure.
// The load half (passengers, swell, colour, explosion, pop-ups) is in VehicleLoad.cpp.
#include "vehicles/VehicleMovement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Animator.h"
#include "game/VehicleTypes.h"
#include "passengers/People.h"
#include "passengers/PeopleSpawner.h"
#include "vehicles/BusBlow.h"
#include "vehicles/Door.h"
#include "game/Sfx.h"
#include "vehicles/GameLink.h"
#include "vehicles/TrainMovement.h"
#include "vehicles/VehicleSpawner.h"
#include "vehicles/WheelingEffect.h"

namespace vehicles {

namespace {
constexpr float kArrive = 0.1f;  // world units: a vehicle within this of its target has arrived
constexpr float kBrakeDistance = 5.f;
constexpr float kHoldSlack = 1e-4f;  // seconds

engine::Transform* Child(engine::Transform* t, const char* name) { return t ? t->Find(name) : nullptr; }

bool IsDoubleRoad() { return link::CurrentLevelType() == LevelType::DoubleRoad; }
bool IsTrain() { return VehicleTypes::IsCoupled(link::CurrentVehicleType()); }

glm::vec3 RoadPos(int i) {
    engine::Transform* t = link::RoadPoint(i);
    return t ? t->position() : glm::vec3(0.f);
}

}  // namespace

engine::Transform* VehicleMovement::Body() const {
    engine::Transform* model = transform()->Find("Model");
    return model && model->childCount() > 0 ? model->GetChild(0) : nullptr;
}

void VehicleMovement::Awake() {
    engine::Transform* t = transform();
    anim = GetComponent<engine::Animator>();
    doorTf = Child(t, "DoorTriggers");
    backdoorsTf = Child(t, "Backdoors");
    passengersTf = Child(t, "Passengers");
    seatTf = Child(t, "Seat");
    frontWall = t->Find("Model/Body/FrontWall");
    blow = GetComponent<BusBlow>();
    m_WheelingEffect = GetComponent<WheelingEffect>();
    // Subscribed when created rather than first enabled: vehicles still waiting (inactive, never
    // started) when the next level begins must remove themselves too.
    levelCompletedSub_ = link::SubscribeLevelCompleted([this] { OnLevelCompleted(); }, this);
}

void VehicleMovement::Start() {
    ToggleTrigger(false);
    blowStartCount = static_cast<int>(capacity * BlowStartPct);
    if (cabinIdx >= 0 && type == BusType::Out)
        if (engine::Transform* exitPath = transform()->Find("ExitPath")) exitPath->gameObject()->SetActive(false);
    if (link::TestingIncrementalSkins()) InitMoneyPopUp();
}

void VehicleMovement::OnDestroy() {
    if (levelCompletedSub_) link::UnsubscribeLevelCompleted(levelCompletedSub_);
    levelCompletedSub_ = 0;
}

void VehicleMovement::Init() {
    if (m_FloorCollider) ZSize = m_FloorCollider->size().z;
}

void VehicleMovement::SetTargetPos(const glm::vec3& pos) {
    if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
    targetPos = pos;
    if (levelIdx == 1 && IsDoubleRoad() && spawner) targetPos.z = spawner->secondRoadBusZ;
    targetPos.y = transform()->position().y;
    canMove = true;
    isMoving = true;
}

void VehicleMovement::StepTowards(const glm::vec3& target) {
    glm::vec3 p = transform()->position();
    glm::vec3 d = target - p;
    float len = glm::length(d);
    transform()->SetPosition(len <= speed ? target : p + d / len * speed);
}

void VehicleMovement::Update() {
    if (link::IsPlaying()) {
        // 1. Driving.
        if (canMove) {
            float dist = glm::distance(transform()->position(), targetPos);
            if (dist < kBrakeDistance && !brakeAnimPlayed) {
                brakeAnimPlayed = true;
                if (anim) anim->SetTrigger("Brake");
            }
            if (dist > kArrive) {
                StepTowards(targetPos);
            } else {
                if (isLevelTransitionBus) {
                    link::CameraStopFollow();
                    isLevelTransitionBus = false;
                    UpdateBusSpawnPositions();
                }
                canMove = false;
                isMoving = false;
                transform()->SetPosition(targetPos);
                int old = stopIdx++;
                if (old == 0 && !currBusStopMove) OpenDoor();
                if (stopIdx >= 2) {
                    RemoveCurrentPassengers();
                    m_Passengers.clear();
                    gameObject()->SetActive(false);
                    return;
                }
            }
        }
        bool pressed = engine::Input::GetMouseButtonDown(0);
        bool held = engine::Input::GetMouseButton(0);
        bool released = engine::Input::GetMouseButtonUp(0);
        // 2. A press that only dismisses the skin shop overlay does not count as loading.
        if (link::TestingIncrementalSkins() && pressed && !link::IsPointerOverUI())
            hasToClickAgain = hasToClickAgain ? false : link::IsIncrementalUiShown();
        // 3.
        if (pressed) touchReleased = false;
        // 4.
        if (held && !tapTimeStarted) {
            tapTimeStarted = true;
            tapStartTime = engine::Time::time();
        }
        // 5. Release at the stop: a hold of at least quickTapDelay closes the doors; a shorter
        // one leaves them open until the next boarding.
        if (released) {
            if (stopIdx == 1 && !canMove && type == BusType::In && !hasToClickAgain) {
                touchReleased = true;
                // The clock is a float sum of frame times: a hold of exactly quickTapDelay may read
                // a hair short, so allow a tenth of a millisecond.
                if ((!link::TestingIncrementalSkins() || !link::IsIncrementalUiShown()) && tapTimeStarted &&
                    engine::Time::time() - tapStartTime >= quickTapDelay - kHoldSlack)
                    CloseDoors();
            }
            tapTimeStarted = false;
        }
        // 6. Level-transition approach.
        if (currBusStopMove) {
            if (glm::distance(transform()->position(), targetPos) > kArrive) {
                StepTowards(targetPos);
            } else {
                currBusStopMove = false;
                link::CameraFollow(transform());
                glm::vec3 p = transform()->position();
                float stopX = 0.f;
                if (engine::GameObject* stop =
                        engine::GameObject::Find("busStop" + std::to_string(link::CurrentEnvChild())))
                    stopX = stop->transform()->localPosition().x;
                targetPos = {stopX - 5.f, p.y, p.z};
                canMove = true;
                if (spawner) spawner->currentBus = this;
                isLevelTransitionBus = true;
            }
        }
        // 7. Out vehicles: holding opens the back so passengers can leave.
        if (type == BusType::Out && !link::IsPointerOverUI() && backdoorsTf) {
            if (pressed) backdoorsTf->gameObject()->SetActive(false);
            if (released) backdoorsTf->gameObject()->SetActive(true);
        }
    }
    // 8. Drive-off at the end of a level, in any state.
    if (moveRight) {
        link::FillLevelBar(link::LvlBarFillCount());
        if (glm::distance(transform()->position(), targetPos) > kArrive) {
            StepTowards(targetPos);
            isMoving = true;
        } else {
            RemoveCurrentPassengers();
            m_Passengers.clear();
            gameObject()->SetActive(false);
            moveRight = false;
        }
    }
}

void VehicleMovement::OpenDoor() {
    ToggleTrigger(true);
    sfx::Doors(true);
    auto doors = openDoors;
    for (auto& d : doors)
        if (d) d->Open(true);
    if (passengersTf) {
        int layer = engine::Physics::NameToLayer("Passenger");
        for (engine::Transform* c : passengersTf->children()) c->gameObject()->layer = layer;
    }
    SetWallPos();
    if (stopRails) stopRails->gameObject()->SetActive(true);
    // The guard keeps the first road's edge: a vehicle at the second road leaves it up.
    if (spawner && !(levelIdx == 1 && IsDoubleRoad())) spawner->SetQuayGuard(false);
    if (link::TestingIncrementalSkins()) link::ShowTapToPlay();
}

void VehicleMovement::SetWallPos() {
    if (!spawner) return;
    engine::Transform* w0 = transform()->Find("WallPos0");
    engine::Transform* w1 = transform()->Find("WallPos1");
    if (!w0 || !w1) return;
    float a = w0->position().x, b = w1->position().x;
    if (levelIdx == 1 && IsDoubleRoad())
        spawner->SetWallPos(b, a, frontWall);
    else
        spawner->SetWallPos(a, b, frontWall);
}

void VehicleMovement::CloseDoors() {
    if (isDoorsClosed) return;
    if (!spawner) return;
    sfx::Doors(false);
    closingDoors_ = openDoors;  // the doorways judged below, before the doors leave the list
    spawner->ResetWallPos();
    ++stopIdx;
    if (spawner->trainIdx < static_cast<int>(spawner->trainList.size()) - 1) ++spawner->trainIdx;
    for (int i = static_cast<int>(openDoors.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<int>(openDoors.size())) continue;
        Door* d = openDoors[i];
        if (d)
            d->Open(false);
        else
            openDoors.erase(openDoors.begin() + i);
    }
    spawner->oldBus = this;
    if (link::PeopleCount() != 0)
        std::erase_if(spawner->busList, [this](const engine::Ref<VehicleMovement>& v) { return v.get() == this; });
    link::SetPeopleCountTest(link::PeopleCount());
    link::SetLastPeopleCount(link::PeopleCount());
    spawner->StartNextBus();
    link::FillLevelBar(link::LvlBarFillCount() - static_cast<int>(spawner->busList.size()));
    if (!link::IsGameOver()) {
        engine::Ref<VehicleMovement> self = this;
        StartCoroutine([](engine::Ref<VehicleMovement> v) -> engine::Routine {
            co_await engine::WaitForSecondsRealtime(0.5f);
            if (v) v->ShowPopUp();
        }(self));
    }
    if (passengersTf)
        for (auto* rb : passengersTf->gameObject()->GetComponentsInChildren<engine::Rigidbody>(true)) rb->SetDrag(4.f);
    // Who stands in a doorway is judged before the door leaves start to move.
    spawner->ResetPeople(this);
    closingDoors_.clear();
    ToggleTrigger(false);
    isDoorsClosed = true;
}

void VehicleMovement::GoToNext() {
    if (tookOff) return;
    tookOff = true;
    // The doors have shut: the quay edge is guarded again before the boat pulls away.
    if (spawner) spawner->SetQuayGuard(true);
    if (stopRails) stopRails->gameObject()->SetActive(false);
    PutOutStowaways();
    StartCoroutine(DepartureRoutine());
}

// The load rides as it stands from the departure: riders wholly inside the walls (within the
// roof's span, which is the standing floor) turn kinematic, move with the vehicle exactly and cost
// no contacts; a train's full carriages ride along for the rest of the level. Anyone still in a
// doorway stays a body, so nothing kinematic sticks out to sweep the platform.
void VehicleMovement::FreezeLoad() {
    if (type != BusType::In || !passengersTf) return;
    engine::Transform* roof = transform()->Find("Roof");
    if (!roof || !roof->parent()) return;
    constexpr float kRiderRadius = 0.25f;  // a passenger's half footprint, with a little room
    const glm::vec3 c = roof->localPosition();
    const glm::vec3 half = roof->localScale() * 0.5f;
    for (auto* rb : passengersTf->gameObject()->GetComponentsInChildren<engine::Rigidbody>(false)) {
        const glm::vec3 p = roof->parent()->InverseTransformPoint(rb->transform()->position());
        if (std::fabs(p.x - c.x) <= half.x - kRiderRadius && std::fabs(p.z - c.z) <= half.z - kRiderRadius)
            rb->SetIsKinematic(true);
    }
}

engine::Routine VehicleMovement::DepartureRoutine() {
    float wait = spawner ? spawner->busWaitTime : 1.f;
    if (link::LvlBarFillCount() >= 4 && levelIdx == 0) wait -= 0.5f;
    co_await engine::WaitForSeconds(wait);
    if (!spawner) co_return;
    FreezeLoad();
    sfx::Departure();
    bool train = IsTrain();
    if (train) {
        if (IsDoubleRoad()) {
            int i = spawner->trainIdx;
            if (i >= 0 && i < static_cast<int>(spawner->trainList.size())) tM = spawner->trainList[i];
        } else if (transform()->parent()) {
            tM = transform()->parent()->gameObject()->GetComponent<TrainMovement>();
        }
    }
    // Leaving.
    if (IsDoubleRoad() && levelIdx == 1) {
        if (train) {
            int i = spawner->trainIdx;
            if (i - 1 >= 0 && i - 1 < static_cast<int>(spawner->trainList.size())) {
                TrainMovement* head = spawner->trainList[i - 1];
                if (head) {
                    tM = head;
                    glm::vec3 hp = head->transform()->position();
                    head->targetPos = {RoadPos(0).x, hp.y, hp.z};
                    head->move = true;
                }
            }
            if (i >= 0 && i < static_cast<int>(spawner->trainList.size()) && spawner->trainList[i])
                spawner->trainList[i]->gameObject()->SetActive(true);
        } else {
            SetTargetPos(RoadPos(0));
        }
        // The second road's wall stays down: it only keeps the crowd out of the second lane
        // until this vehicle arrives, and switched back on it would shut in whoever this vehicle
        // left in its lane, out of reach of the vehicles still to come.
    } else if (link::PeopleCount() != 0) {
        if (train && link::IsPlaying())
            TrainNextBusStopMove();
        else
            SetTargetPos(RoadPos(2));
    }
    // Out of vehicles while passengers remain: the level is lost.
    if (spawner->busList.empty() && link::PeopleCount() >= 1 && type == BusType::In) {
        link::GameOver();
        if (train && !(IsDoubleRoad() && levelIdx == 1)) {
            if (tM) {
                glm::vec3 hp = tM->transform()->position();
                tM->targetPos = {RoadPos(2).x - 20.f, hp.y, hp.z};
                tM->move = true;
            }
            spawner->ShowEmojis();
        } else {
            if (VehicleMovement* cur = spawner->currentBus) {
                cur->targetPos.x = (IsDoubleRoad() && levelIdx == 1) ? RoadPos(0).x : RoadPos(2).x;
                cur->moveRight = true;
            }
            spawner->ShowEmojis();
        }
    }
    if (link::PeopleCount() <= 0) link::LevelCompleted();
}

void VehicleMovement::UpdateBusSpawnPositions() {
    if (!spawner) return;
    float x = RoadPos(0).x;
    for (size_t i = 1; i < spawner->busList.size(); ++i) {
        VehicleMovement* v = spawner->busList[i];
        if (!v) continue;
        glm::vec3 p = v->transform()->position();
        v->transform()->SetPosition({x, p.y, p.z});
    }
}

Door* VehicleMovement::GetClosestDoor(const glm::vec3& pos, const Door* except) const {
    Door* best = nullptr;
    float bestD = std::numeric_limits<float>::max();
    for (auto& ref : openDoors) {
        Door* d = ref;
        if (!d || d == except) continue;
        float dist = glm::distance(d->pos(), pos);
        if (dist < bestD) {
            bestD = dist;
            best = d;
        }
    }
    return best;
}

glm::vec3 VehicleMovement::GetCloseSeatPos(const glm::vec3& pos) const {
    if (!seatTf || seatTf->childCount() == 0) return transform()->position();
    glm::vec3 best = seatTf->GetChild(0)->position();
    float bestD = glm::distance(best, pos);
    for (engine::Transform* c : seatTf->children()) {
        float d = glm::distance(c->position(), pos);
        if (d < bestD) {
            bestD = d;
            best = c->position();
        }
    }
    return best;
}

glm::vec3 VehicleMovement::RoomAlong(const engine::Collider* cell, const glm::vec3& from) const {
    const auto* box = dynamic_cast<const engine::BoxCollider*>(cell);
    engine::Transform* root = transform();
    if (!box || !passengersTf) return from;
    // Units: a passenger's footprint is 0.45 across; spots half a unit apart, kept a passenger's
    // half width plus a little off the volume's ends and the walls.
    constexpr float kStep = 0.5f, kMargin = 0.3f, kCrowdReach = 0.55f;
    const glm::vec3 c = root->InverseTransformPoint(cell->transform()->TransformPoint(box->center()));
    const glm::vec3 half = box->size() * cell->transform()->localScale() * 0.5f;
    float x0 = c.x - half.x + kMargin, x1 = c.x + half.x - kMargin;
    const float z0 = c.z - half.z + kMargin, z1 = c.z + half.z - kMargin;
    const glm::vec3 me = root->InverseTransformPoint(from);
    // A partitioned vehicle: only the compartment the passenger stands in.
    if (engine::Transform* cabins = root->Find("Cabins"))
        for (engine::Transform* variant : cabins->children()) {
            if (!variant->gameObject()->activeSelf()) continue;
            engine::Transform* triggers = variant->Find("Triggers");
            if (!triggers) continue;
            for (engine::Transform* comp : triggers->children()) {
                engine::Transform* floor = comp->Find("Floor");
                const auto* fb = floor ? floor->gameObject()->GetComponent<engine::BoxCollider>() : nullptr;
                if (!fb) continue;
                const glm::vec3 fc = root->InverseTransformPoint(floor->TransformPoint(fb->center()));
                const float fh = fb->size().x * floor->localScale().x * 0.5f;
                if (me.x < fc.x - fh || me.x > fc.x + fh) continue;
                x0 = std::max(x0, fc.x - fh + kMargin);
                x1 = std::min(x1, fc.x + fh - kMargin);
            }
        }
    if (x1 < x0 || z1 < z0) return from;
    std::vector<glm::vec2> aboard, doors;
    for (engine::Transform* p : passengersTf->children()) {
        const glm::vec3 q = root->InverseTransformPoint(p->position());
        aboard.push_back({q.x, q.z});
    }
    if (doorTf)
        for (engine::Transform* d : doorTf->children()) {
            const glm::vec3 q = root->InverseTransformPoint(d->position());
            doors.push_back({q.x, q.z});
        }
    glm::vec2 best{me.x, me.z};
    int bestCrowd = std::numeric_limits<int>::max();
    float bestReach = -1.f;
    const int nx = static_cast<int>((x1 - x0) / kStep) + 1, nz = static_cast<int>((z1 - z0) / kStep) + 1;
    for (int i = 0; i < nx; ++i)
        for (int k = 0; k < nz; ++k) {
            const glm::vec2 spot{nx > 1 ? x0 + (x1 - x0) * i / (nx - 1) : (x0 + x1) / 2.f,
                                 nz > 1 ? z0 + (z1 - z0) * k / (nz - 1) : (z0 + z1) / 2.f};
            int crowd = 0;
            for (const glm::vec2& a : aboard) crowd += glm::distance(a, spot) < kCrowdReach;
            float reach = std::numeric_limits<float>::max();
            for (const glm::vec2& d : doors) reach = std::min(reach, glm::distance(d, spot));
            if (crowd < bestCrowd || (crowd == bestCrowd && reach > bestReach)) {
                bestCrowd = crowd;
                bestReach = reach;
                best = spot;
            }
        }
    return root->TransformPoint({best.x, me.y, best.y});
}

void VehicleMovement::PutOutStowaways() {
    if (!spawner || !spawner->peopleTf || !seatTf) return;
    std::vector<engine::Bounds> floor;
    for (auto* col : seatTf->gameObject()->GetComponentsInChildren<engine::Collider>(true)) floor.push_back(col->bounds());
    std::vector<Door*> doors = gameObject()->GetComponentsInChildren<Door>(true);
    if (floor.empty() || doors.empty()) return;
    auto kids = spawner->peopleTf->children();
    for (engine::Transform* c : kids) {
        auto* p = c->gameObject()->GetComponent<passengers::People>();
        if (!p || p->insideVehicle) continue;
        const glm::vec3 q = c->position();
        bool inside = false;
        for (const engine::Bounds& b : floor)
            inside = inside || (q.x > b.min().x && q.x < b.max().x && q.z > b.min().z && q.z < b.max().z);
        if (!inside) continue;
        // Shut in without boarding (pushed through as the doors closed): out the nearest door,
        // onto the spot in front of it, rather than carried off uncounted.
        Door* best = nullptr;
        float bestD = std::numeric_limits<float>::max();
        for (Door* d : doors) {
            if (!d->triggerTf) continue;
            float dist = glm::distance(d->pos(), q);
            if (dist < bestD) {
                bestD = dist;
                best = d;
            }
        }
        if (!best) continue;
        const glm::vec3 out = best->pos();
        c->SetPosition({out.x, std::max(out.y, q.y) + 0.4f, out.z});
        if (p->rb) p->rb->SetVelocity(glm::vec3(0.f));
    }
}

bool VehicleMovement::InDoorway(const glm::vec3& pos) const {
    const glm::mat4 toLocal = glm::inverse(transform()->localToWorldMatrix());
    const glm::vec3 p = glm::vec3(toLocal * glm::vec4(pos, 1.f));
    for (auto& ref : closingDoors_) {
        Door* d = ref;
        if (!d || !d->triggerTf) continue;
        // The door trigger stands just outside the opening: its near face is the wall's outer
        // face. A passenger whose centre has crossed it stands in the doorway.
        engine::Transform* t = d->triggerTf;
        const glm::vec3 c = glm::vec3(toLocal * glm::vec4(t->position(), 1.f));
        const glm::vec3 half = t->localScale() * 0.5f;
        const float outer = c.z - half.z;  // the wall's outer face, local z
        if (std::fabs(p.x - c.x) <= half.x && p.z <= outer) return true;
    }
    return false;
}

void VehicleMovement::ToggleTrigger(bool isOn) {
    for (auto& d : openDoors)
        if (d && d->triggerTf) d->triggerTf->gameObject()->SetActive(isOn);
}

void VehicleMovement::ToggleSeatTrigger(bool isOn) {
    if (seatTf) seatTf->gameObject()->SetActive(isOn);
}

void VehicleMovement::ToggleBackdoor(bool isOn) {
    if (backdoorsTf) backdoorsTf->gameObject()->SetActive(isOn);
}

void VehicleMovement::OnLevelCompleted() {
    RemoveCurrentPassengers();
    m_Passengers.clear();
    engine::Destroy(gameObject());
    if (IsTrain() && spawner && spawner->trainParent) engine::Destroy(spawner->trainParent->gameObject());
}

void VehicleMovement::RemoveCurrentPassengers() {
    passengers::PeopleSpawner* ps = spawner ? static_cast<passengers::PeopleSpawner*>(spawner->peopleSpawner) : nullptr;
    if (!ps) ps = passengers::PeopleSpawner::Instance();
    if (!ps) return;
    auto list = m_Passengers;
    for (auto& p : list)
        if (p) ps->RemoveSpecificPassenger(p);
}

void VehicleMovement::TrainNextBusStopMove() {
    TrainMovement* head = tM;
    if (!head || !spawner) return;
    engine::Transform* ht = head->transform();
    glm::vec3 hp = ht->position();
    if (head->childIdx + 1 < ht->childCount()) {
        // On by the distance between the two carriages' centres (half of each and the 0.7
        // coupling gap), so the next one stands where this one stood, centred on the stop and
        // the crowd. Moving on by just this carriage's length left every next one 0.7 further
        // along (a Short after a Long another 1.65): by a sixth Long carriage 3.5 off, and on a
        // Bridge level its front door then lay past the deck's railing, out of the crowd's reach.
        const float step = head->CarriageOffset(head->childIdx + 1) - head->CarriageOffset(head->childIdx);
        head->move = true;
        head->targetPos = hp - ht->rotation() * glm::vec3(step, 0.f, 0.f);
        ++head->childIdx;
        return;
    }
    if (IsDoubleRoad() && spawner->trainIdx != 2) {
        int i = spawner->trainIdx;
        if (i - 1 >= 0 && i - 1 < static_cast<int>(spawner->trainList.size()))
            if (TrainMovement* prev = spawner->trainList[i - 1]) {
                glm::vec3 pp = prev->transform()->position();
                prev->destroy = true;
                prev->move = true;
                prev->targetPos = {RoadPos(2).x - 5.f, pp.y, pp.z};
            }
        if (i >= 0 && i < static_cast<int>(spawner->trainList.size()) && spawner->trainList[i])
            spawner->trainList[i]->gameObject()->SetActive(true);
    }
}

}  // namespace vehicles
