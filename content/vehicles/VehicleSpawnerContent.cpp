// The scene's VehicleSpawner, the vehicle template catalogue, the balloon and emoji templates,
// and the spawner's tuning table (assets/vehicles.json).
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "content/Content.h"
#include "content/vehicles/VehicleContent.h"
#include "economy/MoneyPopUp.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "game/VehicleTypes.h"
#include "vehicles/Balloon.h"
#include "vehicles/VehicleSpawner.h"

namespace content {

using engine::GameObject;

namespace {

const std::vector<VehicleShape>& BusShapes() {
    static const std::vector<VehicleShape> shapes = [] {
        std::vector<VehicleShape> out = {
        {"BusMini", false, 3.4f, 1.8f, 1.6f, {-0.7f}, false, {}},                                 // 30
        {"BusCity", false, 4.6f, 2.0f, 1.7f, {-1.4f, 1.0f}, false, {{0.5f, 0.5f}}},              // 45
        {"BusLong", false, 6.2f, 2.2f, 1.7f, {-2.2f, 0.2f, 2.2f}, false, {{0.4f, 0.6f}, {0.33f, 0.34f, 0.33f}}},  // 67
        {"BusDouble", false, 7.6f, 2.6f, 1.8f, {-2.8f, 0.f, 2.8f}, false, {{0.5f, 0.5f}}},       // 98
        {"BusCoach", false, 9.f, 3.f, 1.8f, {-3.4f, 0.f, 3.4f}, false, {{0.34f, 0.33f, 0.33f}}}, // 133
        };
        // A bus stands a lane's width off the kerb: the crowd spread beyond its ends (15 wide round
        // a point 5 behind the stop, 20 on the double road's island) steps down into the lane there
        // and, walking for the nearest door, ends up behind the bus, below its doors, for good.
        for (VehicleShape& v : out) v.edgeRails = 11.f;
        return out;
    }();
    return shapes;
}

// The quay edge lies 2 from the driving line (lane at z = -5.5, waiting strip from z = -3.5);
// a docked hull stops 0.12 short of it, less than a passenger's width, so nobody slips between.
constexpr float kDockedSide = 2.f - 0.12f;

const std::vector<VehicleShape>& BoatShapes() {
    static const std::vector<VehicleShape> shapes = {
        {"BoatSmall", true, 3.6f, 1.8f, 1.4f, {-0.6f}, true, {}, kDockedSide},                             // 32
        {"BoatFerry", true, 5.2f, 2.2f, 1.5f, {-1.5f, 1.3f}, true, {{0.5f, 0.5f}}, kDockedSide},           // 56
        {"BoatLarge", true, 7.5f, 2.6f, 1.6f, {-2.6f, 0.2f, 2.6f}, true, {{0.4f, 0.6f}}, kDockedSide},     // 96
        {"BoatCruise", true, 9.f, 3.f, 1.6f, {-3.4f, 0.f, 3.4f}, true, {{0.5f, 0.5f}}, kDockedSide},       // 133
    };
    return shapes;
}

// The second road has no quay (its lane is paved): the same boats, centred on their lane.
const std::vector<VehicleShape>& SecondRoadBoatShapes() {
    static const std::vector<VehicleShape> shapes = [] {
        std::vector<VehicleShape> out = BoatShapes();
        for (VehicleShape& s : out) {
            s.name = "SecondRoad/" + s.name;
            s.dockedSide = 0.f;
            // Sliding leaves here too: swung open across the narrow gap to the island they wall
            // off the crowd standing beside a door, and the last few never get in.
            s.swingDoors = false;
        }
        return out;
    }();
    return shapes;
}

// Train carriages: an outer length of 10.8 (Long) or 7.5 (Short), walls included, the lengths
// the head spaces its carriages by. Narrow like real carriages; capacities near the buses' of
// the same recipe index (30 / 45 / 67), so the recipes serve both.
VehicleShape Carriage(const char* name, TrainType type, float width, std::vector<float> doors,
                      std::vector<std::vector<float>> cabins) {
    VehicleShape s;
    s.name = name;
    s.length = (type == TrainType::Long ? 10.8f : 7.5f) - 2.f * 0.12f;
    s.width = width;
    s.height = 1.9f;
    s.doorX = std::move(doors);
    s.cabinSplits = std::move(cabins);
    s.trainType = type;
    s.carriage = true;
    // Alongside the platform, like a docked boat: no passenger-wide gap to fall into.
    s.dockedSide = kDockedSide;
    // Beyond its ends the platform edge drops into the track bed, where the coupling gaps, the
    // locomotive and the stop's side walls close every way back up to a door: the crowd pressed
    // past a carriage's ends must stay on the platform (the crowd spreads at most 10 each side
    // of the stop).
    s.edgeRails = 11.f;
    return s;
}

const std::vector<VehicleShape>& TrainShapes() {
    static const std::vector<VehicleShape> shapes = {
        Carriage("TrainShort", TrainType::Short, 1.2f, {-2.2f, 2.2f}, {{0.5f, 0.5f}}),                           // 43
        Carriage("TrainLong", TrainType::Long, 1.2f, {-3.6f, 0.f, 3.6f}, {{0.5f, 0.5f}, {0.34f, 0.33f, 0.33f}}),      // 63
        Carriage("TrainLongWide", TrainType::Long, 1.5f, {-3.6f, 0.f, 3.6f}, {{0.5f, 0.5f}, {0.34f, 0.33f, 0.33f}}),  // 78
    };
    return shapes;
}

const std::vector<VehicleShape>& SecondRoadTrainShapes() {
    static const std::vector<VehicleShape> shapes = [] {
        std::vector<VehicleShape> out = TrainShapes();
        for (VehicleShape& s : out) s.name = "SecondRoad/" + s.name;
        return out;
    }();
    return shapes;
}

std::vector<std::string> PathsOf(const std::vector<VehicleShape>& shapes) {
    std::vector<std::string> out;
    for (auto& s : shapes) out.push_back("Vehicles/" + s.name);
    return out;
}

// A balloon: the pivot (and the trigger that boarding passengers touch) sits a unit under the
// roof, the visible balloon floats above it on a string.
GameObject* BuildBalloon() {
    GameObject* root = GameObject::CreateTemplate("Balloon");
    root->layer = std::max(0, engine::Physics::NameToLayer("Balloon"));
    auto* rb = root->AddComponent<engine::Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetMass(0.05f);
    rb->SetDrag(1.f);
    auto* trig = root->AddComponent<engine::SphereCollider>(0.35f);
    trig->SetIsTrigger(true);
    root->AddComponent<vehicles::Balloon>();
    static const glm::vec4 colors[] = {{0.95f, 0.25f, 0.3f, 1.f}, {0.3f, 0.7f, 0.95f, 1.f}, {0.98f, 0.8f, 0.2f, 1.f}};
    static int next = 0;
    auto mat = std::make_shared<engine::Material>("Balloon", colors[next++ % 3]);
    GameObject* ball = engine::CreatePrimitive(engine::PrimitiveType::Sphere, "Ball", root->transform(), mat);
    ball->transform()->SetLocalPosition({0.f, 1.9f, 0.f});
    ball->transform()->SetLocalScale({0.45f, 0.55f, 0.45f});
    auto stringMat = std::make_shared<engine::Material>("String", glm::vec4(0.9f, 0.9f, 0.9f, 1.f));
    GameObject* str = engine::CreatePrimitive(engine::PrimitiveType::Cube, "String", root->transform(), stringMat);
    str->transform()->SetLocalPosition({0.f, 1.3f, 0.f});
    str->transform()->SetLocalScale({0.02f, 0.7f, 0.02f});
    return root;
}

// An emoji bubble: child 0 holds the face variants (one is switched on per bubble).
GameObject* BuildEmoji() {
    GameObject* root = GameObject::CreateTemplate("Emoji");
    GameObject* faces = GameObject::Create("Faces", root->transform());
    struct Face {
        const char* name;
        glm::vec4 color;
        float mouth;  // mouth tilt: frown negative
    };
    static const Face kFaces[] = {{"Angry", {0.95f, 0.3f, 0.2f, 1.f}, -1.f},
                                  {"Sad", {0.4f, 0.6f, 0.95f, 1.f}, -0.5f},
                                  {"Shocked", {0.98f, 0.85f, 0.2f, 1.f}, 0.f}};
    auto white = std::make_shared<engine::Material>("BubbleWhite", glm::vec4(1.f));
    white->unlit = true;
    auto dark = std::make_shared<engine::Material>("BubbleInk", glm::vec4(0.1f, 0.1f, 0.12f, 1.f));
    dark->unlit = true;
    for (const Face& f : kFaces) {
        GameObject* v = GameObject::Create(f.name, faces->transform());
        GameObject* bubble = engine::CreatePrimitive(engine::PrimitiveType::Quad, "Bubble", v->transform(), white);
        bubble->transform()->SetLocalScale({0.7f, 0.7f, 1.f});
        auto faceMat = std::make_shared<engine::Material>(std::string("Face") + f.name, f.color);
        faceMat->unlit = true;
        GameObject* face = engine::CreatePrimitive(engine::PrimitiveType::Quad, "Face", v->transform(), faceMat);
        face->transform()->SetLocalPosition({0.f, 0.f, -0.01f});
        face->transform()->SetLocalScale({0.5f, 0.5f, 1.f});
        for (float ex : {-0.1f, 0.1f}) {
            GameObject* eye = engine::CreatePrimitive(engine::PrimitiveType::Quad, "Eye", v->transform(), dark);
            eye->transform()->SetLocalPosition({ex, 0.07f, -0.02f});
            eye->transform()->SetLocalScale({0.06f, 0.08f, 1.f});
        }
        GameObject* mouth = engine::CreatePrimitive(engine::PrimitiveType::Quad, "Mouth", v->transform(), dark);
        mouth->transform()->SetLocalPosition({0.f, -0.1f, -0.02f});
        mouth->transform()->SetLocalScale({f.mouth == 0.f ? 0.08f : 0.2f, f.mouth == 0.f ? 0.1f : 0.04f, 1.f});
        mouth->transform()->SetLocalEulerAngles({0.f, 0.f, f.mouth * 12.f});
        v->SetActive(false);
    }
    return root;
}

glm::vec4 ParseColor(const nlohmann::json& j) {
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        glm::vec4 c{0, 0, 0, 1};
        for (size_t i = 0; i < j.size(); ++i) c[static_cast<int>(i)] = j[i].get<float>();
        return c;
    }
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (!s.empty() && s[0] == '#') s.erase(0, 1);
        if (s.size() == 6 || s.size() == 8) {
            glm::vec4 c{0, 0, 0, 1};
            for (size_t i = 0; i < s.size() / 2; ++i)
                c[static_cast<int>(i)] = std::stoi(s.substr(i * 2, 2), nullptr, 16) / 255.f;
            return c;
        }
    }
    throw std::invalid_argument("a colour is \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b(, a)] in 0..1");
}

}  // namespace

const std::vector<std::string>& BusTemplatePaths() {
    static const auto paths = PathsOf(BusShapes());
    return paths;
}
const std::vector<std::string>& BoatTemplatePaths() {
    static const auto paths = PathsOf(BoatShapes());
    return paths;
}
const std::vector<std::string>& TrainTemplatePaths() {
    static const auto paths = PathsOf(TrainShapes());
    return paths;
}
const std::vector<std::string>& SecondRoadTrainTemplatePaths() {
    static const auto paths = PathsOf(SecondRoadTrainShapes());
    return paths;
}
const std::vector<std::string>& SecondRoadBoatTemplatePaths() {
    static const auto paths = PathsOf(SecondRoadBoatShapes());
    return paths;
}

VehicleTuning DefaultVehicleTuning() {
    VehicleTuning t;
    t.busColors = {{1.f, 0.78f, 0.1f, 1.f}, {0.2f, 0.6f, 0.95f, 1.f}, {0.3f, 0.8f, 0.4f, 1.f}, {0.95f, 0.45f, 0.6f, 1.f}};
    t.doorColors = {{0.3f, 0.3f, 0.35f, 1.f}, {0.95f, 0.95f, 0.95f, 1.f}, {0.15f, 0.35f, 0.2f, 1.f}, {0.95f, 0.95f, 0.95f, 1.f}};
    return t;
}

bool ParseVehicleTuning(const std::string& jsonText, VehicleTuning& out, std::string& error) {
    VehicleTuning t = DefaultVehicleTuning();
    try {
        nlohmann::json j = nlohmann::json::parse(jsonText);
        if (!j.is_object()) throw std::invalid_argument("the table is a JSON object");
        auto colors = [&](const char* key, std::vector<glm::vec4>& dst) {
            if (!j.contains(key)) return;
            if (!j[key].is_array() || j[key].empty()) throw std::invalid_argument(std::string(key) + " is a non-empty list");
            dst.clear();
            for (auto& c : j[key]) dst.push_back(ParseColor(c));
        };
        colors("busColors", t.busColors);
        colors("doorColors", t.doorColors);
        if (t.doorColors.size() < t.busColors.size())
            throw std::invalid_argument("doorColors needs at least as many entries as busColors");
        if (j.contains("busExpndColor")) t.busExpndColor = ParseColor(j["busExpndColor"]);
        auto number = [&](const char* key, float& dst, float lo, float hi) {
            if (!j.contains(key)) return;
            float v = j[key].get<float>();
            if (!(v >= lo && v <= hi))
                throw std::invalid_argument(std::string(key) + " must lie in [" + std::to_string(lo) + ", " +
                                            std::to_string(hi) + "]");
            dst = v;
        };
        number("colorChangeThreshold", t.colorChangeThreshold, 0.f, 1.f);
        number("busSpeed", t.busSpeed, 0.001f, 10.f);
        number("nextBusDelay", t.nextBusDelay, 0.f, 30.f);
        number("busWaitTime", t.busWaitTime, 0.f, 30.f);
        number("hapticDelay", t.hapticDelay, 0.f, 5.f);
        number("emojiDelay", t.emojiDelay, 0.f, 5.f);
        number("secondRoadBusZ", t.secondRoadBusZ, -50.f, 50.f);
        number("secondRoadTrainZ", t.secondRoadTrainZ, -50.f, 50.f);
        if (j.contains("frictionMat")) {
            auto& f = j["frictionMat"];
            if (f.contains("dynamicFriction")) t.frictionDynamic = f["dynamicFriction"].get<float>();
            if (f.contains("bounciness")) t.frictionBounce = f["bounciness"].get<float>();
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    out = t;
    return true;
}

bool LoadVehicleTuning(const std::string& path, VehicleTuning& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    if (!ParseVehicleTuning(ss.str(), out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool RegisterVehicleContent(std::string& error) {
    auto tuning = std::make_shared<VehicleTuning>();
    if (!LoadVehicleTuning(AssetPath("vehicles.json"), *tuning, error)) return false;
    engine::Resources::RegisterAsset<VehicleTuning>(kVehicleTuningAsset, tuning);
    RegisterVehicleTemplates();
    engine::SceneManager::Register("Sandbox/Vehicles", BuildVehicleSandbox);
    return true;
}

void RegisterVehicleTemplates() {
    static bool done = false;
    if (done) return;
    done = true;
    for (auto* shapes : {&BusShapes(), &BoatShapes(), &SecondRoadBoatShapes(), &TrainShapes(), &SecondRoadTrainShapes()})
        for (const VehicleShape& s : *shapes)
            engine::Resources::RegisterTemplate("Vehicles/" + s.name, [s] { return BuildVehicleTemplate(s); });
    engine::Resources::RegisterTemplate(kTrainHeadPath, [] { return BuildTrainHead(); });
    engine::Resources::RegisterTemplate("Vehicles/Balloon", [] { return BuildBalloon(); });
    engine::Resources::RegisterTemplate("Vehicles/Emoji", [] { return BuildEmoji(); });
}

void BuildVehicles(engine::Scene&) {
    RegisterVehicleTemplates();
    auto tuning = engine::Resources::LoadAsset<VehicleTuning>(kVehicleTuningAsset);
    const VehicleTuning t = tuning ? *tuning : DefaultVehicleTuning();
    GameObject* go = GameObject::Create("VehicleSpawner");
    auto* sp = go->AddComponent<vehicles::VehicleSpawner>();
    auto load = [](const std::vector<std::string>& paths) {
        std::vector<vehicles::VehicleSpawner::Template> out;
        for (auto& p : paths)
            if (GameObject* t = engine::Resources::Load(p)) out.push_back(t);
        return out;
    };
    // Each vehicle type's templates, as its row of the vehicle-type table names them.
    for (int t = 0; t < kVehicleTypeCount; ++t) {
        const VehicleTypeInfo& row = VehicleTypes::Of(static_cast<VehicleType>(t));
        auto& pfs = sp->typePfs[static_cast<size_t>(t)];
        pfs.pfs = load(row.templates);
        pfs.secondRoadPfs = load(row.secondRoadTemplates);
        pfs.bonusPfs = load(row.bonusTemplates);
        if (!row.head.empty()) pfs.headPf = engine::Resources::Load(row.head);
    }
    sp->busColors = t.busColors;
    sp->doorColors = t.doorColors;
    sp->busExpndColor = t.busExpndColor;
    sp->colorChangeThreshold = t.colorChangeThreshold;
    sp->busSpeed = t.busSpeed;
    sp->nextBusDelay = t.nextBusDelay;
    sp->busWaitTime = t.busWaitTime;
    sp->hapticDelay = t.hapticDelay;
    sp->emojiDelay = t.emojiDelay;
    sp->secondRoadBusZ = t.secondRoadBusZ;
    sp->secondRoadTrainZ = t.secondRoadTrainZ;
    auto friction = std::make_shared<engine::PhysicMaterial>();
    friction->dynamicFriction = t.frictionDynamic;
    friction->staticFriction = t.frictionDynamic;
    friction->bounciness = t.frictionBounce;
    sp->frictionMat = friction;
    sp->balloonPf = engine::Resources::Load("Vehicles/Balloon");
    sp->emojiPf = engine::Resources::Load("Vehicles/Emoji");
    if (GameObject* money = engine::Resources::Load("MoneyPopUp")) sp->MoneyPopUp = money->GetComponent<economy::MoneyPopUp>();
}

}  // namespace content
