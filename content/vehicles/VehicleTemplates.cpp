// Bus and boat templates built from primitives, honouring the vehicle template contract:
//
//   <root>            VehicleMovement, BusBlow, WheelingEffect, Animator ("Brake")
//     Model/Body      the visible body; its children are the parts that fly on an explosion
//       Floor         solid floor (the vehicle's m_FloorCollider), body colour
//       FrontWall     end wall at -x (driving direction), with a collider
//       RearWall, SideFar, SideNear<i>   walls; every face bends with BoxBlow
//       Door<i>       door leaves (Door), three levels below the root
//       Window*, Stripe  decoration (tag "NoExplosion")
//       Wheel<i>      wheels (Tire), buses only; Hull, boats only
//     Roof            box whose x and z scale span the standing floor (capacity)
//     BackWall        invisible wall along the far side (removed by an explosion)
//     Passengers      holder of the passengers aboard
//     Seat            seat trigger volumes tagged "Seat", one per door, tiling the floor
//     DoorTriggers    door trigger volumes tagged "Door", just outside each door
//     Backdoors       gates across the doorways of Out vehicles (inactive until the first release)
//     ExitPath        waypoint chain from the floor out through the doors (alighting)
//     WallPos0/1      x markers for the stop's side walls
//     Cabins          cabin variants: <variant>/Triggers/<compartment Cabin>/<floor boxes>, Walls
//     Boosters        door volumes nudging passengers in
//     WaterTrail      boats: the foam behind
//     Smoke           the wheelie smoke
//
// Vehicle-local frame: length along x (the vehicle drives towards -x), width along z, the doors
// on the near side (+z), y up with the root at road level.
#include <cmath>

#include "content/passengers/PassengerContent.h"
#include "content/vehicles/VehicleContent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Animator.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "passengers/Waypoint.h"
#include "vehicles/Balloon.h"
#include "vehicles/BoxBlow.h"
#include "vehicles/Booster.h"
#include "vehicles/BusBlow.h"
#include "vehicles/Cabin.h"
#include "vehicles/Door.h"
#include "vehicles/Tire.h"
#include "vehicles/VehicleMovement.h"
#include "vehicles/WheelingEffect.h"

namespace content {

namespace {

using engine::GameObject;
using engine::MaterialPtr;
using engine::Transform;

constexpr float kWall = 0.12f;       // wall thickness, world units
constexpr float kDoorWidth = 1.05f;  // door opening along x
constexpr int kFaceGrid = 6;         // subdivisions of a bending face

struct Palette {
    MaterialPtr body, floor, door, window, tire, hull, trim, foam, roof;
};

Palette& Materials() {
    static Palette p = [] {
        Palette m;
        m.body = std::make_shared<engine::Material>("Bus", glm::vec4(1.f, 0.92f, 0.02f, 1.f));
        m.floor = std::make_shared<engine::Material>("Floor", glm::vec4(0.9f, 0.85f, 0.3f, 1.f));
        m.door = std::make_shared<engine::Material>("Door", glm::vec4(0.9f, 0.9f, 0.9f, 1.f));
        m.window = std::make_shared<engine::Material>("Window", glm::vec4(0.35f, 0.62f, 0.85f, 1.f));
        m.tire = std::make_shared<engine::Material>("Tire", glm::vec4(0.12f, 0.12f, 0.14f, 1.f));
        m.hull = std::make_shared<engine::Material>("Hull", glm::vec4(0.95f, 0.95f, 0.95f, 1.f));
        m.trim = std::make_shared<engine::Material>("Trim", glm::vec4(0.2f, 0.2f, 0.22f, 1.f));
        m.foam = std::make_shared<engine::Material>("Foam", glm::vec4(1.f, 1.f, 1.f, 0.8f));
        m.foam->transparent = true;
        // A tinted glass roof: the pile inside stays visible from the camera above.
        m.roof = std::make_shared<engine::Material>("Roof", glm::vec4(0.85f, 0.95f, 1.f, 0.35f));
        m.roof->transparent = true;
        return m;
    }();
    return p;
}

// A unit cube whose six faces are grids, so a face can bend smoothly (BoxBlow).
engine::MeshPtr GridCube() {
    static engine::MeshPtr mesh = [] {
        auto plane = engine::Primitives::Plane({1.f, 1.f}, kFaceGrid);
        std::vector<engine::Primitives::CombinePart> parts;
        auto face = [&](const glm::vec3& euler, const glm::vec3& offset) {
            glm::mat4 m = glm::translate(glm::mat4(1.f), offset) * glm::mat4_cast(engine::Transform::EulerToQuat(euler));
            parts.push_back({plane, m, glm::vec4(1.f)});
        };
        face({0, 0, 0}, {0, 0.5f, 0});      // top
        face({180, 0, 0}, {0, -0.5f, 0});   // bottom
        face({90, 0, 0}, {0, 0, -0.5f});    // -z... the plane's +y normal turned towards -z
        face({-90, 0, 0}, {0, 0, 0.5f});
        face({0, 0, 90}, {-0.5f, 0, 0});
        face({0, 0, -90}, {0.5f, 0, 0});
        auto m = engine::Primitives::Combine(parts, "GridCube");
        m->RecalculateNormals(engine::NormalMode::Smooth);
        return m;
    }();
    return mesh;
}

// A wheel: a cylinder whose axis is the object's local z (the Tire spins it about z).
engine::MeshPtr WheelMesh() {
    static engine::MeshPtr mesh = [] {
        auto cyl = engine::Primitives::Cylinder(0.5f, 2.f, 12);
        glm::mat4 m = glm::mat4_cast(engine::Transform::EulerToQuat({90.f, 0.f, 0.f})) *
                      glm::scale(glm::mat4(1.f), glm::vec3(1.f, 0.5f, 1.f));
        return engine::Primitives::Combine({{cyl, m, glm::vec4(1.f)}}, "Wheel");
    }();
    return mesh;
}

GameObject* Node(const std::string& name, Transform* parent, const glm::vec3& pos = glm::vec3(0.f)) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->SetLocalPosition(pos);
    return go;
}

// A box part: unit mesh scaled by `size`, optionally solid or a trigger (collider of unit size,
// scaled with the transform, so its x and z scale are its floor span).
GameObject* Box(const std::string& name, Transform* parent, const glm::vec3& pos, const glm::vec3& size,
                MaterialPtr material, bool solid, bool grid = false) {
    GameObject* go = Node(name, parent, pos);
    go->transform()->SetLocalScale(size);
    if (material) {
        go->AddComponent<engine::MeshFilter>(grid ? GridCube() : engine::Primitives::Shared(engine::PrimitiveType::Cube));
        go->AddComponent<engine::MeshRenderer>(material);
    }
    if (solid) go->AddComponent<engine::BoxCollider>();
    return go;
}

GameObject* Trigger(const std::string& name, Transform* parent, const glm::vec3& pos, const glm::vec3& size,
                    const std::string& tag) {
    GameObject* go = Box(name, parent, pos, size, nullptr, false);
    auto* c = go->AddComponent<engine::BoxCollider>();
    c->SetIsTrigger(true);
    go->tag = tag;
    return go;
}

vehicles::BoxBlow* Bend(GameObject* face, vehicles::BusBlow* blow, vehicles::BoxBlowType type) {
    auto* b = face->AddComponent<vehicles::BoxBlow>();
    b->bb = blow;
    b->type = type;
    return b;
}

engine::AnimatorControllerPtr BrakeController() {
    static engine::AnimatorControllerPtr c = [] {
        auto ctl = std::make_shared<engine::AnimatorController>();
        ctl->name = "Vehicle";
        auto& layer = ctl->layer();
        layer.AddState("Drive");
        // The body dips forward (towards -x) and settles: a short nose-down pitch.
        layer.AddState("Brake", engine::AnimationClip::Procedural(
                                    "Brake", 0.6f,
                                    [](float t) {
                                        engine::AnimationClip::Pose p;
                                        float k = std::sin(t * 3.14159265f) * (1.f - t * 0.5f);
                                        p.euler = {0.f, 0.f, 4.f * k};
                                        p.position = {0.f, -0.04f * k, 0.f};
                                        return p;
                                    },
                                    "Model"));
        ctl->AddTriggerTransition("Drive", "Brake", "Brake");
        ctl->AddExitTransition("Brake", "Drive");
        return ctl;
    }();
    return c;
}

// Side walls along the near side with gaps at the doors; returns the segments' x ranges.
void NearSide(Transform* body, const content::VehicleShape& s, vehicles::BusBlow* blow, float y0, float zNear) {
    const float half = s.length / 2.f + kWall;
    std::vector<std::pair<float, float>> solid;
    float cursor = -half;
    for (float dx : s.doorX) {
        float a = dx - kDoorWidth / 2.f, b = dx + kDoorWidth / 2.f;
        if (a > cursor) solid.push_back({cursor, a});
        cursor = b;
    }
    if (cursor < half) solid.push_back({cursor, half});
    const auto& pal = Materials();
    int i = 0;
    for (auto [a, b] : solid) {
        float w = b - a;
        GameObject* seg = Box("SideNear" + std::to_string(i), body, {(a + b) / 2.f, y0 + s.height / 2.f, zNear},
                              {w, s.height, kWall}, pal.body, true, true);
        Bend(seg, blow, vehicles::BoxBlowType::F);
        // Window band on the upper half of each segment wider than a window.
        if (w > 0.6f)
            Box("WindowNear" + std::to_string(i), body, {(a + b) / 2.f, y0 + s.height * 0.68f, zNear + kWall * 0.6f},
                {w - 0.25f, s.height * 0.32f, 0.02f}, pal.window, false)
                ->tag = "NoExplosion";
        ++i;
    }
}

}  // namespace

engine::GameObject* BuildVehicleTemplate(const VehicleShape& s) {
    const auto& pal = Materials();
    GameObject* root = GameObject::CreateTemplate(s.name);
    Transform* rt = root->transform();
    // Low floors, flush with the road: passengers step down into the vehicle from the kerb, and
    // one left on the road when a vehicle leaves can still walk into the next (a walking body
    // cannot climb a step).
    const float floorY = 0.03f;
    const float L = s.length, W = s.width, H = s.height;
    const float zNear = W / 2.f + kWall / 2.f, zFar = -W / 2.f - kWall / 2.f;

    auto* bus = root->AddComponent<vehicles::VehicleMovement>();
    bus->trainType = s.trainType;
    auto* blow = root->AddComponent<vehicles::BusBlow>();
    blow->min = {-L / 2.f - kWall, floorY, -W / 2.f - kWall};
    blow->max = {L / 2.f + kWall, floorY + H, W / 2.f + kWall};
    blow->maxScl = 0.45f;  // world units of bulge at the face centre when full
    auto* wheelie = root->AddComponent<vehicles::WheelingEffect>();
    root->AddComponent<engine::Animator>(BrakeController());

    if (s.carriage) {
        // The underframe: a dark sill under the floor's edge, the carriage's whole length along
        // its x scale (the train head spaces and advances its carriages by it).
        GameObject* frame = Box("Frame", rt, {0.f, floorY - 0.08f, 0.f}, {L + 2 * kWall, 0.12f, W + 2 * kWall + 0.06f},
                                pal.trim, false);
        frame->tag = "NoExplosion";
    }
    GameObject* model = Node("Model", rt);
    GameObject* bodyGo = Node("Body", model->transform());
    Transform* body = bodyGo->transform();

    // Floor: solid, body colour; its z size is the vehicle's ZSize (the money label's place).
    // Unscaled, with the size on the mesh and the collider, so the collider's size is in units.
    const glm::vec3 floorSize{L + 2 * kWall, 0.2f, W + 2 * kWall};
    GameObject* floor = Node("Floor", body, {0.f, floorY - 0.1f, 0.f});
    floor->AddComponent<engine::MeshFilter>(engine::Primitives::Box(floorSize));
    floor->AddComponent<engine::MeshRenderer>(pal.floor);
    bus->m_FloorCollider = floor->AddComponent<engine::BoxCollider>(floorSize);
    // The end walls and the far side.
    GameObject* front = Box("FrontWall", body, {-L / 2.f - kWall / 2.f, floorY + H / 2.f, 0.f}, {kWall, H, W + 2 * kWall},
                            pal.body, true, true);
    Bend(front, blow, vehicles::BoxBlowType::L);
    GameObject* rear = Box("RearWall", body, {L / 2.f + kWall / 2.f, floorY + H / 2.f, 0.f}, {kWall, H, W + 2 * kWall},
                           pal.body, true, true);
    Bend(rear, blow, vehicles::BoxBlowType::R);
    GameObject* far = Box("SideFar", body, {0.f, floorY + H / 2.f, zFar}, {L + 2 * kWall, H, kWall}, pal.body, true, true);
    Bend(far, blow, vehicles::BoxBlowType::B);
    // The bent faces drawn as one mesh while swollen (BusBlow), in the body's space.
    GameObject* swell = Node("Swell", body);
    swell->AddComponent<engine::MeshFilter>(std::make_shared<engine::Mesh>("Swell"));
    auto* swellRenderer = swell->AddComponent<engine::MeshRenderer>(pal.body);
    swellRenderer->SetEnabled(false);
    swell->tag = "NoExplosion";
    blow->swell = swellRenderer;
    // Window band and wheel arches' trim on the road side (the side the camera sees).
    int panes = std::max(2, static_cast<int>(L / 1.1f));
    float paneW = L / panes;
    for (int i = 0; i < panes; ++i)
        Box("WindowFar" + std::to_string(i), body,
            {-L / 2.f + paneW * (i + 0.5f), floorY + H * 0.66f, zFar - kWall * 0.6f}, {paneW - 0.18f, H * 0.34f, 0.02f},
            pal.window, false)
            ->tag = "NoExplosion";
    Box("StripeFar", body, {0.f, floorY + H * 0.3f, zFar - kWall * 0.6f}, {L + 2 * kWall, 0.1f, 0.02f}, pal.trim, false)
        ->tag = "NoExplosion";
    NearSide(body, s, blow, floorY, zNear);
    // Windscreen and a trim stripe.
    Box("WindowFront", body, {-L / 2.f - kWall - 0.01f, floorY + H * 0.65f, 0.f}, {0.02f, H * 0.4f, W * 0.8f}, pal.window,
        false)
        ->tag = "NoExplosion";
    Box("Stripe", body, {0.f, floorY + H * 0.3f, zNear + kWall * 0.6f}, {L + 2 * kWall, 0.1f, 0.02f}, pal.trim, false)
        ->tag = "NoExplosion";

    // Doors: leaves in the openings, sliding along +x outside the wall (boats also swing).
    GameObject* doorTriggers = Node("DoorTriggers", rt);
    GameObject* boosters = Node("Boosters", rt);
    std::vector<vehicles::Door*> doors;
    for (size_t i = 0; i < s.doorX.size(); ++i) {
        float dx = s.doorX[i];
        GameObject* leaf = Box("Door" + std::to_string(i), body, {dx, floorY + (H - 0.1f) / 2.f, zNear},
                               {kDoorWidth - 0.05f, H - 0.1f, kWall * 0.8f}, pal.door, true);
        auto* door = leaf->AddComponent<vehicles::Door>();
        // A docked boat's leaves slide: swung open they would stand across the quay edge and
        // wall off the crowd beside the door.
        if (s.swingDoors && s.dockedSide <= 0.f) {
            door->isRotate = true;
            door->openPos = {dx + kDoorWidth * 0.5f, floorY + (H - 0.1f) / 2.f, zNear + kDoorWidth * 0.45f};
            door->openRot = {0.f, -80.f, 0.f};
        } else {
            door->openPos = {dx + kDoorWidth * 0.95f, floorY + (H - 0.1f) / 2.f, zNear + kWall * 1.2f};
        }
        GameObject* trig = Trigger("DoorTrigger" + std::to_string(i), doorTriggers->transform(),
                                   {dx, floorY + 0.6f, zNear + content::kDoorTriggerOut}, {kDoorWidth, 1.2f, 0.9f}, "Door");
        trig->layer = content::kBoardingLayer;
        trig->SetActive(false);  // shown while the doors are open
        door->triggerTf = trig->transform();
        doors.push_back(door);
        // Booster: at the door's inner edge, pushing towards the middle of the floor.
        GameObject* b = Trigger("Booster" + std::to_string(i), boosters->transform(), {dx, floorY + 0.5f, W / 2.f - 0.3f},
                                {kDoorWidth, 1.f, 0.6f}, "Untagged");
        auto* booster = b->AddComponent<vehicles::Booster>();
        booster->vehicleMovement = bus;
        // Local offset in the volume's scaled frame: W * 0.4 world units deeper in.
        booster->boosterTargetPoint = Node("Target", b->transform(), {0.f, 0.f, -W * 0.4f / 0.6f});
    }

    if (s.carriage) {
        // Two bogies of two axles, just outside the side walls, on the rails.
        int i = 0;
        for (float bx : {-(L / 2.f - 1.1f), L / 2.f - 1.1f})
            for (float ax : {-0.42f, 0.42f})
                for (float z : {W / 2.f + kWall + 0.1f, -W / 2.f - kWall - 0.1f}) {
                    GameObject* wheel = Node("Wheel" + std::to_string(i++), body, {bx + ax, 0.18f, z});
                    wheel->transform()->SetLocalScale({0.4f, 0.4f, 0.14f});
                    wheel->AddComponent<engine::MeshFilter>(WheelMesh());
                    wheel->AddComponent<engine::MeshRenderer>(pal.tire);
                    wheel->tag = "NoExplosion";
                    wheel->AddComponent<vehicles::Tire>();
                }
        // End windows and the gangway bellows at both ends (the carriages couple end to end).
        Box("WindowRear", body, {L / 2.f + kWall + 0.01f, floorY + H * 0.65f, 0.f}, {0.02f, H * 0.4f, W * 0.5f},
            pal.window, false)
            ->tag = "NoExplosion";
        for (float side : {-1.f, 1.f})
            Box(side < 0.f ? "GangwayFront" : "GangwayRear", body,
                {side * (L / 2.f + kWall + 0.12f), floorY + H * 0.45f, 0.f}, {0.22f, H * 0.8f, W * 0.55f}, pal.trim, false)
                ->tag = "NoExplosion";
        // Coupling guards along the near side: with the next carriage's they close the 0.7 gap
        // at the platform edge, so the crowd pressing along the train cannot drop into it (on
        // a bridge level, under the deck and into the canal).
        for (float side : {-1.f, 1.f})
            Box(side < 0.f ? "GuardFront" : "GuardRear", rt,
                {side * (L / 2.f + kWall + 0.18f), floorY + 0.6f, W / 2.f + kWall - 0.05f}, {0.36f, 1.2f, 0.1f}, nullptr,
                true);
    } else if (!s.boat) {
        float wx = L / 2.f - 0.7f;
        int i = 0;
        for (float x : {-wx, wx})
            // Just outside the side walls, so they never show through the floor.
            for (float z : {W / 2.f + kWall + 0.12f, -W / 2.f - kWall - 0.12f}) {
                GameObject* wheel = Node("Wheel" + std::to_string(i++), body, {x, 0.28f, z});
                wheel->transform()->SetLocalScale({0.56f, 0.56f, 0.22f});
                wheel->AddComponent<engine::MeshFilter>(WheelMesh());
                wheel->AddComponent<engine::MeshRenderer>(pal.tire);
                // Decoration without a collider: at road level a wheel would trip boarding
                // passengers at the doors. It stays put when the body blows apart.
                wheel->tag = "NoExplosion";
                wheel->AddComponent<vehicles::Tire>();
            }
    } else {
        Box("Hull", body, {0.f, floorY - 0.35f, 0.f}, {L + 0.6f, 0.5f, W + 2 * kWall + 0.1f}, pal.hull, true);
        Box("Bow", body, {-L / 2.f - 0.45f, floorY - 0.3f, 0.f}, {0.6f, 0.45f, W * 0.7f}, pal.hull, true)
            ->transform()
            ->SetLocalEulerAngles({0.f, 45.f, 0.f});
        GameObject* trail = Node("WaterTrail", rt, {L / 2.f + 0.6f, 0.05f, 0.f});
        Box("Foam", trail->transform(), {0.6f, 0.f, 0.f}, {1.4f, 0.04f, W * 0.9f}, pal.foam, false);
    }

    // Roof: spans the standing floor exactly; the capacity without a cabin comes from it.
    Box("Roof", rt, {0.f, floorY + H + 0.08f, 0.f}, {L, 0.16f, W}, pal.roof, true);
    // Invisible far wall: keeps the pile in until an explosion removes it.
    Box("BackWall", rt, {0.f, floorY + H / 2.f, zFar - kWall}, {L, H, kWall}, nullptr, true);

    Node("Passengers", rt);
    // Seat volumes tile the floor inside the walls, one per door: its position (the point a
    // passenger walks to from the door) is straight behind the door on the middle line, its box
    // spans the floor from halfway to the previous door to halfway to the next. A passenger
    // through a door boards at once, and the next ones push the pile deeper in.
    GameObject* seat = Node("Seat", rt);
    for (size_t i = 0; i < s.doorX.size(); ++i) {
        float x = s.doorX[i];
        float a = i == 0 ? -L / 2.f : (s.doorX[i - 1] + x) / 2.f;
        float b = i + 1 == s.doorX.size() ? L / 2.f : (x + s.doorX[i + 1]) / 2.f;
        GameObject* cell = Node("Seat" + std::to_string(i), seat->transform(), {x, floorY + 0.6f, 0.f});
        cell->tag = "Seat";
        cell->layer = content::kBoardingLayer;
        auto* box = cell->AddComponent<engine::BoxCollider>(glm::vec3(b - a, 1.2f, W), glm::vec3((a + b) / 2.f - x, 0.f, 0.f));
        box->SetIsTrigger(true);
    }
    // Gates across the doorways for alighting (Out) vehicles: down while the player holds, up on
    // release. Authored inactive, so boarding vehicles (which never toggle them) stay open.
    GameObject* back = Node("Backdoors", rt);
    for (size_t i = 0; i < s.doorX.size(); ++i)
        Box("Backdoor" + std::to_string(i), back->transform(), {s.doorX[i], floorY + H / 2.f, zNear + kWall},
            {kDoorWidth, H, 0.05f}, nullptr, true);
    back->SetActive(false);

    // Exit path: floor middle -> in front of each door -> out onto the pavement (exit point).
    GameObject* exitPath = Node("ExitPath", rt);
    for (size_t i = 0; i < s.doorX.size(); ++i) {
        float dx = s.doorX[i];
        GameObject* out = Trigger("Exit" + std::to_string(i), exitPath->transform(), {dx, floorY + 0.5f, zNear + 1.6f},
                                  {kDoorWidth, 1.f, 0.8f}, "Waypoint");
        auto* wOut = out->AddComponent<passengers::Waypoint>();
        wOut->isExitPoint = true;
        wOut->chainIdx = 2;
        // The door volume reaches a unit in from the doorway; the floor leads to a point inside
        // it, clear of the side wall, so a passenger coming from the far end of the floor does not
        // slide along the wall and catch on its end.
        GameObject* inDoor = Trigger("Door" + std::to_string(i), exitPath->transform(), {dx, floorY + 0.5f, W / 2.f - 0.45f},
                                     {kDoorWidth, 1.f, 1.f}, "Waypoint");
        GameObject* approach = Node("Approach" + std::to_string(i), exitPath->transform(), {dx, floorY + 0.5f, W / 2.f - 0.7f});
        auto* wIn = inDoor->AddComponent<passengers::Waypoint>();
        wIn->nextPoint = out->transform();
        wIn->chainIdx = 1;
        // The floor volume of a door spans the floor from halfway to the previous door to halfway
        // to the next (the ends of the floor at the first and last door), like its seat volume,
        // so everyone aboard stands in one.
        const float a = i == 0 ? -L / 2.f : (s.doorX[i - 1] + dx) / 2.f;
        const float b = i + 1 == s.doorX.size() ? L / 2.f : (dx + s.doorX[i + 1]) / 2.f;
        GameObject* floorPt = Trigger("Floor" + std::to_string(i), exitPath->transform(), {(a + b) / 2.f, floorY + 0.5f, -0.1f},
                                      {b - a, 1.f, W - 0.6f}, "Waypoint");
        auto* wFloor = floorPt->AddComponent<passengers::Waypoint>();
        wFloor->nextPoint = approach->transform();
        wFloor->chainIdx = 0;
    }

    // Invisible stops behind both end walls: a crowd pressing towards the doors of a long,
    // narrow floor squeezed its last rows out through the thin rear wall, where they stood
    // behind the vehicle for good.
    for (float side : {-1.f, 1.f})
        Box(side < 0.f ? "EndStopFront" : "EndStopRear", exitPath->transform(),
            {side * (L / 2.f + kWall + 0.15f), floorY + H / 2.f, 0.f}, {0.3f, H, W + 2.f * kWall}, nullptr, true);

    Node("WallPos0", rt, {-L / 2.f - kWall - 0.35f, 0.f, 0.f});
    Node("WallPos1", rt, {L / 2.f + kWall + 0.35f, 0.f, 0.f});

    // Cabin variants: compartments split along x, each with its floor box and the door in it.
    GameObject* cabins = Node("Cabins", rt);
    for (size_t v = 0; v < s.cabinSplits.size(); ++v) {
        GameObject* variant = Node("Cabin" + std::to_string(v), cabins->transform());
        GameObject* triggers = Node("Triggers", variant->transform());
        GameObject* walls = Node("Walls", variant->transform());
        const auto& split = s.cabinSplits[v];
        // Where each compartment ends. A partition never stands in a doorway (a middle door on a
        // half split would have it across the opening, and whoever the crowd pushed onto its end
        // stood there for good): it moves to the doorway's edge, the door staying with the
        // compartment it lies in.
        std::vector<float> ends;
        for (float x = -L / 2.f; float f : split) ends.push_back(x += f * L);
        for (size_t c = 0; c + 1 < ends.size(); ++c)
            for (vehicles::Door* d : doors) {
                const float dx = d->transform()->localPosition().x, half = kDoorWidth / 2.f;
                if (dx >= ends[c] && dx - half < ends[c]) ends[c] = dx - half;                  // its +x face at the doorway
                else if (dx < ends[c] && dx + half + kWall > ends[c]) ends[c] = dx + half + kWall;  // its -x face
            }
        float x0 = -L / 2.f;
        for (size_t c = 0; c < split.size(); ++c) {
            float len = ends[c] - x0;
            GameObject* compartment = Node("Compartment" + std::to_string(c), triggers->transform());
            auto* cabin = compartment->AddComponent<vehicles::Cabin>();
            // A kinematic body makes the floor boxes below it its parts, so their contacts reach
            // the Cabin on this object.
            auto* rb = compartment->AddComponent<engine::Rigidbody>();
            rb->SetIsKinematic(true);
            rb->SetUseGravity(false);
            // The partition takes a wall's thickness off the compartment's floor.
            float inner = c + 1 < split.size() ? len - kWall : len;
            Trigger("Floor", compartment->transform(), {x0 + inner / 2.f, floorY + 0.6f, 0.f}, {inner, 1.2f, W}, "Untagged");
            for (vehicles::Door* d : doors) {
                float dx = d->transform()->localPosition().x;
                if (dx >= x0 && dx < x0 + len) cabin->doorToClose = d;
            }
            if (c + 1 < split.size())
                Box("Partition" + std::to_string(c), walls->transform(), {x0 + len - kWall / 2.f, floorY + H / 2.f, 0.f},
                    {kWall, H, W}, pal.body, true);
            x0 += len;
        }
        // Not among the crossroadCabins: the vehicle's ExitPath is switched off when an
        // alighting vehicle uses a cabin, and the compartments carry no waypoints of their own,
        // so on Crossroad levels the vehicles unload over their whole floor.
        variant->SetActive(false);
    }

    GameObject* smoke = Node("Smoke", rt, {L / 2.f + 0.3f, 0.2f, 0.f});
    auto* ps = smoke->AddComponent<engine::ParticleSystem>();
    ps->ApplyPreset(engine::ParticlePreset::Smoke);
    smoke->SetActive(false);
    wheelie->m_SmokeParticles = smoke;

    if (s.dockedSide > 0.f) {
        // Docked: every part moves sideways together, so the hull's (or the carriage frame's)
        // near face lies at `dockedSide`; the door openings then meet the quay or platform edge.
        const float shift = s.dockedSide - (W / 2.f + kWall + (s.boat ? 0.05f : 0.03f));
        for (Transform* child : rt->children()) {
            glm::vec3 p = child->localPosition();
            child->SetLocalPosition({p.x, p.y, p.z + shift});
        }
        blow->min.z += shift;
        blow->max.z += shift;
    }
    if (!s.boat && s.edgeRails > 0.f) {
        const float nearZ = (s.dockedSide > 0.f ? s.dockedSide : W / 2.f + kWall) + 0.06f;
        const float from = L / 2.f + kWall + 0.35f;
        GameObject* rails = Node("EdgeRails", rt);
        for (float side : {-1.f, 1.f})
            Box(side < 0.f ? "EdgeRailFront" : "EdgeRailRear", rails->transform(),
                {side * (from + s.edgeRails) / 2.f, 0.7f, nearZ}, {s.edgeRails - from, 1.4f, 0.1f}, nullptr, true);
    }
    if (s.boat && s.dockedSide > 0.f) {
        // Beyond the bow and the stern the quay edge drops straight into the water: invisible
        // rails along it, out past the ends of the widest waiting crowd (20 wide on the double
        // road's island, centred on the stop),
        // keep the crowd pressing towards the end doors on the quay. They stand just off the
        // edge, so they slide past anyone standing on the quay as the boat comes and goes.
        const float reach = 10.5f, from = L / 2.f + 0.35f;
        GameObject* rails = Node("QuayRails", rt);
        for (float side : {-1.f, 1.f})
            Box(side < 0.f ? "QuayRailBow" : "QuayRailStern", rails->transform(),
                {side * (from + reach) / 2.f, 0.7f, s.dockedSide - 0.05f}, {reach - from, 1.4f, 0.1f}, nullptr, true);
    }
    return root;
}

}  // namespace content
