/*
 * Builds the world of a level: Init picks the environment and its templates, CreateEnvironment
 * restores a saved layout or lays out a new one, and further steps pave gaps and switch road
 * surfaces. A fresh layout goes stops, then bridges and roads, then buildings, because the later
 * steps read positions from the stops. Two lists carry data between the steps: Record fills
 * m_CurrentPfDatas for saving, and AddSidewalkEdges fills BRList for BRBetweenGround. Section
 * numbers tie it together, as stop i is child i of currentEnv and its kind comes from
 * SectionType(i).
 */
#include "world/EnvironmentSpawner.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "game/GameController.h"
#include "game/TData.h"
#include "game/VehicleTypes.h"
#include "world/CameraController.h"

using engine::GameObject;
using engine::Log;
using engine::Transform;

namespace {

const char* kTag = "world";

// Saved keys of the layouts.
constexpr Data kCityKey = Data::PfDatas;
constexpr Data kNatureKey = Data::NaturePfDatas;

// Name prefix a stop's first child carries for a section kind, also the prefix the saved
// layout's stop records are checked against.
const char* ChildNameFor(LevelType type) {
    switch (type) {
        case LevelType::Bridge: return "bridge";
        case LevelType::DoubleRoad: return "secondRoad";
        case LevelType::Crossroad: return "overRoad";
        default: return "Model";
    }
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Rounds halves to even (the default floating-point rounding mode).
int RoundHalfEven(float v) { return static_cast<int>(std::nearbyint(v)); }

std::string SavedText(Data key) { return TData::Get<std::string>(key); }
void SaveText(Data key, const std::string& text) { TData::Set(key, text); }

}  // namespace

// ============================================================================================
// Route, stops and sections
// ============================================================================================

void EnvironmentSpawner::Init() {
    envIdx_ = TData::Get<int>(Data::EnvIdx);
    if (envList.empty()) {
        Log::Error(kTag, "no environment templates: the world cannot be built");
        return;
    }
    if (envIdx_ < 0 || envIdx_ >= static_cast<int>(envList.size())) {
        Log::Warning(kTag, "saved environment index " + std::to_string(envIdx_) + " is out of range; using 0");
        envIdx_ = 0;
    }
    // Set after the range check, so the game controller gets the index in use here, not an
    // unusable saved one.
    GameController::EnvIdx = envIdx_;

    const std::string folder = "Buildings" + std::to_string(envIdx_);
    buildings.clear();
    // sGround is the paving piece for gaps, not a building; it is loaded by itself below.
    for (GameObject* tpl : engine::Resources::LoadAll(folder))
        if (tpl && tpl->name != "sGround") buildings.push_back(tpl);

    m_CurrentEnvironmentData = EnvironmentType{};
    bool found = false;
    if (m_EnvironmentData) {
        for (const EnvironmentType& e : m_EnvironmentData->m_EnvironmentsType)
            if (e.m_EnvironmentID == envIdx_) {
                m_CurrentEnvironmentData = e;
                found = true;
                break;
            }
        // The fallback entry also brings its own m_EnvironmentType, which picks the branch in
        // CreateEnvironment.
        if (!found && !m_EnvironmentData->m_EnvironmentsType.empty()) {
            Log::Warning(kTag, "no environment catalogue entry for index " + std::to_string(envIdx_) +
                                   "; using the first entry");
            m_CurrentEnvironmentData = m_EnvironmentData->m_EnvironmentsType.front();
            found = true;
        }
    }
    if (!found) Log::Warning(kTag, "the environment catalogue is empty; building a bare city");
    m_CurrentEnvironment = m_CurrentEnvironmentData.m_EnvironmentType;

    // Needed before CreateEnvironment, whose gap filling instantiates it.
    smallGround = engine::Resources::Load(folder + "/sGround");
    CreateEnvironment();

    if (auto* cam = engine::FindObjectOfType<CameraController>()) cam->Init();

    CreateCurve();
    // Where the driving lane is water (boats) the double-road islands end at a flat quay edge
    // instead of a ramp down into it (switched before the ground is coloured, which only reaches
    // active pieces).
    if (!VehicleTypes::Of(GameController::vehicleType()).roadFloor)
        for (int i = 0; i < busStopCount; ++i)
            if (GameObject* road = GameObject::Find("secondRoad" + std::to_string(i))) {
                Transform* ramp = road->transform()->Find("IslandRamp");
                Transform* quay = road->transform()->Find("IslandQuay");
                // Both pieces must exist, or a road could lose its ramp and get nothing in return.
                if (ramp && quay) {
                    ramp->gameObject()->SetActive(false);
                    quay->gameObject()->SetActive(true);
                }
            }
    ConstanGroundSetColor();
    ChangeGroundModel(GameController::vehicleType());
}

// Restored and fresh layouts both leave their stops under currentEnv and their open edges in
// BRList, so the gap filling after the switch works alike for both.
void EnvironmentSpawner::CreateEnvironment() {
    GameObject* tpl = envList[static_cast<size_t>(envIdx_)].get();
    if (!tpl) {
        Log::Error(kTag, "environment template " + std::to_string(envIdx_) + " is missing");
        return;
    }
    currentEnv = engine::Instantiate(tpl);
    m_CurrentPfDatas.clear();
    BRList.clear();
    gapPieces_ = 0;

    switch (m_CurrentEnvironment) {
        case EEnvironmentType::BEACH:
            // A beach world is laid out afresh at every scene load: nothing is saved.
            CreateBusStops();
            SpawnSecondBR();
            SpawnBuildings(m_BuildingLimits, 4.f);
            SpawnProps(200);
            break;
        case EEnvironmentType::NATURE: CreateNature(); break;
        case EEnvironmentType::CITY: CreateCity(); break;
    }
    BRBetweenGround();
    // Attached with its world placement kept, so the stops do not move.
    currentEnv->transform()->SetParent(transform(), true);
    m_CurrentPfDatas.clear();
}

void EnvironmentSpawner::CreateCity() { CreateSavedOrFresh(kCityKey, &EnvironmentSpawner::CreateRandomCity); }
void EnvironmentSpawner::CreateNature() { CreateSavedOrFresh(kNatureKey, &EnvironmentSpawner::RandomNature); }

// Three cases lead to the fresh routine: no saved text, a layout that does not match the current
// sections, and text that cannot be parsed. The fresh routine then saves under the same key and so
// replaces the old layout.
void EnvironmentSpawner::CreateSavedOrFresh(Data key, void (EnvironmentSpawner::*fresh)()) {
    std::string text = SavedText(key);
    if (!text.empty() && CheckChangeLevelData()) {
        if (CreateEnvironmentFromData(text)) return;
        // Unreadable text would otherwise be restored as an empty world at every reload.
        Log::Warning(kTag, std::string("the saved layout under ") + KeyName(key) +
                               " cannot be read; it is discarded and a fresh world is laid out");
    }
    (this->*fresh)();
}

// The stops have to be recorded first: CheckChangeLevelData reads the first busStopCount records
// as stops. Saving comes before BRBetweenGround, so gap pieces are not part of the text.
void EnvironmentSpawner::CreateRandomCity() {
    CreateBusStops();
    SpawnSecondBR();
    SpawnBuildings(m_BuildingLimits, 4.f);
    SaveText(kCityKey, PfDatas(m_CurrentPfDatas).SaveToString());
}

void EnvironmentSpawner::RandomNature() {
    CreateBusStops();
    SpawnSecondBR();
    SpawnBuildings(m_BuildingLimits, 4.f);
    SpawnProps(300);
    SaveText(kNatureKey, PfDatas(m_CurrentPfDatas).SaveToString());
}

// Goes from section to recipe to kind: with bridgeDataFromLvl {0, 3}, section 1 takes the type of
// levelDatasVariety[3]. An index out of range at either step, or no controller, gives Simple, so
// callers can pass any i.
LevelType EnvironmentSpawner::SectionType(int i) const {
    if (i < 0 || i >= static_cast<int>(bridgeDataFromLvl.size())) return LevelType::Simple;
    GameController* gc = GameController::Instance();
    if (!gc) return LevelType::Simple;
    int recipe = bridgeDataFromLvl[static_cast<size_t>(i)];
    if (recipe < 0 || recipe >= static_cast<int>(gc->levelDatasVariety.size())) return LevelType::Simple;
    return gc->levelDatasVariety[static_cast<size_t>(recipe)].levelType;
}

// Falls back to the first entry when none fits; CreateBusStops notices by comparing the type. Null
// means that the catalogue is absent or empty.
const BusStopData* EnvironmentSpawner::StopCatalogueEntry() const {
    if (!m_BusStopData || m_BusStopData->m_BusStopsData.empty()) return nullptr;
    for (const BusStopData& d : m_BusStopData->m_BusStopsData)
        if (d.m_BusStopType == m_CurrentEnvironment) return &d;
    return &m_BusStopData->m_BusStopsData.front();
}

// Places the stops one per section towards -x: a spacing of 50 and a count of 4 give x = 0, -50,
// -100 and -150. A length of zero or less, or no environment, places none.
void EnvironmentSpawner::CreateBusStops() {
    const float total = busStopSpacing * static_cast<float>(busStopCount);
    if (total <= 0.f || !currentEnv) return;
    const BusStopData* entry = StopCatalogueEntry();
    if (entry && entry->m_BusStopType != m_CurrentEnvironment)
        Log::Warning(kTag, std::string("no stop catalogue entry for ") + ToString(m_CurrentEnvironment) +
                               "; using the first entry");
    float sum = 0.f;
    int i = 0;
    Transform* env = currentEnv->transform();
    while (sum < total) {
        GameObject* tpl = nullptr;
        if (entry && !entry->m_BusStopPfs.empty())
            tpl = entry->m_BusStopPfs[static_cast<size_t>(
                                           engine::Random::Range(0, static_cast<int>(entry->m_BusStopPfs.size())))]
                      .get();
        glm::vec3 pos{-sum, 0.f, NoBridgebusStopZ};
        LevelType kind = SectionType(i);
        // A double road overrides the catalogue's choice with one of two stops, at even odds. If
        // that load finds nothing, the fallback below steps in.
        if (kind == LevelType::DoubleRoad)
            tpl = engine::Resources::Load(engine::Random::Range(0.f, 100.f) > 50.f ? "BusStops/Bench" : "BusStops/Lights");
        if (!tpl && m_BusStopData) {
            // An empty entry would leave a hole in the stops, which the sections are counted by.
            for (const BusStopData& d : m_BusStopData->m_BusStopsData)
                if (!d.m_BusStopPfs.empty() && (tpl = d.m_BusStopPfs.front().get())) break;
            if (tpl) Log::Warning(kTag, "no stop template for section " + std::to_string(i) + "; using " + tpl->name);
        }
        if (!tpl) {
            Log::Error(kTag, "no stop template at all; the world has no stop for section " + std::to_string(i));
            ++i;
            sum += busStopSpacing;
            continue;
        }
        GameObject* stop = engine::Instantiate(tpl, pos, glm::quat(1, 0, 0, 0), env);
        // Puts the stop at child slot i, ahead of whatever the environment template already holds;
        // SpawnStructure and IsNearBridge look stops up by that slot.
        stop->transform()->SetSiblingIndex(i);
        stop->name = "busStop" + std::to_string(i);
        const char* childName = ChildNameFor(kind);
        if (stop->transform()->childCount() > 0) stop->transform()->GetChild(0)->gameObject()->name = childName;
        glm::vec3 lp = stop->transform()->localPosition();
        if (kind == LevelType::Bridge) lp.z = bridgebusStopZ;
        else if (kind == LevelType::DoubleRoad) lp.z = roadBusStopZ;
        stop->transform()->SetLocalPosition(lp);
        // Recorded after the z shift so that the saved position is final. childName is what
        // CheckChangeLevelData compares at a later load.
        Record(stop, stop->name, "BusStops/" + tpl->name, i, childName);
        ++i;
        sum += busStopSpacing;
    }
}

// Runs after CreateBusStops, since each structure takes its x from its section's stop. The edges
// are collected so that the paving breaks off at the structure.
void EnvironmentSpawner::SpawnSecondBR() {
    for (int i = 0; i < busStopCount; ++i) {
        GameObject* s = nullptr;
        switch (SectionType(i)) {
            case LevelType::Bridge: s = SpawnBridge(i); break;
            case LevelType::DoubleRoad: s = SpawnSecondRoad(i); break;
            case LevelType::Crossroad: s = SpawnOverRoad(i); break;
            default: break;
        }
        if (s) AddSidewalkEdges(s);
    }
}

GameObject* EnvironmentSpawner::SpawnBridge(int i) { return SpawnStructure(i, bridgePf.get(), "bridge", "Bridges/"); }
GameObject* EnvironmentSpawner::SpawnSecondRoad(int i) {
    return SpawnStructure(i, secondRoadPf.get(), "secondRoad", "Roads/");
}
GameObject* EnvironmentSpawner::SpawnOverRoad(int i) { return SpawnStructure(i, overRoadPf.get(), "overRoad", "Roads/"); }

GameObject* EnvironmentSpawner::SpawnStructure(int i, GameObject* pf, const char* baseName, const char* folder) {
    if (!pf || !currentEnv) {
        Log::Warning(kTag, std::string("no ") + baseName + " template for section " + std::to_string(i));
        return nullptr;
    }
    Transform* env = currentEnv->transform();
    if (i >= env->childCount()) return nullptr;
    // The structure sits 5 units further along the route than its stop: a stop at -50 gives -55.
    float x = env->GetChild(i)->localPosition().x - 5.f;
    GameObject* s = engine::Instantiate(pf, glm::vec3(x, 0.f, 0.f), glm::quat(1, 0, 0, 0));
    s->name = baseName + std::to_string(i);
    Record(s, s->name, folder + pf->name, 0, baseName);
    return s;
}

// Objects without a Sidewalk, and sides left unset, add nothing.
void EnvironmentSpawner::AddSidewalkEdges(GameObject* go) {
    if (!go) return;
    if (Sidewalk* sw = go->GetComponent<Sidewalk>()) {
        if (sw->FirstSide) BRList.push_back(sw->FirstSide);
        if (sw->SecondSide) BRList.push_back(sw->SecondSide);
    }
}

// Sorts the edges along the route and paves between them in pairs. Say the environment has edges
// at 20 and -180 and a structure has -45 and -65: the pairs are 20 to -45 and -65 to -180, and the
// structure's own width stays free.
void EnvironmentSpawner::BRBetweenGround() {
    if (currentEnv) AddSidewalkEdges(currentEnv.get());
    // Empty references must go before the sort, which reads each position.
    std::erase_if(BRList, [](const engine::Ref<Transform>& t) { return !t; });
    std::stable_sort(BRList.begin(), BRList.end(), [](const engine::Ref<Transform>& a, const engine::Ref<Transform>& b) {
        return a->position().x > b->position().x;
    });
    // Edges pair up in order along the route; an odd one out has no partner to pave towards.
    for (size_t k = 0; k + 1 < BRList.size(); k += 2) {
        Transform* a = BRList[k].get();
        Transform* b = BRList[k + 1].get();
        float d = glm::distance(a->position(), b->position());
        // FillGap puts its first piece 5 units in, so gaps no longer than that are left alone.
        if (d > 5.f) FillGap(a, b, d);
    }
    BRList.clear();
}

void EnvironmentSpawner::FillGap(Transform* a, Transform* b, float d) {
    if (!smallGround) {
        Log::Warning(kTag, "no gap ground piece in the building set; gaps stay open");
        return;
    }
    const glm::vec3 pa = a->position();
    // The share of the distance that runs along x, with its sign: -1 when b lies straight ahead of
    // a, so growing offsets lead towards -x.
    const float u = (b->position().x - pa.x) / d;
    float offset = 5.f;
    do {
        GameObject* piece = engine::Instantiate(smallGround.get());
        piece->transform()->SetParent(transform(), true);
        glm::vec3 sc = piece->transform()->localScale();
        // A piece wider than twice the gap rounds to no piece at all (and an unbounded width):
        // lay one piece of the gap's width instead.
        int n = sc.x > 0.f ? RoundHalfEven(d / sc.x) : 1;
        if (n < 1) n = 1;
        // Stretches or shrinks the pieces to share the gap evenly. With d = 25 and a scale of 10,
        // 2.5 rounds to 2 and each becomes 12.5 wide; offsets 5 and 17.5 are used, and 30 ends the
        // loop.
        sc.x = d / static_cast<float>(n);
        piece->transform()->SetLocalScale(sc);
        piece->transform()->SetPosition({pa.x + offset * u, -0.41f, 1.22f});
        ++gapPieces_;
        offset += sc.x;
    } while (offset < d);
}

// The surfaces come from the vehicle type's row of the vehicle-type table: the route's variant
// in every segment and whether the road's floor collider stays (boats float, nothing stands on
// the water). Each second road shows its own through its RoadModelChanger.
void EnvironmentSpawner::ChangeGroundModel(VehicleType vehicleType) {
    const VehicleTypeInfo& info = VehicleTypes::Of(vehicleType);
    if (!info.roadFloor) {
        // The scene object "Road" (the road markers); the controller's reference when it has one.
        GameObject* road = nullptr;
        if (GameController* gc = GameController::Instance(); gc && gc->roadTf) road = gc->roadTf->gameObject();
        if (!road) road = GameObject::Find("Road");
        if (road)
            if (auto* col = road->GetComponent<engine::Collider>()) col->SetEnabled(false);
    }
    if (transform()->childCount() == 0) return;
    // The route is expected as the first child; CreateCurve relies on the same order.
    Transform* route = transform()->GetChild(0);
    if (route->childCount() == 0) return;
    // The variant's index in the first segment, used in every segment (all share one order).
    Transform* firstModels = route->GetChild(0)->Find("Models");
    if (!firstModels) return;
    int k = -1;
    for (int c = 0; c < firstModels->childCount() && k < 0; ++c)
        if (firstModels->GetChild(c)->gameObject()->name == info.routeSurface) k = c;
    // An unknown surface name leaves the segments as they are instead of hiding every variant.
    if (k < 0) return;
    for (Transform* seg : route->children()) {
        Transform* models = seg->Find("Models");
        if (!models) continue;
        for (int c = 0; c < models->childCount(); ++c) models->GetChild(c)->gameObject()->SetActive(c == k);
    }
}

// Copies the colour of Ground1 onto the objects tagged ConstantGround that have a renderer. It has
// to follow CreateEnvironment so that spawned pieces are found too, and it does nothing without a
// source material.
void EnvironmentSpawner::ConstanGroundSetColor() {
    GameObject* ground = GameObject::Find("Ground1");
    engine::MeshRenderer* src = ground ? ground->GetComponent<engine::MeshRenderer>() : nullptr;
    if (!src || !src->sharedMaterial()) return;
    const glm::vec4 color = src->sharedMaterial()->color;
    for (GameObject* go : GameObject::FindGameObjectsWithTag("ConstantGround"))
        if (auto* r = go->GetComponent<engine::MeshRenderer>()) r->material()->color = color;
}

// True means the saved layout may be used. Just the kind of each section is compared: if section 1
// is now a bridge but record 1 says "Model", the answer is false and a new world is laid out.
bool EnvironmentSpawner::CheckChangeLevelData() {
    const PfDatas* saved = ParseLayout(SavedText(kCityKey));
    if (!saved) saved = ParseLayout(SavedText(kNatureKey));
    // With nothing readable there is nothing to compare; CreateSavedOrFresh then attempts the
    // restore, which reports the parse error and leads to a fresh layout.
    if (!saved) return true;
    for (int i = 0; i < busStopCount; ++i) {
        // A layout with fewer stop records than sections cannot serve this sequence.
        if (i >= static_cast<int>(saved->datas.size())) return false;
        if (!StartsWith(saved->datas[static_cast<size_t>(i)].childName, ChildNameFor(SectionType(i)))) return false;
    }
    return true;
}

// The result points into the cache below and holds until a call with different text; repeated
// calls with the same text share one parse. Null means failure, and why, if given, receives the
// reason.
const PfDatas* EnvironmentSpawner::ParseLayout(const std::string& text, std::string* why) {
    if (text.empty()) {
        if (why) *why = "empty text";
        return nullptr;
    }
    // Kept for the process: the key is the whole text, so a changed save is parsed afresh.
    static struct {
        std::string text;
        PfDatas parsed;
        bool ok = false;
        std::string why;
    } last;
    if (text != last.text) {
        last.text = text;
        last.parsed = {};
        last.why.clear();
        last.ok = PfDatas::TryParse(text, last.parsed, &last.why);
    }
    if (why) *why = last.why;
    return last.ok ? &last.parsed : nullptr;
}

// Takes world position and rotation but local scale, the same mix CreateEnvironmentFromData puts
// back. Call it once the object is in its final place, as later moves are not picked up.
void EnvironmentSpawner::Record(GameObject* go, const std::string& name, const std::string& path, int siblingIdx,
                                const std::string& childName) {
    Transform* t = go->transform();
    m_CurrentPfDatas.emplace_back(name, path, t->position(), t->rotation(), t->localScale(), siblingIdx, childName);
}
