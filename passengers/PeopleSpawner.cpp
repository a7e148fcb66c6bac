#include "passengers/PeopleSpawner.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "passengers/People.h"
#include "vehicles/VehicleMovement.h"
#include "vehicles/VehicleSpawner.h"
#include "passengers/GameLink.h"

using namespace engine;
using vehicles::Door;
using vehicles::VehicleMovement;
using vehicles::VehicleSpawner;

namespace passengers {

glm::vec3 PeopleSpawner::SpawnPosition{0.f};
Ref<PeopleSpawner> PeopleSpawner::instance_;

namespace {
// Waiting area per level kind: centre z and spread along x and z (world units).
struct WaitingArea {
    float centerZ, spreadX, spreadZ;
};
WaitingArea AreaFor(LevelType kind) {
    switch (kind) {
        // Between the bridge's railings (x +-7 about the stop, 13.8 apart inside): a passenger
        // placed beyond one slides down its outer face into the canal, and a crowd wider than the
        // deck walks past the railings' ends.
        case LevelType::Bridge: return {8.f, 12.f, 6.f};
        case LevelType::DoubleRoad: return {-2.2f, 20.f, 1.5f};
        default: return {0.5f, 15.f, 6.f};  // Simple, Bonus (Crossroad: nobody waits)
    }
}
}  // namespace

PeopleSpawner* PeopleSpawner::Instance() {
    if (!instance_) instance_ = FindObjectOfType<PeopleSpawner>();
    return instance_.get();
}

void PeopleSpawner::Awake() {
    if (!instance_) instance_ = this;
}

void PeopleSpawner::OnDestroy() {
    if (instance_.get() == this) instance_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Waiting crowd

bool PeopleSpawner::PrepareWayfolk(int idx, WaitingPlace& area) {
    pfIdx = idx;
    const std::string stopName = "busStop" + std::to_string(link::CurrentEnvChild());
    if (GameObject* stop = GameObject::Find(stopName))
        spawnX = stop->transform()->localPosition().x - 5.f;
    else
        Log::Warning("passengers", "no stop object \"" + stopName + "\"; the crowd waits at x " + std::to_string(spawnX));

    const LevelType kind = link::CurrentLevelType();
    const WaitingArea a = AreaFor(kind);
    spawnZ = a.centerZ;
    SpawnPosition = {spawnX, spawnY, a.centerZ};
    area = {a.centerZ, a.spreadX, a.spreadZ};
    return kind != LevelType::Crossroad;
}

glm::vec3 PeopleSpawner::DrawWaitingSpot(const WaitingPlace& area) const {
    float r1 = Random::Value();
    float r2 = Random::Value();
    return {spawnX + area.spreadX * (r1 - 0.5f), spawnY, area.centerZ + area.spreadZ * (r2 - 0.5f)};
}

void PeopleSpawner::SpawnWayfolk(int count, int idx) {
    FinishStaging();
    WaitingPlace area;
    if (!PrepareWayfolk(idx, area)) return;
    for (int i = 0; i < count; ++i) SpawnAt(DrawWaitingSpot(area));
}

void PeopleSpawner::StageWayfolk(int count, int idx) {
    FinishStaging();
    WaitingPlace area;
    if (!PrepareWayfolk(idx, area)) return;
    // Every draw a placing makes (the spot, the skin, the model) is made now, in the order
    // SpawnWayfolk makes them: the game's draws are the same as with the crowd placed at once.
    for (int i = 0; i < count; ++i) {
        Pick pick;
        const glm::vec3 at = DrawWaitingSpot(area);
        if (Choose(at, pick)) staged_.push_back(pick);
    }
    stagedNext_ = 0;
}

void PeopleSpawner::FinishStaging() { PlaceStaged(staged_.size()); }

void PeopleSpawner::PlaceStaged(size_t n) {
    // The cursor moves before each placing: a passenger's Awake may spawn or remove.
    while (n-- > 0 && stagedNext_ < staged_.size()) Place(staged_[stagedNext_++]);
    if (stagedNext_ >= staged_.size()) {
        staged_.clear();
        stagedNext_ = 0;
    }
}

People* PeopleSpawner::SpawnAt(const glm::vec3& position) {
    Pick pick;
    return Choose(position, pick) ? Place(pick) : nullptr;
}

bool PeopleSpawner::Choose(const glm::vec3& position, Pick& out) {
    link::SkinPtr drawn;
    GameObject* tpl = nullptr;
    if (link::TestingIncrementalSkins()) {
        std::vector<link::SkinPtr> skins = link::PlayerSkins();
        if (!skins.empty()) {
            drawn = skins[Random::Range(0, static_cast<int>(skins.size()))];
            if (drawn) tpl = drawn->skin.get();
        }
    }
    if (!tpl) {
        if (personPfs.empty()) {
            Log::Error("passengers", "PeopleSpawner has no passenger templates; nobody is placed");
            return false;
        }
        int i = std::clamp(pfIdx, 0, static_cast<int>(personPfs.size()) - 1);
        tpl = personPfs[i].get();
        if (!tpl) return false;
    }
    out.at = position;
    out.skin = drawn;
    out.tpl = tpl;
    // The draw the passenger's Awake would make.
    out.model = Random::Range(0, People::ModelVariants(tpl));
    return true;
}

People* PeopleSpawner::Place(const Pick& pick) {
    GameObject* tpl = pick.tpl.get();
    if (!tpl) return nullptr;
    const link::SkinPtr& drawn = pick.skin;
    People::SetNextModel(pick.model);
    GameObject* go = Instantiate(tpl, pick.at, Transform::EulerToQuat({0.f, 180.f, 0.f}));
    People::SetNextModel(-1);
    if (!go) return nullptr;
    People* p = go->GetComponent<People>();
    if (!p) {
        Log::Error("passengers", "passenger template \"" + tpl->name + "\" carries no People");
        Destroy(go);
        return nullptr;
    }
    if (drawn) p->SetSkin(drawn, false);
    go->transform()->SetParent(transform(), true);
    p->spawner = this;
    peopleList.push_back(p);
    return p;
}

// ---------------------------------------------------------------------------------------------
// Passengers placed aboard

std::vector<glm::vec3> PeopleSpawner::FloorGrid(const std::vector<FloorArea>& areas, float d, int count, float y) {
    std::vector<glm::vec3> out;
    if (count <= 0 || areas.empty() || d <= 0.f) return out;
    float minX = 1000.f, maxX = -1000.f, minZ = 1000.f, maxZ = -1000.f;
    for (const FloorArea& a : areas) {
        minX = std::min(minX, a.lx - a.sx / 2.f);
        maxX = std::max(maxX, a.lx + a.sx / 2.f);
        minZ = std::min(minZ, a.lz - a.sz / 2.f);
        maxZ = std::max(maxZ, a.lz + a.sz / 2.f);
    }
    const float h = d / 2.f;
    if (maxX - h < minX + h) return out;
    // Rows from the +x end, each row from -z; steps counted in whole cells so rounding of a
    // running sum never adds or drops a row.
    for (int row = 0;; ++row) {
        const float x = (maxX - h) - d * static_cast<float>(row);
        if (x < minX + h) break;
        for (int col = 0;; ++col) {
            const float z = (minZ + h) + d * static_cast<float>(col);
            if (z > maxZ - h) break;
            for (const FloorArea& a : areas) {
                if (x >= a.lx - a.sx / 2.f + h && x <= a.lx + a.sx / 2.f - h && z >= a.lz - a.sz / 2.f + h &&
                    z <= a.lz + a.sz / 2.f - h) {
                    out.push_back({x, y, z});
                    if (static_cast<int>(out.size()) >= count) return out;
                    break;
                }
            }
        }
    }
    return out;
}

void PeopleSpawner::AddWayfolkTo(VehicleMovement* bus, int count) {
    if (!bus) return;
    Transform* vt = bus->transform();

    std::vector<FloorArea> areas;
    auto addArea = [&](Transform* box) {
        const glm::vec3 lp = box->localPosition(), ls = box->localScale();
        areas.push_back({lp.x, lp.z, ls.x, ls.z});
    };
    if (bus->cabinIdx < 0) {
        if (Transform* roof = vt->Find("Roof")) addArea(roof);
    } else if (Transform* cabins = vt->Find("Cabins"); cabins && bus->cabinIdx < cabins->childCount()) {
        if (Transform* triggers = cabins->GetChild(bus->cabinIdx)->Find("Triggers"))
            for (Transform* group : triggers->children())
                for (Transform* box : group->children()) addArea(box);
    }
    if (areas.empty()) Log::Warning("passengers", "vehicle \"" + bus->gameObject()->name + "\" has no floor areas");

    VehicleSpawner* vs = bus->spawner ? bus->spawner.get() : link::BusSpawner();
    const float d = (vs ? vs->PassengerSize.x : 0.45f) + 0.05f;
    std::vector<glm::vec3> points = FloorGrid(areas, d, count, spawnY);

    // Nobody waits on a Crossroad level: the total is what the vehicles actually carry.
    if (link::CurrentLevelType() == LevelType::Crossroad)
        link::AddPeopleCount(static_cast<int>(points.size()) - count);

    for (const glm::vec3& local : points) {
        const glm::vec3 world = vt->TransformPoint(local);
        People* p = SpawnAt({world.x, spawnY, world.z});
        if (!p) continue;
        p->transform()->SetRotation(Transform::EulerToQuat({0.f, static_cast<float>(Random::Range(150, 250)), 0.f}));
        p->isPreSpawn = true;
        p->ChangeModel(Random::Value() > 0.5f ? 1 : 0);
        p->ChangeColor();
        bus->AddPassenger(p);
        if (Rigidbody* body = p->rb.get()) {
            body->SetDrag(1.f);
            body->SetVelocity(glm::vec3(0.f));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Skins

void PeopleSpawner::ChangePeopleSkins(bool changePeopleInside, bool changePeopleOutside) {
    ChangePeopleSkins(changePeopleInside, changePeopleOutside, link::PlayerSkins());
}

void PeopleSpawner::ChangePeopleSkins(bool changePeopleInside, bool changePeopleOutside,
                                      const std::vector<link::SkinPtr>& skins) {
    if (skins.empty()) return;
    FinishStaging();  // one draw per passenger of the whole crowd
    const int n = static_cast<int>(skins.size());
    std::vector<Ref<People>> snapshot = peopleList;
    for (const Ref<People>& ref : snapshot) {
        const link::SkinPtr& drawn = skins[Random::Range(0, n)];  // one draw per passenger
        People* p = ref.get();
        if (!p || !drawn) continue;
        if ((p->insideVehicle && changePeopleInside) || (!p->insideVehicle && changePeopleOutside))
            p->SetSkin(drawn, true);
    }
}

void PeopleSpawner::UpdatePeopleSkins(const std::string& id) {
    FinishStaging();
    std::vector<Ref<People>> snapshot = peopleList;
    for (const Ref<People>& ref : snapshot) {
        People* p = ref.get();
        if (!p || p->skinId() != id) continue;
        p->UpdateSkinParams();
        p->StartUpgradeAnim();
    }
}

// ---------------------------------------------------------------------------------------------
// Removal

void PeopleSpawner::RemoveCurrentWayfolk() {
    staged_.clear();  // not placed yet: nothing to destroy
    stagedNext_ = 0;
    for (const Ref<People>& ref : peopleList)
        if (People* p = ref.get()) Destroy(p->gameObject());
    peopleList.clear();
}

void PeopleSpawner::RemoveSpecificPassenger(People* p) {
    if (!p) return;
    std::erase_if(peopleList, [p](const Ref<People>& r) { return r.get() == p; });
    if (Rigidbody* body = p->rb.get()) body->SetIsKinematic(true);
}

const std::vector<GameObject*>& PeopleSpawner::BridgeTargets() {
    if (bridgeTargetsFrame_ != Time::frameCount()) {
        bridgeTargets_ = GameObject::FindGameObjectsWithTag("BridgeTarget");
        bridgeTargetsFrame_ = Time::frameCount();
    }
    return bridgeTargets_;
}

namespace {
// Seconds of boarding history the rate is measured over.
constexpr float kRateWindowS = 0.25f;
// 1/s: how fast the pace follows what the measured rate asks for, down and up.
constexpr float kSlowDownPerS = 12.f;
constexpr float kSpeedUpPerS = 3.f;
// Most the pace may be asked to grow by at once (the rate measured may be a lull).
constexpr float kMaxPaceStep = 1.25f;
// Walkers never slow below this share of their speed (they would stand in the doorway).
constexpr float kSlowestPace = 0.08f;
}  // namespace

void PeopleSpawner::SetLevel(int group, int vehicles, float crushRisk, float riskScale) {
    const float ramp = squeezeRampGroups > 0
                           ? std::clamp(static_cast<float>(group - 1) / static_cast<float>(squeezeRampGroups), 0.f, 1.f)
                           : 0.f;
    const float levelRisk =
        std::clamp((squeezeRiskFirst + (squeezeRiskLast - squeezeRiskFirst) * ramp) * riskScale, 0.f, 0.99f);
    // The last vehicle usually takes everyone left, so a level has one vehicle fewer to time.
    const int timed = std::max(1, vehicles - 1);
    const float vehicleRisk = 1.f - std::pow(1.f - levelRisk, 1.f / static_cast<float>(timed));
    const float gentleRisk = squeezeRiskGentle * std::max(crushRisk, 1e-3f);
    const float h = vehicleRisk > 0.f && squeezeRiskGrowth > 0.f
                        ? std::clamp(std::log(vehicleRisk / gentleRisk) / squeezeRiskGrowth, std::min(squeezeLeast, 0.f),
                                     squeezeMost)
                        : std::min(squeezeLeast, 0.f);
    auto lerp = [h](float a, float b) { return a + (b - a) * h; };
    squeeze_.rateFrom = lerp(squeezeGentle.rateFrom, squeezeHarsh.rateFrom);
    squeeze_.rateFull = std::max(0.01f, lerp(squeezeGentle.rateFull, squeezeHarsh.rateFull));
    squeeze_.paceDrop = std::clamp(lerp(squeezeGentle.paceDrop, squeezeHarsh.paceDrop), 0.f, 0.9f);
}

void PeopleSpawner::Update() {
    vehicles::VehicleSpawner* vs = link::BusSpawner();
    // Waiting passengers walk only while the serving vehicle stands at the stop: the rest of the
    // crowd is placed at once then (staging normally ends long before a vehicle has driven in).
    if (StagedCount() > 0)
        PlaceStaged(vs && vs->isBusStopped() ? staged_.size() : static_cast<size_t>(kStagedPerFrame));
    vehicles::VehicleMovement* bus = vs ? vs->currentBus.get() : nullptr;
    const bool boarding = bus && bus->type == BusType::In && bus->isStopped() && !bus->isDoorsClosed && bus->capacity > 0;
    if (!boarding || bus != paceBus_.get()) {
        paceBus_ = boarding ? bus : nullptr;
        boarded_.clear();
        pace_ = 1.f;
        if (!boarding) return;
    }
    const float now = engine::Time::time();
    boarded_.emplace_back(now, bus->passengerCount);
    while (boarded_.size() > 2 && boarded_[1].first <= now - kRateWindowS) boarded_.erase(boarded_.begin());
    const float seats = static_cast<float>(bus->capacity);
    const float fill = static_cast<float>(bus->passengerCount) / seats;
    if (squeezeFrom >= 1.f || fill < squeezeFrom || bus->passengerCount + link::PeopleCount() <= bus->capacity) {
        pace_ = 1.f;
        return;
    }
    const float span = now - boarded_.front().first;
    if (span < kRateWindowS * 0.5f) return;  // too little history to judge by yet
    const float rate = static_cast<float>(boarded_.back().second - boarded_.front().second) / span;
    const float t = std::clamp((fill - squeezeFrom) / (1.f - squeezeFrom), 0.f, 1.f);
    const float allowed = seats * (squeeze_.rateFrom + (squeeze_.rateFull - squeeze_.rateFrom) * t);
    // The flow follows the walkers' pace, so the pace that gives the allowed rate is about the
    // present pace scaled by allowed / measured. Slowing is prompt (a surge must not get in) and
    // speeding up gentle (a crowd bunched at a door would surge again); a cap that falls with the
    // fill keeps the pace from running ahead of the measurement.
    const float ratio = rate > 1e-3f ? allowed / rate : kMaxPaceStep;
    const float cap = 1.f - squeeze_.paceDrop * t;
    const float wanted = std::clamp(pace_ * std::min(ratio, kMaxPaceStep), kSlowestPace, cap);
    const float k = std::min(1.f, engine::Time::deltaTime() * (wanted < pace_ ? kSlowDownPerS : kSpeedUpPerS));
    pace_ += (wanted - pace_) * k;
}

}  // namespace passengers
