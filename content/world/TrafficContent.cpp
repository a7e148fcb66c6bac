// Cars and background boats in the world's low-poly style: one baked mesh on the template's
// root each (the crossing car's collider is fitted to it), no colliders of their own (the
// background traffic touches nothing).
//
// Template frame: the vehicle faces +z, its wheels stand on y = 0.1 (the background lane puts
// the root at y = -0.55, 0.15 under the road top; a crossing car's root is at the top of the
// over road's lane, so it rolls 0.1 above it). Background templates are turned +90 degrees
// about y, so they drive towards +x, from the exit side to the entry side, like oncoming
// traffic; crossing cars are turned -90 degrees when they are placed and run towards -x.
#include "content/world/TrafficContent.h"

#include "content/Content.h"
#include "content/passengers/PassengerContent.h"
#include "content/world/WorldKit.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/physics/Physics.h"
#include "world/Car.h"
#include "world/CarSpawner.h"

namespace content {

using engine::GameObject;
using namespace content::world;

namespace {

const glm::vec4 kGlassTint = Hex(0x9ED3EA);
const glm::vec4 kTyre = Hex(0x1E1F24);
const glm::vec4 kChrome = Hex(0xC8CCD2);
const glm::vec4 kLamp = Hex(0xFFF2B0);
const glm::vec4 kTail = Hex(0xD2352B);

engine::MeshPtr WheelMesh() { return engine::Primitives::Cylinder(0.5f, 1.f, 10); }

struct CarLook {
    const char* name;
    glm::vec4 body;
    float length, width;     // along z and x
    float bodyH;             // lower body height
    float cabinLen, cabinH;  // the glass-house on top
    float cabinZ;            // cabin centre along z (0 = middle)
    bool taxiSign = false;
    bool openBed = false;    // a pickup's load bed behind the cab
};

engine::MeshPtr CarMesh(const CarLook& c) {
    const float wheelR = 0.33f, ground = 0.1f;
    const float bodyY = ground + 0.18f;  // underside of the body
    Baker b;
    b.Box({0.f, bodyY + c.bodyH * 0.5f, 0.f}, {c.width, c.bodyH, c.length}, c.body);
    const float cabinY = bodyY + c.bodyH + c.cabinH * 0.5f;
    b.Box({0.f, cabinY, c.cabinZ}, {c.width * 0.9f, c.cabinH, c.cabinLen}, c.body * 0.92f);
    // Glass all round the cabin, a little proud of its faces.
    b.Box({0.f, cabinY + 0.02f, c.cabinZ}, {c.width * 0.92f, c.cabinH * 0.62f, c.cabinLen - 0.3f}, kGlassTint);
    b.Box({0.f, cabinY + 0.02f, c.cabinZ}, {c.width * 0.8f, c.cabinH * 0.62f, c.cabinLen + 0.04f}, kGlassTint);
    if (c.openBed) {
        const float bedZ = -c.length * 0.5f + (c.length * 0.5f + c.cabinZ - c.cabinLen * 0.5f) * 0.5f;
        b.Box({0.f, bodyY + c.bodyH + 0.01f, bedZ}, {c.width * 0.82f, 0.04f, c.length * 0.4f}, Hex(0x5B4636));
    }
    // Lamps, bumpers.
    for (float x : {-c.width * 0.32f, c.width * 0.32f}) {
        b.Box({x, bodyY + c.bodyH * 0.6f, c.length * 0.5f + 0.01f}, {0.3f, 0.14f, 0.04f}, kLamp);
        b.Box({x, bodyY + c.bodyH * 0.6f, -c.length * 0.5f - 0.01f}, {0.3f, 0.12f, 0.04f}, kTail);
    }
    b.Box({0.f, bodyY + 0.08f, c.length * 0.5f + 0.04f}, {c.width * 0.95f, 0.14f, 0.08f}, kChrome);
    b.Box({0.f, bodyY + 0.08f, -c.length * 0.5f - 0.04f}, {c.width * 0.95f, 0.14f, 0.08f}, kChrome);
    if (c.taxiSign) b.Box({0.f, bodyY + c.bodyH + c.cabinH + 0.1f, c.cabinZ}, {0.5f, 0.18f, 0.25f}, Hex(0xFFFFFF));
    // Wheels: axis along x.
    const float wz = c.length * 0.5f - 0.75f;
    for (float x : {-c.width * 0.5f + 0.1f, c.width * 0.5f - 0.1f})
        for (float z : {-wz, wz})
            b.Mesh(WheelMesh(), {x, ground + wheelR, z}, {wheelR * 2.f, 0.26f, wheelR * 2.f}, kTyre, {0.f, 0.f, 90.f});
    return b.Build(std::string("Car") + c.name);
}

const std::vector<CarLook>& CarLooks() {
    static const std::vector<CarLook> looks = {
        {"Sedan", Hex(0xE4573D), 4.2f, 1.8f, 0.55f, 2.1f, 0.55f, -0.2f},
        {"Taxi", Hex(0xF5C84C), 4.3f, 1.8f, 0.55f, 2.2f, 0.55f, -0.2f, true},
        {"Hatch", Hex(0x3D7BE4), 3.5f, 1.7f, 0.55f, 2.f, 0.6f, -0.3f},
        {"Van", Hex(0xF4F4F0), 4.8f, 1.95f, 0.7f, 3.6f, 0.95f, -0.4f},
        {"Pickup", Hex(0x4E9F5B), 4.9f, 1.9f, 0.6f, 1.6f, 0.6f, 0.9f, false, true},
    };
    return looks;
}

GameObject* MakeCar(const CarLook& c) {
    GameObject* root = GameObject::CreateTemplate(c.name);
    DrawOn(root, CarMesh(c), Mat("Baked", glm::vec4(1.f)));
    root->transform()->SetLocalEulerAngles({0.f, 90.f, 0.f});
    root->AddComponent<Car>();
    return root;
}

struct BoatLook {
    const char* name;
    glm::vec4 hull, trim;
    float length, width;
    bool cabin;  // a wheelhouse; else a low windscreen
};

GameObject* MakeTrafficBoat(const BoatLook& bl) {
    // The root sits 0.15 above the water line (y -0.7): the hull reaches 0.3 below it.
    Baker b;
    const float keel = -0.45f;
    b.Box({0.f, keel + 0.35f, 0.f}, {bl.width, 0.7f, bl.length}, bl.hull);
    b.Mesh(engine::Primitives::Cube(), {0.f, keel + 0.4f, bl.length * 0.5f + 0.3f}, {bl.width * 0.7f, 0.6f, bl.width * 0.7f},
           bl.hull, {0.f, 45.f, 0.f});
    b.Box({0.f, keel + 0.55f, 0.f}, {bl.width + 0.04f, 0.12f, bl.length + 0.04f}, bl.trim);
    b.Box({0.f, keel + 0.72f, 0.f}, {bl.width * 0.8f, 0.05f, bl.length * 0.85f}, Hex(0xC9A66B));  // deck
    if (bl.cabin) {
        b.Box({0.f, keel + 1.3f, -bl.length * 0.1f}, {bl.width * 0.7f, 1.1f, bl.length * 0.35f}, Hex(0xF4F4F0));
        b.Box({0.f, keel + 1.45f, -bl.length * 0.1f}, {bl.width * 0.72f, 0.4f, bl.length * 0.3f}, kGlassTint);
        b.Box({0.f, keel + 1.9f, -bl.length * 0.1f}, {bl.width * 0.8f, 0.08f, bl.length * 0.4f}, bl.trim);
    } else {
        b.Box({0.f, keel + 1.f, bl.length * 0.1f}, {bl.width * 0.8f, 0.45f, 0.06f}, kGlassTint, 0.f);
        b.Box({0.f, keel + 0.95f, -bl.length * 0.25f}, {bl.width * 0.6f, 0.4f, 0.6f}, Hex(0x2F3640));  // seats
    }
    GameObject* root = GameObject::CreateTemplate(bl.name);
    DrawOn(root, b.Build(std::string("TrafficBoat") + bl.name), Mat("Baked", glm::vec4(1.f)));
    root->transform()->SetLocalEulerAngles({0.f, 90.f, 0.f});
    return root;  // the spawner adds its Car
}

const std::vector<BoatLook>& BoatLooks() {
    static const std::vector<BoatLook> looks = {
        {"Motorboat", Hex(0xF4F4F0), Hex(0xE4573D), 4.6f, 1.8f, false},
        {"Trawler", Hex(0x3D7BE4), Hex(0xF5C84C), 6.f, 2.3f, true},
        {"Launch", Hex(0x2E8B6E), Hex(0xF4F4F0), 5.f, 2.f, false},
    };
    return looks;
}

}  // namespace

void SetupTrafficLayer() {
    engine::Physics::SetLayerName(kBalloonLayer, "Balloon");
    engine::Physics::IgnoreLayerCollision(kBalloonLayer, 0, true);
    engine::Physics::SetLayerName(kAlightedLayer, "Alighted");
    for (int other : {kPeopleMaskLayer, kPassengerLayer, kBalloonLayer}) engine::Physics::IgnoreLayerCollision(kAlightedLayer, other, true);
}

const std::vector<std::string>& CarTemplatePaths() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> out;
        for (const CarLook& c : CarLooks()) out.push_back(std::string("Traffic/") + c.name);
        return out;
    }();
    return paths;
}

const std::vector<std::string>& BoatTrafficTemplatePaths() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> out;
        for (const BoatLook& b : BoatLooks()) out.push_back(std::string("Traffic/") + b.name);
        return out;
    }();
    return paths;
}

CrossingTuning DefaultCrossingTuning() { return {}; }

void RegisterTraffic() {
    SetupTrafficLayer();
    for (const CarLook& c : CarLooks())
        engine::Resources::RegisterTemplate(std::string("Traffic/") + c.name, [c] { return MakeCar(c); });
    for (const BoatLook& b : BoatLooks())
        engine::Resources::RegisterTemplate(std::string("Traffic/") + b.name, [b] { return MakeTrafficBoat(b); });
}

void BuildTraffic(engine::Scene&) {
    SetupTrafficLayer();
    GameObject* go = GameObject::Create("CarSpawner");
    auto* spawner = go->AddComponent<CarSpawner>();
    for (const std::string& p : CarTemplatePaths())
        if (GameObject* t = engine::Resources::Load(p)) spawner->carsList.push_back(t);
    for (const std::string& p : BoatTrafficTemplatePaths())
        if (GameObject* t = engine::Resources::Load(p)) spawner->boatList.push_back(t);
    const CrossingTuning t = DefaultCrossingTuning();
    spawner->minSpeed = t.minSpeed;
    spawner->maxSpeed = t.maxSpeed;
    spawner->nextCarMinDelay = t.minDelay;
    spawner->nextCarMaxDelay = t.maxDelay;
}

}  // namespace content
