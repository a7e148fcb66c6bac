// The train head: a diesel locomotive that pulls the carriages from stop to stop.
//
//   TrainHead         TrainMovement
//     Locomotive      child 0: underframe and buffer beam, unit box scaled to the locomotive's
//                     size; its x scale (4) is the locomotive's length, from the nose (x = 0,
//                     the head drives towards -x) to the coupling (x = 4); solid, so the crowd
//                     on the track bed walks round it
//     Paint           child 1: cab and hood in the train colour (its first material), built at
//                     unit scale (a bonus train widens it to z x 2.4)
//       Windscreen, CabWindow*, Roof, Lamp*, Grille, Stack, Stripe, Wheel*   details
//     (carriages)     children from 2 on, coupled by the vehicle spawner
#include "content/vehicles/VehicleContent.h"
#include "content/world/WorldKit.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "vehicles/TrainMovement.h"

namespace content {

namespace {

using engine::GameObject;
using world::Baker;
using world::Hex;

constexpr float kLocoLength = 4.f;
constexpr float kLocoWidth = 1.5f;
// The locomotive rides nearer the platform than the head's line (the lane's middle), its near
// side flush with the docked carriages' (1.88 from the line, 0.12 short of the platform edge).
constexpr float kLocoSide = 1.88f - kLocoWidth / 2.f;

// A box child drawing the unit cube in `material`, placed by centre and size (unit parent scale).
GameObject* Part(const std::string& name, engine::Transform* parent, const glm::vec3& centre, const glm::vec3& size,
                 const engine::MaterialPtr& material) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->SetLocalPosition(centre);
    go->transform()->SetLocalScale(size);
    go->AddComponent<engine::MeshFilter>(engine::Primitives::Shared(engine::PrimitiveType::Cube));
    go->AddComponent<engine::MeshRenderer>(material);
    return go;
}

}  // namespace

GameObject* BuildTrainHead() {
    GameObject* root = GameObject::CreateTemplate("TrainHead");
    root->AddComponent<vehicles::TrainMovement>();
    engine::Transform* rt = root->transform();
    const glm::vec4 dark = Hex(0x2E3238), steel = Hex(0x7D8590), glass = Hex(0x5E9FCF);
    auto trimMat = world::Mat("TrainTrim", dark);
    auto steelMat = world::Mat("TrainSteel", steel);
    auto glassMat = world::Mat("TrainGlass", glass);
    auto lampMat = std::make_shared<engine::Material>("TrainLamp", Hex(0xFFF3C4));
    lampMat->emission = {0.9f, 0.85f, 0.6f};

    // Child 0: the underframe (y 0 to 0.45 over the rails), the length of the locomotive.
    GameObject* loco = Part("Locomotive", rt, {kLocoLength / 2.f, 0.24f, kLocoSide}, {kLocoLength, 0.42f, kLocoWidth}, trimMat);
    // Solid up to the cab roof (y 2.2 over the rails), not just the underframe: its top would be
    // a step level with the platform, and whoever the crowd pushed onto it stood there, beyond
    // the carriage's end and the stop's side wall, out of reach of every door. In the box's own
    // units (its scale is the underframe's), the bottom kept at the underframe's.
    constexpr float kSolidTop = 2.2f, kFrameBottom = 0.24f - 0.21f;
    const float h = (kSolidTop - kFrameBottom) / 0.42f;
    loco->AddComponent<engine::BoxCollider>(glm::vec3(1.f, h, 1.f), glm::vec3(0.f, h / 2.f - 0.5f, 0.f));

    // Child 1: the painted cab (at the nose) and hood, one mesh in white tinted by the paint.
    Baker shell;
    const glm::vec4 white(1.f);
    shell.Box({0.72f, 1.33f, 0.f}, {1.3f, 1.76f, kLocoWidth}, white);                   // cab
    shell.Box({2.6f, 1.12f, 0.f}, {2.5f, 1.34f, kLocoWidth - 0.3f}, white);             // hood
    shell.Box({0.1f, 0.78f, 0.f}, {0.24f, 0.66f, kLocoWidth - 0.1f}, white, 0.f);       // nose
    shell.Box({3.9f, 0.9f, 0.f}, {0.2f, 0.9f, kLocoWidth - 0.2f}, white);               // rear end
    GameObject* paint = GameObject::Create("Paint", rt);
    paint->transform()->SetLocalPosition({0.f, 0.f, kLocoSide});
    paint->AddComponent<engine::MeshFilter>(shell.Build("TrainHeadShell"));
    paint->AddComponent<engine::MeshRenderer>(std::make_shared<engine::Material>("TrainPaint", Hex(0xE8B21F)));
    engine::Transform* pt = paint->transform();
    // The details ride on the painted part.
    Part("Windscreen", pt, {0.06f, 1.78f, 0.f}, {0.03f, 0.55f, kLocoWidth - 0.3f}, glassMat);
    for (float z : {-1.f, 1.f})
        Part(z < 0 ? "CabWindowFar" : "CabWindowNear", pt, {0.8f, 1.78f, z * (kLocoWidth / 2.f + 0.01f)},
             {0.8f, 0.5f, 0.03f}, glassMat);
    Part("Roof", pt, {0.72f, 2.25f, 0.f}, {1.4f, 0.1f, kLocoWidth + 0.06f}, trimMat);
    Part("Stripe", pt, {2.f, 0.7f, 0.f}, {kLocoLength + 0.04f, 0.12f, kLocoWidth + 0.04f}, steelMat);
    for (float z : {-0.45f, 0.45f}) Part("Lamp", pt, {-0.03f, 0.8f, z}, {0.05f, 0.16f, 0.22f}, lampMat);
    Part("Grille", pt, {2.6f, 1.5f, kLocoWidth / 2.f - 0.14f}, {1.8f, 0.5f, 0.03f}, trimMat);
    Part("Grille", pt, {2.6f, 1.5f, -kLocoWidth / 2.f + 0.14f}, {1.8f, 0.5f, 0.03f}, trimMat);
    Part("Stack", pt, {3.1f, 1.92f, 0.f}, {0.26f, 0.3f, 0.26f}, trimMat);
    // The running gear rides on the underframe (a bonus train widens only the painted part):
    // placed in head units, divided by the underframe's scale (axis-aligned, so no shear).
    engine::Transform* lt = loco->transform();
    const glm::vec3 ls = lt->localScale(), lp = lt->localPosition();
    auto onFrame = [&](GameObject* go, const glm::vec3& headPos, const glm::vec3& size) {
        go->transform()->SetLocalPosition((headPos - lp) / ls);
        go->transform()->SetLocalScale(size / ls);
    };
    for (float x : {-0.12f, 4.12f})
        for (float z : {-0.45f, 0.45f})
            onFrame(Part("Buffer", lt, glm::vec3(0.f), glm::vec3(1.f), steelMat), {x, 0.35f, kLocoSide + z},
                    {0.12f, 0.16f, 0.16f});
    auto wheel = engine::Primitives::Cylinder(0.5f, 1.f, 12);
    auto tireMat = world::Mat("TrainTire", Hex(0x1E1F22));
    int w = 0;
    for (float x : {0.75f, 1.3f, 2.7f, 3.25f})
        for (float z : {-1.f, 1.f}) {
            GameObject* wh = GameObject::Create("Wheel" + std::to_string(w++), lt);
            wh->transform()->SetLocalEulerAngles({90.f, 0.f, 0.f});
            // The cylinder's axis (its y) turns onto z: its scale reads (radius, height, radius)
            // in its own frame, so the underframe's y and z scales swap roles for it.
            wh->transform()->SetLocalPosition((glm::vec3(x, 0.18f, kLocoSide + z * (kLocoWidth / 2.f + 0.06f)) - lp) / ls);
            wh->transform()->SetLocalScale({0.4f / ls.x, 0.1f / ls.z, 0.4f / ls.y});
            wh->AddComponent<engine::MeshFilter>(wheel);
            wh->AddComponent<engine::MeshRenderer>(tireMat);
        }
    return root;
}

}  // namespace content
