#include "vehicles/VehicleSpawner.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "game/VehicleTypes.h"
#include "passengers/People.h"
#include "passengers/PeopleSpawner.h"
#include "vehicles/GameLink.h"
#include "vehicles/TrainMovement.h"
#include "vehicles/VehicleMovement.h"
#include "vehicles/VehicleUtil.h"

namespace vehicles {

namespace {
bool IsLevel(LevelType t) { return link::CurrentLevelType() == t; }
bool IsTrain() { return VehicleTypes::IsCoupled(link::CurrentVehicleType()); }
glm::vec3 RoadPos(int i) {
    engine::Transform* t = link::RoadPoint(i);
    return t ? t->position() : glm::vec3(0.f);
}
}  // namespace

int PreFillCount(int waiting, int capacity, float initPeoplePct) {
    const int P = waiting, C = capacity;
    int n = 0;
    if (initPeoplePct > 0.f) {
        n = static_cast<int>(initPeoplePct * C);
        if (C < n + P) n = static_cast<int>((C - P) * 0.9f);
    }
    if (C > 0 && static_cast<float>(P) / static_cast<float>(C) < 0.6f) n = static_cast<int>(0.95f * C) - P;
    return n;
}

int VehicleSpawner::CapacityFromArea(double area, const glm::vec3& footprint) {
    double cell = double(footprint.x) * double(footprint.z);
    if (cell <= 0.0) return 0;
    // std::nearbyint uses the current rounding mode, round-half-to-even by default.
    return static_cast<int>(std::nearbyint(area / cell));
}

void VehicleSpawner::Start() {
    peopleSpawner = passengers::PeopleSpawner::Instance();
    if (peopleSpawner) peopleTf = peopleSpawner->transform();
    if (engine::Transform* road = link::RoadTf())
        if (engine::Transform* parent = road->parent(); parent && parent->childCount() > 1) {
            groundWalls = parent->GetChild(1);
            if (groundWalls->childCount() > 1) {
                wallLeft = groundWalls->GetChild(0);
                wallRight = groundWalls->GetChild(1);
            }
        }
    levelCompletedSub_ = link::SubscribeLevelCompleted([this] { OnLevelCompleted(); }, this);
}

// A level must never leave the player in front of an empty stop: when no vehicle has stood at
// the stop for kStallSeconds of play (one could not be spawned, or cannot reach the stop), the
// level is lost, with the lose screen and its revive and skip.
void VehicleSpawner::Update() {
    if (!link::IsPlaying()) return;
    if (isBusStopped()) {
        noVehicleAtStop_ = 0.f;
        return;
    }
    noVehicleAtStop_ += engine::Time::deltaTime();
    if (noVehicleAtStop_ < kStallSeconds) return;
    noVehicleAtStop_ = 0.f;
    VehicleMovement* bus = currentBus;
    engine::Log::Error("vehicles", "level " + std::to_string(link::CurrentLevel()) + ": no vehicle at the stop for " +
                                       std::to_string(static_cast<int>(kStallSeconds)) + " s (" +
                                       (bus ? "\"" + bus->gameObject()->name + "\" cannot reach it" : "none left") +
                                       "); the level is lost");
    link::GameOver();
}

void VehicleSpawner::OnDestroy() {
    // The world goes with this scene: the next scene builds its own, however it was loaded (two
    // reloads in a row once left the second scene without a world, flagged as built by the first).
    isEnvInit = false;
    if (levelCompletedSub_) link::UnsubscribeLevelCompleted(levelCompletedSub_);
    levelCompletedSub_ = 0;
}

int VehicleSpawner::SpawnBuses(const std::vector<::VehicleData>& vehicleDatas) {
    trainList.clear();
    // A fresh list is served from its first head: an index left over from an earlier DoubleRoad
    // level of this scene would wake the wrong head (or none) and stall the level.
    trainIdx = 0;
    if (!isEnvInit) {
        link::BuildEnvironment();
        isEnvInit = true;
    }
    busList.clear();
    if (!IsLevel(LevelType::DoubleRoad)) SpawnTrainHead();
    int sum = 0;
    for (size_t i = 0; i < vehicleDatas.size(); ++i) sum += SpawnBus(static_cast<int>(i), vehicleDatas[i]);
    if (!trainList.empty() && trainIdx >= 0 && trainIdx < static_cast<int>(trainList.size()) && trainList[trainIdx])
        trainList[trainIdx]->gameObject()->SetActive(true);
    busCount = static_cast<int>(busList.size());
    SetQuayGuard(true);
    return sum;
}

int VehicleSpawner::SpawnBus(int _Index, const ::VehicleData& vehicleData) {
    const bool train = IsTrain();
    const bool doubleRoad = IsLevel(LevelType::DoubleRoad);
    const bool crossroad = IsLevel(LevelType::Crossroad);
    const bool bonus = IsLevel(LevelType::Bonus);
    // 1-2. Template.
    const int type = static_cast<int>(link::CurrentVehicleType());
    const TypeTemplates* pfs = type >= 0 && type < kVehicleTypeCount ? &typePfs[static_cast<size_t>(type)] : nullptr;
    const std::vector<Template>* list =
        !pfs ? nullptr : doubleRoad && _Index == 1 ? &pfs->secondRoadPfs : bonus ? &pfs->bonusPfs : &pfs->pfs;
    if (!list || list->empty()) {
        engine::Log::Error("vehicles", "no vehicle template for this level; nothing spawned");
        return 0;
    }
    engine::GameObject* pf = (*list)[std::min<size_t>(std::max(vehicleData.index, 0), list->size() - 1)];
    if (!pf) return 0;
    engine::GameObject* go = engine::Instantiate(pf, RoadPos(0), glm::quat(1.f, 0.f, 0.f, 0.f), nullptr);
    auto* bus = go->GetComponent<VehicleMovement>();
    if (!bus) {
        engine::Log::Error("vehicles", "vehicle template without VehicleMovement: " + pf->name);
        engine::Destroy(go);
        return 0;
    }
    // 3. Cabin variant.
    engine::Transform* cabins = go->transform()->Find("Cabins");
    int cabinIdx = vehicleData.cabinIndex;
    if (!cabins || cabinIdx >= cabins->childCount()) cabinIdx = -1;
    if (crossroad && cabinIdx >= 0) {
        bool allowed = false;
        for (auto& c : bus->crossroadCabins)
            if (c && c->GetSiblingIndex() == cabinIdx) allowed = true;
        if (!allowed) cabinIdx = -1;
    }
    if (cabins)
        for (engine::Transform* c : cabins->children()) c->gameObject()->SetActive(c->GetSiblingIndex() == cabinIdx);
    // A bus's kerb rails beyond its ends serve the kerbside stop; on the double road's island and
    // the bonus stop the crowd comes down to the lane all along, and they would wall it off. A
    // carriage stands docked at the island as at a platform (no lane between them): it keeps its
    // rails there, but not at the bonus stop, where it rides the outer line.
    if (engine::Transform* rails = go->transform()->Find("EdgeRails")) {
        if ((!train && doubleRoad) || bonus) {
            rails->gameObject()->SetActive(false);
        } else if (train && !doubleRoad) {
            // Coupled carriages: each one's rails would run past the doors of its neighbours, so
            // only the carriage at the stop shows them.
            rails->gameObject()->SetActive(false);
            bus->stopRails = rails;
        }
    }
    // 4. Configuration.
    bus->cabinIdx = cabinIdx;
    bus->speed = busSpeed;
    bus->capacity = CalcCapacity(go->transform(), cabinIdx);
    bus->popUpPf = popUpPf;
    bus->initPeoplePct = vehicleData.initSpawnPeoplePct;
    bus->moneyPopUpPf = MoneyPopUp;
    go->name = go->name + "_" + std::to_string(_Index);
    bus->spawner = this;
    bus->colorChangeThreshold = colorChangeThreshold;
    bus->expndColor = busExpndColor;
    bus->VehicleData = vehicleData;
    bus->Init();
    // 5. Colour.
    if (train && !doubleRoad) {
        SetTrainColor(colorIdx);
    } else {
        colorIdx = engine::Random::Range(0, static_cast<int>(busColors.size()));
    }
    if (colorIdx >= 0 && colorIdx < static_cast<int>(busColors.size()) && colorIdx < static_cast<int>(doorColors.size()))
        bus->SetColor(busColors[colorIdx], doorColors[colorIdx]);
    // 6-7.
    bus->levelIdx = _Index;
    if (crossroad) {
        bus->type = BusType::Out;
        if (bus->seatTf) bus->seatTf->gameObject()->SetActive(false);
        if (bus->doorTf) bus->doorTf->gameObject()->SetActive(false);
    }
    // 8-10.
    if (link::SpawnBalloons()) SpawnBalloons(bus);
    busList.push_back(bus);
    // The controller loads its first level before this spawner has run its own start-up.
    if (!peopleSpawner) peopleSpawner = passengers::PeopleSpawner::Instance();
    if (crossroad && peopleSpawner) peopleSpawner->AddWayfolkTo(bus, bus->capacity - 1);
    // 11. Placement.
    if (!train) {
        go->SetActive(false);
    } else if (doubleRoad) {
        SpawnTrainHead();
        if (trainParent) {
            trainParent->gameObject()->name += "_" + std::to_string(_Index);
            trainList.push_back(trainParent->gameObject()->GetComponent<TrainMovement>());
            // The second road's head stands until MoveNextBus puts it there and sends it off (it
            // may wake before that, and would drive for its zero target).
            if (_Index == 1 && trainList.back()) trainList.back()->move = false;
            SpawnTrainTrails(bus);
            if (trainParent->childCount() > 1 && colorIdx < static_cast<int>(busColors.size()))
                PaintFirstMaterial(trainParent->GetChild(1), busColors[colorIdx]);
            trainParent->gameObject()->SetActive(false);
        }
    } else {
        SpawnTrainTrails(bus);
    }
    // 12.
    if (train && bonus && trainParent) {
        glm::vec3 lp = go->transform()->localPosition();
        go->transform()->SetLocalPosition({lp.x, lp.y, 0.f});
        glm::vec3 hp = trainParent->position();
        trainParent->SetPosition({hp.x, hp.y, -7.65f});
        if (trainParent->childCount() > 1) trainParent->GetChild(1)->SetLocalScale({1.f, 1.f, 2.4f});
    }
    return crossroad ? bus->passengerCount : bus->capacity;
}

int VehicleSpawner::CalcCapacity(engine::Transform* tf, int cabinIdx) const {
    if (!tf) return 0;
    double area = 0.0;
    engine::Transform* cabins = tf->Find("Cabins");
    if (cabinIdx >= 0 && cabins && cabinIdx < cabins->childCount()) {
        if (engine::Transform* triggers = cabins->GetChild(cabinIdx)->Find("Triggers"))
            for (engine::Transform* group : triggers->children())
                for (engine::Transform* box : group->children())
                    area += double(box->localScale().x) * double(box->localScale().z);
    } else if (engine::Transform* roof = tf->Find("Roof")) {
        area = double(roof->localScale().x) * double(roof->localScale().z);
    }
    return CapacityFromArea(area, PassengerSize);
}

void VehicleSpawner::StartNextBus() {
    if (busCount == 0) {
        // Nothing could be spawned for this level (no template for its vehicle type and kind):
        // the level cannot be played, so it ends as a loss rather than an empty stop.
        engine::Log::Error("vehicles", "level " + std::to_string(link::CurrentLevel()) +
                                           ": no vehicle could be spawned; the level is lost");
        link::GameOver();
        return;
    }
    if (!busList.empty()) {
        currentBus = busList[0];
        if (currentBus) currentBus->gameObject()->SetActive(true);
        if (static_cast<int>(busList.size()) < busCount)
            Invoke("MoveNextBus", nextBusDelay, [this] { MoveNextBus(); });
        else
            MoveNextBus();
        return;
    }
    if (link::PeopleCount() > 0)
        StartCoroutine([]() -> engine::Routine {
            co_await engine::WaitForSecondsRealtime(1.5f);
            link::GameOver();  // ignored unless still Playing
        }());
}

void VehicleSpawner::MoveNextBus() {
    VehicleMovement* bus = currentBus;
    if (!bus) return;
    const int P = link::PeopleCount();
    if (P < 1) return;
    bus->gameObject()->SetActive(true);
    if (link::TestingIncrementalSkins()) bus->InitMoneyPopUp();
    const int C = bus->capacity;
    const bool crossroad = IsLevel(LevelType::Crossroad);
    if ((bus->levelIdx == busCount - 1 || 0.8f * C > P) && !crossroad) {
        int n = PreFillCount(P, C, bus->initPeoplePct);
        if (peopleSpawner && n > 0) peopleSpawner->AddWayfolkTo(bus, n);
    }
    if (bus->levelIdx == 1 && IsLevel(LevelType::DoubleRoad)) {
        engine::Transform* trail = bus->transform()->Find("WaterTrail");
        if (trail) trail->gameObject()->SetActive(false);
        if (engine::GameObject* road = engine::GameObject::Find("secondRoad" + std::to_string(link::CurrentEnvChild())))
            if (engine::Transform* wall = road->transform()->Find("Wall"))
                if (auto* col = wall->gameObject()->GetComponent<engine::Collider>()) col->SetEnabled(false);
        if (IsTrain()) {
            if (trainIdx >= 0 && trainIdx < static_cast<int>(trainList.size()))
                if (TrainMovement* head = trainList[trainIdx]) {
                    engine::Transform* ht = head->transform();
                    ht->SetPositionAndRotation({RoadPos(2).x, ht->position().y, secondRoadTrainZ},
                                               engine::Transform::EulerToQuat({0.f, 180.f, 0.f}));
                    // Turned about, the carriage trails towards -x: the head stops that far
                    // past the stopping point, so the carriage stands centred on the waiting crowd.
                    head->targetPos = {RoadPos(1).x + head->CarriageOffset(head->childIdx), ht->position().y,
                                       secondRoadTrainZ};
                    head->move = true;
                }
        } else {
            glm::vec3 stop = RoadPos(1);
            bus->SetTargetPos({stop.x + 2.f, stop.y, stop.z});
            bus->transform()->SetPositionAndRotation({RoadPos(2).x, -0.4f, secondRoadBusZ},
                                                     engine::Transform::EulerToQuat({0.f, 180.f, 0.f}));
        }
        if (trail) trail->gameObject()->SetActive(true);
        return;
    }
    if (IsTrain()) return;
    bus->SetTargetPos(RoadPos(1));
}

bool VehicleSpawner::isBusStopped() const {
    VehicleMovement* bus = currentBus;
    return bus && bus->stopIdx == 1 && !bus->canMove;
}

void VehicleSpawner::SetWallPos(float leftX, float rightX, engine::Transform* frontWall) {
    if (!wallLeft || !wallRight || !frontWall) return;
    auto* col = frontWall->gameObject()->GetComponent<engine::Collider>();
    if (!col) return;
    engine::Bounds b = col->bounds();
    glm::vec3 c = b.center, s = b.size();
    wallLeft->SetPosition({leftX, wallLeft->position().y, c.z});
    wallRight->SetPosition({rightX, wallRight->position().y, c.z});
    for (engine::Transform* w : {wallLeft.get(), wallRight.get()}) {
        glm::vec3 ls = w->localScale();
        w->SetLocalScale({ls.x, ls.y, s.z});
        if (auto* wc = w->gameObject()->GetComponent<engine::Collider>()) wc->SetEnabled(true);
    }
    EmptyBin();
}

void VehicleSpawner::SetQuayGuard(bool up) {
    engine::Transform* road = link::RoadTf();
    engine::Transform* guard = road ? road->Find("QuayGuard") : nullptr;
    if (!guard) return;
    if (auto* col = guard->gameObject()->GetComponent<engine::Collider>())
        col->SetEnabled(up && (link::DrivingLaneIsWater() || (IsTrain() && !IsLevel(LevelType::Bonus))));
}

// Returned, the walls stand at the middle of the stop in the lane the vehicle just left, right
// where the next one stops: solid there, they swept through the passengers aboard a vehicle
// driving in or out (those of an arriving full one piled at its rear end, and the wall's jump to
// that end on arrival shoved them into the end wall, where they stuck for good). So they hold
// nothing until a vehicle stands at the stop again.
void VehicleSpawner::ResetWallPos() {
    for (engine::Transform* w : {wallLeft.get(), wallRight.get()}) {
        if (!w) continue;
        glm::vec3 p = w->localPosition();
        w->SetLocalPosition({0.f, p.y, p.z});
        if (auto* wc = w->gameObject()->GetComponent<engine::Collider>()) wc->SetEnabled(false);
    }
}

void VehicleSpawner::ResetPeople() {
    if (!peopleTf) return;
    auto kids = peopleTf->children();
    for (engine::Transform* c : kids)
        if (auto* p = c->gameObject()->GetComponent<passengers::People>()) p->ResetBools();
}

void VehicleSpawner::ResetPeople(VehicleMovement* closing) {
    // An alighting vehicle's doors shut behind the last passenger out: nobody is boarding.
    if (!closing || closing->type == BusType::Out) return ResetPeople();
    if (!peopleTf) return;
    auto kids = peopleTf->children();
    for (engine::Transform* c : kids)
        if (auto* p = c->gameObject()->GetComponent<passengers::People>())
            p->DoorsClosing(closing, closing && closing->InDoorway(c->position()));
}

void VehicleSpawner::EmptyBin() {
    if (bin) engine::Destroy(bin.get());
    bin = engine::GameObject::Create("Bin");
}

void VehicleSpawner::DisablePeople() {
    if (!peopleTf) return;
    auto kids = peopleTf->children();
    for (int i = static_cast<int>(kids.size()) - 1; i >= 0; --i) {
        engine::GameObject* go = kids[i]->gameObject();
        if (auto* p = go->GetComponent<passengers::People>()) engine::Destroy(p);
        if (auto* col = go->GetComponent<engine::Collider>()) engine::Destroy(col);
        if (!bin) bin = engine::GameObject::Create("Bin");
        go->transform()->SetParent(bin->transform(), true);
    }
}

void VehicleSpawner::Haptic() {
    if (!hapticSessionEnd) return;
    StartCoroutine(HapticRoutine());
}

engine::Routine VehicleSpawner::HapticRoutine() {
    hapticSessionEnd = false;
    if (link::IsHapticOn()) link::Vibrate(engine::HapticImpact::Light);
    co_await engine::WaitForSeconds(hapticDelay);
    hapticSessionEnd = true;
}

void VehicleSpawner::ShowEmojis() { StartCoroutine(EmojiRoutine()); }

engine::Routine VehicleSpawner::EmojiRoutine() {
    if (!peopleTf || !emojiPf) co_return;
    int n = peopleTf->childCount();
    if (n == 0) co_return;
    int lo = (n + 6) / 7, hi = (n + 4) / 5;
    int count = engine::Random::Range(lo, hi);
    for (int i = 0; i < count; ++i) {
        if (!peopleTf || peopleTf->childCount() == 0 || !emojiPf) co_return;
        engine::Transform* who = peopleTf->GetChild(engine::Random::Range(0, peopleTf->childCount()));
        engine::GameObject* bubble = engine::Instantiate(emojiPf.get(), who->position() + glm::vec3(0.f, 1.5f, 0.f),
                                                         glm::quat(1.f, 0.f, 0.f, 0.f), who);
        if (bubble && bubble->transform()->childCount() > 0) {
            engine::Transform* variants = bubble->transform()->GetChild(0);
            if (variants->childCount() > 0)
                variants->GetChild(engine::Random::Range(0, variants->childCount()))->gameObject()->SetActive(true);
            FaceCamera(variants);
        }
        co_await engine::WaitForSeconds(emojiDelay);
    }
}

void VehicleSpawner::DestroyCurrentBus() {
    VehicleMovement* bus = currentBus;
    if (!bus) return;
    bus->canMove = false;
    std::erase_if(busList, [bus](const engine::Ref<VehicleMovement>& v) { return v.get() == bus; });
    engine::Destroy(bus->gameObject());
}

glm::vec3 VehicleSpawner::RandomPointIn(engine::Transform* tf) {
    glm::vec3 p = tf->position();
    glm::vec3 s = tf->localScale();
    float x = engine::Random::Range(p.x - s.x / 2.f + 0.2f, p.x + s.x / 2.f - 0.2f);
    float z = engine::Random::Range(p.z - s.z / 2.f + 0.2f, p.z + s.z / 2.f - 0.2f);
    return {x, 0.f, z};
}

void VehicleSpawner::SpawnBalloons(VehicleMovement* bus) {
    if (!bus || !balloonPf) return;
    engine::Transform* roof = bus->transform()->Find("Roof");
    if (!roof) return;
    engine::GameObject* holder = engine::GameObject::Create("Balloons", bus->transform());
    for (int i = 0; i < bus->capacity; ++i) {
        glm::vec3 p = RandomPointIn(roof);
        engine::Instantiate(balloonPf.get(), {p.x, roof->position().y - 1.f, p.z}, glm::quat(1.f, 0.f, 0.f, 0.f),
                            holder->transform());
    }
}

void VehicleSpawner::OnLevelCompleted() {
    busList.clear();
    // Every head of the finished level goes with its carriages (a DoubleRoad level has one per
    // vehicle; left behind, an empty locomotive would be taken for the next level's train).
    for (auto& h : trainList)
        if (h) engine::Destroy(h->gameObject());
    trainList.clear();
    if (trainParent) engine::Destroy(trainParent->gameObject());
    trainParent.reset();
}

// ---- the game controller's view ----

int VehicleSpawner::LevelIdxOf(bool old) const {
    VehicleMovement* v = old ? oldBus.get() : currentBus.get();
    return v ? v->levelIdx : -1;
}

void VehicleSpawner::SendOffRoad(bool old, float targetX) {
    VehicleMovement* v = old ? oldBus.get() : currentBus.get();
    if (!v) return;
    v->targetPos.x = targetX;
    v->moveRight = true;
}

TrainMovement* VehicleSpawner::ServedHead() const {
    if (!trainList.empty()) {
        if (trainIdx >= 0 && trainIdx < static_cast<int>(trainList.size())) return trainList[trainIdx].get();
        return nullptr;
    }
    return trainParent ? trainParent->gameObject()->GetComponent<TrainMovement>() : nullptr;
}

bool VehicleSpawner::HasTrain() const { return ServedHead() != nullptr; }

void VehicleSpawner::SendTrainOff(float targetX) {
    TrainMovement* tm = ServedHead();
    if (!tm) return;
    glm::vec3 p = tm->transform()->position();
    tm->targetPos = {targetX, p.y, p.z};
    tm->move = true;
    tm->destroy = true;
}

void VehicleSpawner::ActivateFirstVehicle() {
    if (!busList.empty() && busList[0]) busList[0]->gameObject()->SetActive(true);
}

void VehicleSpawner::SetFirstVehicleType(BusType t) {
    if (!busList.empty() && busList[0]) busList[0]->type = t;
}

void VehicleSpawner::MoveTrainIntoLevel(const RoadPoints& road, bool doubleRoad) {
    TrainMovement* tm = ServedHead();
    if (!tm) return;
    bool firstLong = !busList.empty() && busList[0] && busList[0]->trainType == TrainType::Long;
    glm::vec3 p = tm->transform()->position();
    tm->isLevelTransitionTrain = true;
    tm->targetPos = {p.x + road.stopLocalX - (firstLong ? tm->longTrainScale : tm->shortTrainScale) - 0.75f, p.y, p.z};
}

void VehicleSpawner::DriveFirstVehicleIn(const glm::vec3& startPos, float stopX) {
    if (busList.empty() || !busList[0]) return;
    VehicleMovement* v = busList[0];
    v->transform()->SetPosition(startPos);
    v->currBusStopMove = true;
    glm::vec3 p = v->transform()->position();
    v->targetPos = {stopX, p.y, p.z};
    v->isMoving = true;
}

int VehicleSpawner::CurrentBusCapacity() const { return currentBus ? currentBus->capacity : 0; }

void VehicleSpawner::ReplaceCurrentBus() {
    VehicleMovement* v = currentBus;
    if (!v) return;
    if (IsLevel(LevelType::Crossroad) && !IsTrain()) {
        // The revive has removed every passenger, those aboard the vehicles still waiting
        // too: they come again full, in their order, and the fresh current vehicle behind them.
        // The count still to unload is then what the vehicles carry (the floor grid's shortfall
        // is already in the count the controller restored).
        std::vector<engine::Ref<VehicleMovement>> waiting;
        for (auto& b : busList)
            if (b && b.get() != v) waiting.push_back(b);
        for (auto& w : waiting) {
            SpawnBus(w->levelIdx, w->VehicleData);
            std::erase_if(busList, [&](const engine::Ref<VehicleMovement>& b) { return b.get() == w.get(); });
            w->canMove = false;
            engine::Destroy(w->gameObject());
        }
        SpawnBus(v->levelIdx, v->VehicleData);
        DestroyCurrentBus();
        int aboard = 0;
        for (auto& b : busList)
            if (b) aboard += b->passengerCount;
        link::AddPeopleCount(aboard - link::PeopleCount());
        link::SetLastPeopleCount(aboard);
        return;
    }
    if (!IsTrain()) {
        SpawnBus(v->levelIdx, v->VehicleData);
        DestroyCurrentBus();
        return;
    }
    // Trains: the fresh carriage is coupled behind the last one (or, on a DoubleRoad level, to a
    // head of its own that takes the old head's place), and the head brings the next carriage
    // to serve to the stop: nothing else would move it, and the revived level would stand still.
    TrainMovement* oldHead = v->transform()->parent() ? v->transform()->parent()->gameObject()->GetComponent<TrainMovement>()
                                                      : nullptr;
    SpawnBus(v->levelIdx, v->VehicleData);
    DestroyCurrentBus();
    if (IsLevel(LevelType::DoubleRoad)) {
        TrainMovement* fresh = trainList.empty() ? nullptr : trainList.back().get();
        if (!fresh) return;
        trainList.pop_back();
        auto it = std::find_if(trainList.begin(), trainList.end(),
                               [oldHead](const engine::Ref<TrainMovement>& h) { return h.get() == oldHead; });
        if (it != trainList.end()) *it = fresh; else trainList.push_back(fresh);
        if (oldHead) engine::Destroy(oldHead->gameObject());
        // Each vehicle has its own head, served in vehicle order: the replacement is served
        // next, in the failed one's place.
        if (!busList.empty()) std::rotate(busList.rbegin(), busList.rbegin() + 1, busList.rend());
        fresh->gameObject()->SetActive(true);
        return;
    }
    if (oldHead && !busList.empty()) oldHead->ServeCarriage(busList[0]);
}

// ---- train operations ----

void VehicleSpawner::SpawnTrainHead() {
    if (!IsTrain()) return;
    const int type = static_cast<int>(link::CurrentVehicleType());
    engine::GameObject* pf = typePfs[static_cast<size_t>(type)].headPf.get();
    if (!pf) return;
    engine::GameObject* head = engine::Instantiate(pf, RoadPos(0), glm::quat(1.f, 0.f, 0.f, 0.f), nullptr);
    trainParent = head->transform();
    trainCurrPos = trainParent->childCount() > 0 ? trainParent->GetChild(0)->localScale().x : 0.f;
}

void VehicleSpawner::SpawnTrainTrails(VehicleMovement* bus) {
    if (!bus || !trainParent) return;
    // The carriage lengths are the head's (every head is one template); the scene is searched
    // only for a head without them.
    TrainMovement* tm = trainParent->GetComponent<TrainMovement>();
    if (!tm) tm = engine::FindObjectOfType<TrainMovement>(true);
    float longLen = tm ? tm->longTrainScale : 10.8f, shortLen = tm ? tm->shortTrainScale : 7.5f;
    bus->transform()->SetParent(trainParent, true);
    float h = (bus->trainType == TrainType::Long ? longLen : shortLen) * 0.5f;
    trainCurrPos += h + 0.7f;
    glm::vec3 lp = bus->transform()->localPosition();
    bus->transform()->SetLocalPosition({trainCurrPos, lp.y, lp.z});
    trainCurrPos += h;
}

void VehicleSpawner::SetTrainColor(int index) {
    if (isTrainColor) {
        colorIdx = engine::Random::Range(0, static_cast<int>(busColors.size()));
        index = colorIdx;
        isTrainColor = false;
    }
    if (trainParent && trainParent->childCount() > 1 && index >= 0 && index < static_cast<int>(busColors.size()))
        PaintFirstMaterial(trainParent->GetChild(1), busColors[index]);
}

}  // namespace vehicles
