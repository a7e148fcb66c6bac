#include "passengers/People.h"

#include <algorithm>

#include <glm/gtx/norm.hpp>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/tasks/Tween.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Animator.h"
#include "engine/render/MeshRenderer.h"
#include "passengers/PeopleSpawner.h"
#include "passengers/Waypoint.h"
#include "vehicles/Door.h"
#include "vehicles/VehicleMovement.h"
#include "vehicles/VehicleSpawner.h"
#include "passengers/GameLink.h"
#include "content/vehicles/VehicleContent.h"

using namespace engine;
using vehicles::Door;
using vehicles::VehicleMovement;
using vehicles::VehicleSpawner;

namespace passengers {

namespace {
// A passenger within this distance (world units) of its waypoint target has arrived.
constexpr float kArriveDistance = 0.1f;
// A walker that has not come this much nearer its door in this long (seconds at full pace; a
// squeezed crowd walks slower and is given longer) tries another door.
constexpr float kHeadway = 0.1f;
constexpr float kStuckS = 1.5f;
// Units: a door trigger this near the door a walker makes for is that door's.
constexpr float kOwnDoorReach = 1.5f;
// World height of a passenger's centre below which a waiting passenger has fallen off the
// ground for good: one standing in a lane (the lowest place anyone walks, at -0.4) is at about
// 0.2; the canal floor is lower still. Caught early, before its vehicle has given up on it (one
// pushed down beside a bus sank past -3 only after the doors had shut).
constexpr float kFallenBelowY = -1.5f;
// Units from the waiting area's centre beyond which nobody waiting or walking in can be: the
// widest crowd and the longest carriage at the stop reach about 15.
constexpr float kStrayedBeyond = 25.f;
// Someone just aboard walks on to a roomier spot at this share of the walking speed, for at most
// this long (seconds): room enough to clear the doorway, not a stroll round a packed vehicle.
constexpr float kMoveAlongPace = 0.5f;
constexpr float kMoveAlongS = 2.f;
constexpr float kMoveAlongArrive = 0.2f;  // units
// A walker with fewer than kStrandedCompany others waiting within kStrandedReach units that has
// not come kHeadway nearer its target in kStrandedS (seconds at full pace) is stranded.
constexpr float kStrandedS = 2.f;
constexpr float kStrandedReach = 1.5f;
constexpr int kStrandedCompany = 2;
// Walkers in company are stranded too when something solid other than a passenger (a vehicle's
// body or rails, the waiting area's walls) stands between them and their target, more than
// kBlockedShortOf units short of it: a knot pushed out past the stop's wall against the
// vehicle's front presses on into them. Nearer than that is a doorway's edge.
constexpr float kBlockedShortOf = 1.f;
constexpr float kEyeHeight = 0.5f;  // units above the walker's position the way is looked along
}  // namespace

std::string People::skinId() const { return skin ? skin->id : std::string(); }

// ---------------------------------------------------------------------------------------------
// Lifecycle

void People::Awake() {
    peopleLayer = Physics::NameToLayer("PeopleMask");
    passengerLayer = Physics::NameToLayer("Passenger");
    rb = GetComponent<Rigidbody>();
    if (transform()->childCount() > 0) modelTf = transform()->GetChild(0);
    int variants = modelTf ? modelTf->childCount() : 0;
    const int preset = nextModel_;
    nextModel_ = -1;
    ChangeModel(preset >= 0 ? preset : Random::Range(0, variants));
}

int People::ModelVariants(GameObject* tpl) {
    Transform* t = tpl ? tpl->transform() : nullptr;
    return t && t->childCount() > 0 ? t->GetChild(0)->childCount() : 0;
}

void People::Start() {
    m_CanMove = true;
    busSpawner = link::BusSpawner();
    if (spawner) speed = spawner->speed;
    // A waiting passenger stands still (kinematic) until it first walks.
    Transform* parent = transform()->parent();
    if (parent && parent->gameObject()->name == "PeopleSpawner" && rb) rb->SetIsKinematic(true);
    IsBridge = link::CurrentLevelType() == LevelType::Bridge;
    animator = GetComponent<Animator>();
    if (MultiplierParticles) MultiplierParticles->SetActive(false);
}

void People::OnDestroy() { KillMove(); }

// ---------------------------------------------------------------------------------------------
// Per frame

void People::Update() {
    if (MultiplierParticles) {
        const bool boosted = link::CurrentMultiplierValue() > 1.f;
        if (MultiplierParticles->activeSelf() != boosted) MultiplierParticles->SetActive(boosted);
    }

    if (!m_CanMove || !link::IsPlaying()) return;
    // Fallen off the walkable ground (into the water, down a gap beside a vehicle) or carried off
    // (shut into a departing carriage from its doorway without boarding): a passenger who can
    // never board would leave the level unwinnable, so it rejoins the crowd.
    if (!insideVehicle) {
        if (transform()->position().y < kFallenBelowY) RejoinCrowd("fell off the ground");
        else if (Strayed()) RejoinCrowd("was carried out of every vehicle's reach");
    }
    if (movingAlong_) MoveAlong();
    VehicleSpawner* vs = busSpawner.get();
    if (!vs || !vs->isBusStopped()) return;

    const bool overUI = link::IsPointerOverUI();
    const bool pressed = Input::GetMouseButtonDown(0) && !overUI;

    if (link::TestingIncrementalSkins() && link::IsIncrementalUiShown()) {
        // The tap that closes the skin shop is not a tap to load.
        if (pressed) {
            hasToClickAgain = true;
            link::HideIncrementalUI();
        }
        return;
    }

    if (pressed) {
        KillMove();
        hasToClickAgain = false;
        wayPointIdx = -1;
        hasSeatPos = false;
        throughDoorway_ = false;
        doorWait_.Reset();
        strandWait_.Reset();
    }

    if (Input::GetMouseButton(0) && !overUI && !hasToClickAgain) {
        VehicleMovement* serving = vs->currentBus.get();
        if (insideVehicle || (serving && serving->type == BusType::Out)) {
            VehicleMovement* own = currentBus.get();
            if (canExit && own && own->type == BusType::Out) {
                if (glm::distance(transform()->position(), targetPos) > kArriveDistance)
                    MoveToPos();
                else
                    canExit = false;
            }
        } else if (IsBridge) {
            glm::vec3 target{0.f};
            float best = 1000.f;
            const glm::vec3 me = transform()->position();
            if (spawner) {
                for (GameObject* bt : spawner->BridgeTargets()) {
                    if (bt->IsDestroyed()) continue;
                    glm::vec3 p = bt->transform()->position();
                    float dist = glm::distance(me, p);
                    if (dist < best) {
                        best = dist;
                        target = p;
                    }
                }
            }
            targetPos = AtOwnHeight(target);
            WalkTowards(targetPos);
            RejoinIfStranded();
        } else if ((currentDoor && currentDoor->isOpen) || hasSeatPos) {
            MoveToPos();
            TryAnotherDoorIfStuck(serving);
            RejoinIfStranded();
        } else if (serving) {
            currentDoor = serving->GetClosestDoor(transform()->position());
            if (currentDoor)
                targetPos = AtOwnHeight(currentDoor->pos());  // the walk starts next frame
            else
                Log::Error("passengers", "NULL DOOR!!!");
        }
    }

    if (goToBusStop) MoveToPos();
}

bool People::Strayed() const {
    if (goToBusStop) return false;
    glm::vec3 d = transform()->position() - PeopleSpawner::SpawnPosition;
    d.y = 0.f;
    return glm::length2(d) > kStrayedBeyond * kStrayedBeyond;
}

void People::RejoinCrowd(const char* why) {
    const glm::vec3 from = transform()->position();
    ResetBools();
    goToBusStop = false;
    // Back at the waiting area, across from where it fell (within 2.4 of the middle), so that
    // several fallen in a row do not land on one another.
    const glm::vec3 home = PeopleSpawner::SpawnPosition;
    const float dx = std::clamp(transform()->position().x - home.x, -2.4f, 2.4f);
    transform()->SetPosition(home + glm::vec3(dx, 0.f, 0.f));
    if (rb) {
        rb->SetVelocity(glm::vec3(0.f));
        rb->SetAngularVelocity(glm::vec3(0.f));
    }
    IsBridge = link::CurrentLevelType() == LevelType::Bridge;
    Log::Warning("passengers", std::string("a passenger ") + why + " (at x " + std::to_string(static_cast<int>(from.x)) +
                                   ", z " + std::to_string(static_cast<int>(from.z)) + ") and rejoined the crowd");
}

float People::NoHeadway::Step(float gap, float dt, float headway) {
    if (closest < 0.f || gap < closest - headway) {
        closest = gap;
        s = 0.f;
    } else {
        s += dt;
    }
    return s;
}

float People::GapToTarget() const {
    glm::vec3 d = targetPos - transform()->position();
    d.y = 0.f;
    return glm::length(d);
}

// A squeezed crowd walks slower, so it is given longer.
float People::PacedDeltaTime() const { return Time::deltaTime() * (spawner ? spawner->BoardingPace() : 1.f); }

void People::TryAnotherDoorIfStuck(VehicleMovement* serving) {
    if (!serving || serving->openDoors.empty()) return;
    if (doorWait_.Step(GapToTarget(), PacedDeltaTime(), kHeadway) < kStuckS) return;
    // The door it was making for (or, having been given a seat, the one it stands at).
    const glm::vec3 me = transform()->position();
    Door* blocked = currentDoor ? currentDoor.get() : serving->GetClosestDoor(me);
    doorWait_.Reset();
    if (serving->openDoors.size() < 2) {
        // Only a jam while the vehicle still has room: a squeezed doorway is held back on
        // purpose, and the release timing at the end of a fill depends on it.
        if (!hasSeatPos || !blocked || (spawner && spawner->BoardingPace() < 1.f)) return;
        throughDoorway_ = !throughDoorway_;
        const glm::vec3 seat = serving->GetCloseSeatPos(me);
        glm::vec3 in = seat - blocked->pos();
        in.y = 0.f;
        const float depth = glm::length(in);
        const glm::vec3 doorway = depth > 1e-4f ? blocked->pos() + in * (std::min(content::kDoorTriggerOut, depth) / depth)
                                                : blocked->pos();
        targetPos = AtOwnHeight(throughDoorway_ ? doorway : seat);
        return;
    }
    Door* other = serving->GetClosestDoor(me, blocked);
    if (!other) return;
    currentDoor = other;
    switchedDoor_ = true;
    hasSeatPos = false;
    targetPos = AtOwnHeight(other->pos());
}

void People::RejoinIfStranded() {
    if (strandWait_.Step(GapToTarget(), PacedDeltaTime(), kHeadway) < kStrandedS || !spawner) return;
    strandWait_.Reset();
    const glm::vec3 me = transform()->position();
    int company = 0;
    for (const auto& ref : spawner->peopleList) {
        const People* o = ref.get();
        if (!o || o == this || o->insideVehicle || !o->m_CanMove) continue;
        glm::vec3 od = o->transform()->position() - me;
        od.y = 0.f;
        if (glm::length2(od) < kStrandedReach * kStrandedReach && ++company >= kStrandedCompany) break;
    }
    if (company < kStrandedCompany) {
        RejoinCrowd("was stranded on its own");
        return;
    }
    if (WayBlocked()) RejoinCrowd("was stuck behind a wall or a vehicle");
}

bool People::WayBlocked() const {
    glm::vec3 way = targetPos - transform()->position();
    way.y = 0.f;
    const float gap = glm::length(way);
    if (gap <= kBlockedShortOf) return false;
    const glm::vec3 eye = transform()->position() + glm::vec3(0.f, kEyeHeight, 0.f);
    // The crowd waits on this walker's own layer, so the look passes through it.
    const int mask = Physics::kDefaultRaycastLayers & ~(1 << gameObject()->layer);
    RaycastHit hit;
    if (!Physics::Raycast(eye, glm::normalize(way), &hit, gap - kBlockedShortOf, mask, QueryTriggerInteraction::Ignore))
        return false;
    return hit.collider && !hit.collider->gameObject()->GetComponent<People>();
}

void People::MoveAlong() {
    VehicleMovement* own = currentBus.get();
    movingAlongS_ += Time::deltaTime();
    glm::vec3 d = roomSpot_ - transform()->position();
    d.y = 0.f;
    const bool going = insideVehicle && own && own->type == BusType::In && own->isStopped() && !own->isDoorsClosed &&
                       rb && !rb->isKinematic() && movingAlongS_ < kMoveAlongS;
    if (going && glm::length(d) > kMoveAlongArrive) {
        transform()->LookAt(transform()->position() + d);
        const float vy = rb->velocity().y;
        rb->SetVelocity(glm::normalize(d) * (speed * kMoveAlongPace) + glm::vec3(0.f, vy, 0.f));
        return;
    }
    movingAlong_ = false;
    if (rb && !rb->isKinematic()) {
        const glm::vec3 v = rb->velocity();
        rb->SetVelocity({0.f, v.y, 0.f});
    }
}

void People::MoveToPos() {
    if (hasSeatPos && currentDoor && !currentDoor->isOpen) hasSeatPos = false;
    WalkTowards(targetPos);
}

void People::WalkTowards(const glm::vec3& target) {
    Transform* tf = transform();
    glm::vec3 flat = target - tf->position();
    flat.y = 0.f;
    // Facing a point under one's own feet has no direction; keep the heading then.
    if (glm::length2(flat) > 1e-8f) tf->LookAt(tf->position() + flat);
    if (!rb) return;
    if (rb->isKinematic()) rb->SetIsKinematic(false);
    float pace = 1.f;
    // Walking in to board: the crush at the doors of a filling vehicle slows the whole crowd.
    if (!insideVehicle && !goToBusStop && spawner) pace = spawner->BoardingPace();
    rb->SetVelocity(tf->forward() * (speed * pace));
}

glm::vec3 People::AtOwnHeight(const glm::vec3& p) const { return {p.x, transform()->position().y, p.z}; }

// ---------------------------------------------------------------------------------------------
// Contacts

void People::OnTriggerEnter(Collider* other) {
    if (other->CompareTag("BridgeTarget")) IsBridge = false;
}

void People::OnTriggerStay(Collider* other) {
    // An alighted passenger has left play for good: it neither takes new targets nor boards.
    if (!m_CanMove) return;
    VehicleSpawner* vs = busSpawner.get();

    // A walker that gave up on a jammed door passes its trigger by on the way to the other one.
    const bool doorItWants = !switchedDoor_ || !currentDoor ||
                             glm::distance(other->transform()->position(), currentDoor->pos()) < kOwnDoorReach;
    if (other->CompareTag("Door") && !insideVehicle && !hasSeatPos && doorItWants && vs && vs->isBusStopped()) {
        if (VehicleMovement* bus = vs->currentBus.get()) {
            targetPos = AtOwnHeight(bus->GetCloseSeatPos(transform()->position()));
            hasSeatPos = true;
        }
    }

    if (other->CompareTag("Seat") && !insideVehicle) {
        Transform* seatHolder = other->transform()->parent();
        Transform* root = seatHolder ? seatHolder->parent() : nullptr;
        VehicleMovement* bus = root ? root->gameObject()->GetComponent<VehicleMovement>() : nullptr;
        // An alighting vehicle takes nobody on; once its doors shut, only those who were in a
        // doorway then.
        if (bus && bus->type != BusType::Out && (!bus->isDoorsClosed || boardsClosing.get() == bus)) {
            if (vs) vs->Haptic();
            bus->AddPassenger(this);
            if (insideVehicle && currentBus.get() == bus && bus->type == BusType::In) {
                roomSpot_ = bus->RoomAlong(other, transform()->position());
                movingAlong_ = true;
                movingAlongS_ = 0.f;
            }
        }
    }

    VehicleMovement* own = currentBus.get();
    if (!own || own->type != BusType::Out || !own->isStopped()) return;

    if (other->CompareTag("Waypoint")) {
        Waypoint* wp = other->GetComponent<Waypoint>();
        if (!wp) return;
        if (wp->isExitPoint) {
            targetPos = AtOwnHeight(PeopleSpawner::SpawnPosition + glm::vec3(0.f, 0.f, 5.f));
            goToBusStop = true;
            canExit = false;
            if (vs) vs->Haptic();
        } else if (wp->nextPoint && wayPointIdx < wp->chainIdx) {
            wayPointIdx = wp->chainIdx;
            targetPos = AtOwnHeight(wp->nextPoint->position());
            canExit = true;
        }
    } else if (other->CompareTag("BusStop")) {
        if (rb) {
            rb->SetMass(0.f);
            rb->SetDrag(1.f);
        }
        own->RemovePassenger(this);
        goToBusStop = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Boarding and alighting

void People::SetIn(VehicleMovement* bus) {
    if (!bus) return;
    if (bus->passengersTf) transform()->SetParent(bus->passengersTf.get(), true);
    insideVehicle = true;
    if (rb) {
        rb->SetMass(0.f);
        rb->SetDrag(0.f);
    }
    currentBus = bus;
    gameObject()->layer = passengerLayer;
}

void People::SetOut() {
    if (spawner) transform()->SetParent(spawner->transform(), true);
    currentBus = nullptr;
    insideVehicle = false;
    gameObject()->layer = peopleLayer;
    m_CanMove = false;
}

void People::ResetBools() {
    doorWait_.Reset();
    strandWait_.Reset();
    switchedDoor_ = false;
    throughDoorway_ = false;
    currentDoor = nullptr;
    hasSeatPos = false;
    insideVehicle = false;
}

void People::DoorsClosing(VehicleMovement* closing, bool inDoorway) {
    ResetBools();
    boardsClosing = inDoorway ? closing : nullptr;
    if (inDoorway || !m_CanMove || !rb || rb->isKinematic()) return;
    // Seeing the doors shut, the crowd stops walking: no push from behind carries more in.
    glm::vec3 v = rb->velocity();
    rb->SetVelocity({0.f, v.y, 0.f});
}

// ---------------------------------------------------------------------------------------------
// Look

void People::ChangeModel(int idx) {
    modelIdx = idx;
    if (!modelTf || modelTf->childCount() < 2) return;
    for (int i = 0; i < modelTf->childCount(); ++i) modelTf->GetChild(i)->gameObject()->SetActive(i == idx);
}

void People::ChangeColor() {
    if (!modelTf || modelTf->childCount() < 2 || modelIdx < 0 || modelIdx >= modelTf->childCount()) return;
    const bool odd = (modelIdx % 2) != 0;
    const glm::vec4 inside = odd ? insideColorF : insideColorM;
    const glm::vec4 head = odd ? headColorF : headColorM;
    MeshRenderer* r = modelTf->GetChild(modelIdx)->gameObject()->GetComponentInChildren<MeshRenderer>(true);
    if (!r) return;
    std::vector<MaterialPtr> mats = r->materials();
    if (mats.size() > 1 && mats[1]) mats[1]->color = inside;
    if (mats.size() > 2 && mats[2]) mats[2]->color = head;
}

void People::SetSkin(std::shared_ptr<economy::SkinParameter::Skin> newSkin, bool updateModel) {
    skin = std::move(newSkin);
    UpdateSkinParams();
    if (updateModel && skin) ChangeSkinModel(*skin);
}

void People::UpdateSkinParams() {
    if (!skin) return;
    moneyValue = link::GetReward(skin->baseReward, skin->level);
}

void People::ChangeSkinModel(const economy::SkinParameter::Skin& newSkin) {
    GameObject* tpl = newSkin.skin.get();
    if (!tpl) return;
    // Only the skin's model holder is worn; copying just that part keeps a second body and
    // behaviour from waking for the one frame the copy exists.
    Transform* tplModel = tpl->transform()->Find("Model");
    if (!tplModel) return;
    GameObject* fresh = Instantiate(tplModel->gameObject(), transform(), false);
    if (!fresh) return;
    Transform* newModel = fresh->transform();
    newModel->SetLocalScale(glm::vec3(1.f));

    Transform* holder = nullptr;
    for (Transform* c : transform()->children())
        if (c != newModel && c->gameObject()->name == "Model" && !c->gameObject()->IsDestroyed()) {
            holder = c;
            break;
        }
    if (!holder) {
        // No holder of its own: the fresh one becomes it.
        fresh->name = "Model";
        newModel->SetLocalPosition(glm::vec3(0.f));
        modelTf = newModel;
        ChangeModel(modelIdx);
        return;
    }
    // Detach before destroying so the holder's child list only holds the new variants.
    std::vector<Transform*> old(holder->children().begin(), holder->children().end());
    for (Transform* c : old) {
        c->SetParent(nullptr, true);
        Destroy(c->gameObject());
    }
    newModel->SetLocalPosition(glm::vec3(0.f));
    std::vector<Transform*> moved(newModel->children().begin(), newModel->children().end());
    for (Transform* c : moved) c->SetParent(holder, false);
    newModel->SetParent(nullptr, true);
    Destroy(fresh);
    modelTf = holder;
    ChangeModel(modelIdx);
}

void People::StartUpgradeAnim() {
    Animator* a = animator.get();
    if (!a) a = GetComponent<Animator>();
    if (!a) return;
    if (a->GetCurrentStateName(0) != "Upgrade") a->SetTrigger("Upgrade");
}

// ---------------------------------------------------------------------------------------------
// Idle hop

void People::KillMove() {
    if (!moveSequence) return;
    moveSequence.Kill();
    moveSequence = Sequence();
    isMoving = false;
    glm::vec3 p = transform()->position();
    transform()->SetPosition({p.x, hopBase_, p.z});
}

void People::RandomMove() {
    if (isMoving || insideVehicle) return;
    isMoving = true;
    Transform* tf = transform();
    hopBase_ = tf->position().y;
    // Up by four frames' worth of a unit per second, down again, then a pause of 2-5 s.
    moveSequence = NewSequence();
    moveSequence.Append(DOMoveY(tf, hopBase_ + 4.f * Time::deltaTime(), 0.3f))
        .Append(DOMoveY(tf, hopBase_, 0.2f))
        .AppendInterval(Random::Range(2.f, 5.f))
        .OnComplete([this] {
            isMoving = false;
            moveSequence = Sequence();
            RandomMove();
        })
        .SetLink(this);
}

}  // namespace passengers
