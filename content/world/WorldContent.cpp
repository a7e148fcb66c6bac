// The world's templates, in one low-poly style: flat colours, boxes and rings of revolution,
// each template baked into as few meshes as possible so that copies draw instanced.
//
// Layout across the route (world z, units): the driving lane is centred on z = -5.5 (road top
// y = -0.4), the background lane on z = -9.76; the sidewalk strip, where the crowd waits,
// spans z in [-3.5, 5] with its top at y = 0; the far ground starts at z = 5; buildings stand
// from z = 17 on. The route runs along -x; stops are 60 apart.
#include "content/world/WorldContent.h"

#include <cmath>
#include <memory>

#include "content/world/TrafficContent.h"
#include "content/world/WorldKit.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "game/GameController.h"
#include "world/BirdSpawner.h"
#include "world/Birds.h"
#include "world/CameraController.h"
#include "world/CurveObj.h"
#include "world/EnvironmentSpawner.h"
#include "world/EnvironmentTypes.h"
#include "world/HideProp.h"
#include "world/ObjectMover.h"
#include "world/RoadModelChanger.h"

namespace content {

using engine::GameObject;
using engine::MaterialPtr;
using engine::MeshPtr;
using engine::Resources;
using engine::Transform;
using namespace content::world;

namespace {

// ---- Palette -------------------------------------------------------------------------------
const glm::vec4 kWhite = Hex(0xF4F4F0);
const glm::vec4 kAsphalt = Hex(0x4A4E57);
const glm::vec4 kKerb = Hex(0xC9C9C2);
const glm::vec4 kLine = Hex(0xF2F2E6);
const glm::vec4 kYellow = Hex(0xF5C84C);
const glm::vec4 kWater = Hex(0x3FA7D6);
const glm::vec4 kDeepWater = Hex(0x2B7FB0);
const glm::vec4 kStone = Hex(0x9C9A93);
const glm::vec4 kWood = Hex(0x9A6B43);
const glm::vec4 kDarkWood = Hex(0x6E4A2E);
const glm::vec4 kSteel = Hex(0x7D8590);
const glm::vec4 kGlass = Hex(0x9ED3EA);
const glm::vec4 kWindow = Hex(0x3C5A78);
const glm::vec4 kLeaf = Hex(0x5DAA4A);
const glm::vec4 kDarkLeaf = Hex(0x3F8A3E);
const glm::vec4 kSand = Hex(0xEBD59B);
const glm::vec4 kGravel = Hex(0x8D8577);
const glm::vec4 kRed = Hex(0xE4573D);
const glm::vec4 kBlue = Hex(0x3D7BE4);

MaterialPtr Baked() { return Mat("Baked", glm::vec4(1.f)); }

MeshPtr Cube() { return engine::Primitives::Shared(engine::PrimitiveType::Cube); }

GameObject* Template(const std::string& name) { return GameObject::CreateTemplate(name); }

// A template root drawing one baked mesh.
GameObject* BakedTemplate(const std::string& name, const Baker& b) {
    GameObject* go = Template(name);
    DrawOn(go, b.Build(name), Baked());
    return go;
}

// ---- Gap ground and spacer ------------------------------------------------------------------

// The gap ground piece: 5 wide (its x scale), laid by the gap filler with its pivot at
// y = -0.41, z = 1.22. The slab spans twice its width around the pivot so that the pieces of
// a gap, which start 5 units in from its edge, pave it edge to edge.
GameObject* MakeSmallGround(float zFar) {
    GameObject* root = Template("sGround");
    root->transform()->SetLocalScale({5.f, 1.f, 1.f});
    // Local: y 0.41 up to the ground top (y = 0), z from -3.5 to zFar in world.
    float z0 = -3.5f - 1.22f, z1 = zFar - 1.22f;
    GameObject* slab = Draw(root, "Slab", Cube(), Mat("Ground", Hex(0xB8C4A8)), {0.f, 0.01f, (z0 + z1) * 0.5f},
                            {2.f, 0.8f, z1 - z0});
    slab->tag = "ConstantGround";
    Solid(slab, glm::vec3(0.f), glm::vec3(1.f));
    // Kerb stones along the road edge.
    Baker kerb;
    kerb.Box({0.f, 0.f, 0.f}, {2.f, 1.f, 1.f}, kKerb);
    Draw(root, "Kerb", kerb.Build("Kerb"), Baked(), {0.f, -0.15f, z0 + 0.15f}, {1.f, 0.5f, 0.3f});
    return root;
}

GameObject* MakeGrassSpacer(const glm::vec4& grass, const glm::vec4& accent, bool tree) {
    // Spacer footprint: 6 along the route (x), 8 deep (z); not turned.
    Baker b;
    b.Box({0.f, 0.1f, 0.f}, {6.f, 0.2f, 8.f}, grass);
    b.Box({-1.5f, 0.45f, 1.f}, {1.2f, 0.5f, 1.2f}, accent);
    b.Box({1.8f, 0.35f, -2.f}, {0.9f, 0.3f, 0.9f}, accent);
    GameObject* root = BakedTemplate("grass", b);
    Solid(root, {0.f, 0.1f, 0.f}, {6.f, 0.2f, 8.f});
    if (tree) {
        CurveShape(root, "Trunk", {{0.f, 0.18f}, {1.4f, 0.14f}}, 6, Mat("Trunk", kDarkWood), {1.f, 0.f, 1.5f});
        CurveShape(root, "Crown", {{1.2f, 0.2f}, {1.8f, 1.3f}, {3.0f, 1.1f}, {3.9f, 0.f}}, 7, Mat("Leaf", kLeaf),
                   {1.f, 0.f, 1.5f});
    }
    return root;
}

// ---- Buildings ------------------------------------------------------------------------------

// A building turned a quarter about the vertical axis so that its local z runs along the route
// and its local +x face looks at the road. `width` is along the route, `depth` away from it.
GameObject* MakeBuilding(const std::string& name, float width, float depth, float height, const glm::vec4& wall,
                         const glm::vec4& roof, const glm::vec4& windowColor, int floors, bool roofTank) {
    Baker b;
    b.Box({0.f, height * 0.5f, 0.f}, {depth, height, width}, wall);
    b.Box({0.f, height + 0.15f, 0.f}, {depth + 0.3f, 0.3f, width + 0.3f}, roof);
    // Window bands on the road face and the two sides.
    const float fh = height / static_cast<float>(floors + 1);
    const int cols = std::max(1, static_cast<int>(width / 2.2f));
    for (int f = 1; f <= floors; ++f) {
        float y = fh * static_cast<float>(f) + 0.2f;
        for (int c = 0; c < cols; ++c) {
            float z = -width * 0.5f + (static_cast<float>(c) + 0.5f) * width / static_cast<float>(cols);
            b.Box({depth * 0.5f + 0.03f, y, z}, {0.08f, fh * 0.5f, width / static_cast<float>(cols) * 0.55f},
                  windowColor);
        }
    }
    // Ground-floor door.
    b.Box({depth * 0.5f + 0.04f, 0.9f, 0.f}, {0.1f, 1.8f, 1.4f}, Hex(0x5B3A29));
    GameObject* root = BakedTemplate(name, b);
    root->transform()->SetLocalEulerAngles({0.f, 90.f, 0.f});
    Solid(root, {0.f, height * 0.5f, 0.f}, {depth, height, width});
    if (roofTank) {
        // Rooftop clutter: every other copy drops it.
        Baker t;
        t.Box({0.f, 0.6f, 0.f}, {1.6f, 1.2f, 1.6f}, kSteel);
        t.Box({0.f, 1.35f, 0.f}, {1.8f, 0.3f, 1.8f}, Hex(0x5E646C));
        GameObject* tank = Draw(root, "RoofTank", t.Build("RoofTank"), Baked(), {-depth * 0.2f, height + 0.3f, width * 0.2f});
        auto* hide = root->AddComponent<HideProp>();
        hide->Prop = tank;
    }
    return root;
}

// ---- Props ----------------------------------------------------------------------------------

GameObject* MakeTree(const std::string& name, const glm::vec4& leaf, float h) {
    GameObject* root = Template(name);
    CurveShape(root, "Trunk", {{0.f, 0.2f}, {h * 0.45f, 0.14f}}, 6, Mat("Trunk", kDarkWood));
    CurveShape(root, "Crown", {{h * 0.35f, 0.2f}, {h * 0.5f, h * 0.32f}, {h * 0.8f, h * 0.27f}, {h, 0.f}}, 7,
               Mat(name + "Leaf", leaf));
    return root;
}

GameObject* MakePine(const std::string& name) {
    GameObject* root = Template(name);
    CurveShape(root, "Trunk", {{0.f, 0.18f}, {1.f, 0.15f}}, 5, Mat("Trunk", kDarkWood));
    CurveShape(root, "Crown", {{0.8f, 1.3f}, {2.2f, 0.6f}, {2.2f, 1.0f}, {3.6f, 0.35f}, {3.6f, 0.7f}, {5.f, 0.f}}, 7,
               Mat("PineLeaf", kDarkLeaf));
    return root;
}

GameObject* MakePalm(const std::string& name) {
    GameObject* root = Template(name);
    CurveShape(root, "Trunk", {{0.f, 0.22f}, {2.f, 0.17f}, {4.f, 0.13f}}, 6, Mat("PalmTrunk", Hex(0xA67C52)));
    Baker fronds;
    for (int i = 0; i < 6; ++i) {
        float yaw = 60.f * static_cast<float>(i);
        float rad = glm::radians(yaw);
        fronds.Mesh(Cube(), {std::sin(rad) * 1.1f, 4.0f, std::cos(rad) * 1.1f}, {0.5f, 0.08f, 2.4f}, kLeaf,
                    {12.f, yaw, 0.f});
    }
    Draw(root, "Fronds", fronds.Build("PalmFronds"), Baked());
    return root;
}

GameObject* MakeLamp(const std::string& name) {
    // A street lamp of revolved rings: base, pole and a round head.
    GameObject* root = Template(name);
    CurveShape(root, "Pole", {{0.f, 0.18f}, {0.3f, 0.12f}, {0.3f, 0.06f}, {3.2f, 0.05f}}, 8, Mat("LampPole", kSteel));
    CurveShape(root, "Head", {{3.1f, 0.f}, {3.25f, 0.3f}, {3.5f, 0.28f}, {3.6f, 0.f}}, 8, Mat("LampHead", Hex(0xFFF2B0)));
    return root;
}

GameObject* MakeBench(const std::string& name) {
    Baker b;
    b.Box({0.f, 0.45f, 0.f}, {1.8f, 0.08f, 0.5f}, kWood);
    b.Box({0.f, 0.8f, 0.22f}, {1.8f, 0.35f, 0.06f}, kWood);
    b.Box({-0.75f, 0.22f, 0.f}, {0.08f, 0.45f, 0.45f}, kSteel);
    b.Box({0.75f, 0.22f, 0.f}, {0.08f, 0.45f, 0.45f}, kSteel);
    return BakedTemplate(name, b);
}

GameObject* MakeRock(const std::string& name, const glm::vec4& c) {
    Baker b;
    b.Mesh(engine::Primitives::Sphere(0.5f, 6, 4), {0.f, 0.3f, 0.f}, {1.6f, 0.9f, 1.2f}, c, {0.f, 20.f, 8.f});
    b.Mesh(engine::Primitives::Sphere(0.5f, 5, 3), {0.7f, 0.2f, 0.3f}, {0.8f, 0.5f, 0.7f}, c * 0.9f);
    return BakedTemplate(name, b);
}

GameObject* MakeBush(const std::string& name) {
    Baker b;
    b.Mesh(engine::Primitives::Sphere(0.5f, 7, 4), {0.f, 0.4f, 0.f}, {1.4f, 1.f, 1.3f}, kLeaf);
    b.Mesh(engine::Primitives::Sphere(0.5f, 7, 4), {0.6f, 0.3f, 0.2f}, {0.9f, 0.7f, 0.9f}, kDarkLeaf);
    return BakedTemplate(name, b);
}

GameObject* MakeFlowers(const std::string& name) {
    Baker b;
    const glm::vec4 colors[] = {kRed, kYellow, Hex(0xE46FB0), kWhite};
    for (int i = 0; i < 7; ++i) {
        float a = static_cast<float>(i) * 2.4f;
        glm::vec3 p{std::cos(a) * 0.5f, 0.f, std::sin(a) * 0.5f};
        b.Box(p + glm::vec3(0, 0.15f, 0), {0.04f, 0.3f, 0.04f}, kDarkLeaf);
        b.Box(p + glm::vec3(0, 0.33f, 0), {0.16f, 0.1f, 0.16f}, colors[i % 4]);
    }
    return BakedTemplate(name, b);
}

GameObject* MakeUmbrella(const std::string& name, const glm::vec4& c) {
    GameObject* root = Template(name);
    CurveShape(root, "Pole", {{0.f, 0.05f}, {2.2f, 0.05f}}, 5, Mat("UmbrellaPole", kWhite));
    CurveShape(root, "Canopy", {{1.8f, 1.4f}, {2.0f, 1.3f}, {2.5f, 0.f}}, 8, Mat(name + "Canopy", c));
    return root;
}

GameObject* MakeLounger(const std::string& name) {
    Baker b;
    b.Box({0.f, 0.3f, 0.f}, {0.7f, 0.08f, 1.6f}, kBlue);
    b.Box({0.f, 0.55f, 0.75f}, {0.7f, 0.5f, 0.08f}, kBlue, 0.f);
    b.Box({0.f, 0.15f, -0.6f}, {0.6f, 0.3f, 0.06f}, kWhite);
    b.Box({0.f, 0.15f, 0.6f}, {0.6f, 0.3f, 0.06f}, kWhite);
    return BakedTemplate(name, b);
}

// ---- Building sets --------------------------------------------------------------------------

// A scenery template: its renderers are merged by the renderer wherever copies stand still.
void Reg(const std::string& path, Resources::Factory f) {
    Resources::RegisterTemplate(path, [f = std::move(f)] {
        GameObject* root = f();
        MarkStatic(root);
        return root;
    });
}

// Names of the templates of each building set, in the order the catalogue lists them.
struct SetNames {
    std::vector<std::string> background;  // buildings (and the spacer) of the strip
    std::vector<std::string> foreground;  // props
};

SetNames RegisterCitySet() {
    const std::string f = "Buildings0/";
    Reg(f + "sGround", [] { return MakeSmallGround(5.f); });
    Reg(f + "grass", [] { return MakeGrassSpacer(Hex(0x7CC05A), kDarkLeaf, true); });
    Reg(f + "Office", [] { return MakeBuilding("Office", 10.f, 9.f, 16.f, Hex(0x8FB8DE), Hex(0x5E7C99), kGlass, 5, true); });
    Reg(f + "Tower", [] { return MakeBuilding("Tower", 8.f, 8.f, 26.f, Hex(0xD8D2C4), Hex(0x8E877A), kWindow, 9, false); });
    Reg(f + "Shop", [] { return MakeBuilding("Shop", 9.f, 7.f, 6.f, Hex(0xF2A65A), Hex(0xB8663A), kGlass, 1, true); });
    Reg(f + "Apartment", [] { return MakeBuilding("Apartment", 12.f, 8.f, 12.f, Hex(0xE58E8E), Hex(0x9E5656), kWindow, 4, true); });
    Reg(f + "Block", [] { return MakeBuilding("Block", 7.f, 7.f, 9.f, Hex(0xB3D98C), Hex(0x6F9950), kWindow, 3, false); });
    Reg(f + "Hotel", [] { return MakeBuilding("Hotel", 14.f, 10.f, 20.f, Hex(0xF4E3B2), Hex(0xB39E63), kGlass, 7, true); });
    Reg(f + "Lamp", [] { return MakeLamp("Lamp"); });
    Reg(f + "Bench", [] { return MakeBench("Bench"); });
    return {{"Office", "Tower", "Shop", "Apartment", "Block", "Hotel", "grass"}, {}};
}

SetNames RegisterNatureSet() {
    const std::string f = "Buildings1/";
    Reg(f + "sGround", [] { return MakeSmallGround(5.f); });
    Reg(f + "grass", [] { return MakeGrassSpacer(Hex(0x6DB352), Hex(0x4E8F3A), true); });
    Reg(f + "Cabin", [] { return MakeBuilding("Cabin", 8.f, 7.f, 5.f, kWood, Hex(0x8C3B2E), Hex(0xF3E4A1), 1, false); });
    Reg(f + "Barn", [] { return MakeBuilding("Barn", 12.f, 9.f, 8.f, Hex(0xC0392B), Hex(0xEDEDED), Hex(0xF4F1E8), 1, false); });
    Reg(f + "Silo", [] { return MakeBuilding("Silo", 5.f, 5.f, 12.f, Hex(0xC9CFD6), Hex(0x7D8590), kSteel, 2, false); });
    Reg(f + "Farmhouse", [] { return MakeBuilding("Farmhouse", 10.f, 8.f, 7.f, Hex(0xF3E2C0), Hex(0x7A4A36), kWindow, 2, true); });
    Reg(f + "Tree", [] { return MakeTree("Tree", kLeaf, 4.f); });
    Reg(f + "Pine", [] { return MakePine("Pine"); });
    Reg(f + "Bush", [] { return MakeBush("Bush"); });
    Reg(f + "Rock", [] { return MakeRock("Rock", kStone); });
    Reg(f + "Flowers", [] { return MakeFlowers("Flowers"); });
    Reg(f + "Lamp", [] { return MakeLamp("Lamp"); });
    return {{"Cabin", "Barn", "Silo", "Farmhouse", "grass"}, {"Tree", "Pine", "Bush", "Rock", "Flowers", "Tree", "Pine"}};
}

SetNames RegisterBeachSet() {
    const std::string f = "Buildings2/";
    Reg(f + "sGround", [] { return MakeSmallGround(5.f); });
    Reg(f + "grass", [] { return MakeGrassSpacer(kSand, Hex(0x8DBA5A), false); });
    Reg(f + "BeachHut", [] { return MakeBuilding("BeachHut", 6.f, 5.f, 4.f, Hex(0x5FC3E4), kWhite, kWhite, 1, false); });
    Reg(f + "Kiosk", [] { return MakeBuilding("Kiosk", 7.f, 6.f, 4.5f, Hex(0xF7D66B), kRed, kGlass, 1, false); });
    Reg(f + "SurfShop", [] { return MakeBuilding("SurfShop", 9.f, 7.f, 6.f, Hex(0xF28D7A), Hex(0x4BB3A8), kGlass, 1, true); });
    Reg(f + "Resort", [] { return MakeBuilding("Resort", 14.f, 10.f, 15.f, kWhite, Hex(0x4BB3A8), kGlass, 5, true); });
    Reg(f + "Palm", [] { return MakePalm("Palm"); });
    Reg(f + "Umbrella", [] { return MakeUmbrella("Umbrella", kRed); });
    Reg(f + "UmbrellaBlue", [] { return MakeUmbrella("UmbrellaBlue", kBlue); });
    Reg(f + "Lounger", [] { return MakeLounger("Lounger"); });
    Reg(f + "Rock", [] { return MakeRock("Rock", Hex(0xB5A48A)); });
    return {{"BeachHut", "Kiosk", "SurfShop", "Resort", "grass"}, {"Palm", "Umbrella", "UmbrellaBlue", "Lounger", "Rock", "Palm"}};
}

// ---- Stops ----------------------------------------------------------------------------------

// Common parts of every stop: the volume tagged "BusStop" that alighting passengers reach,
// 1 in front of the stop (world z 5 to 6 at a plain stop), 20 wide, centred on the waiting area.
void StopTrigger(GameObject* root) { Volume(root, "StopTrigger", {-5.f, 1.f, -0.5f}, {20.f, 2.f, 1.f}, true, "BusStop"); }

GameObject* MakeShelterStop(const std::string& name, const glm::vec4& frame, const glm::vec4& roof, const glm::vec4& sign) {
    GameObject* root = Template(name);
    // Child 0 is the stop's model: renamed by the builder after the section kind.
    Baker m;
    m.Box({0.f, 1.25f, 0.7f}, {4.2f, 2.3f, 0.08f}, kGlass);       // back pane
    m.Box({-2.1f, 1.2f, 0.f}, {0.12f, 2.4f, 0.12f}, frame);       // posts
    m.Box({2.1f, 1.2f, 0.f}, {0.12f, 2.4f, 0.12f}, frame);
    m.Box({-2.1f, 1.2f, 0.7f}, {0.12f, 2.4f, 0.12f}, frame);
    m.Box({2.1f, 1.2f, 0.7f}, {0.12f, 2.4f, 0.12f}, frame);
    m.Box({0.f, 2.5f, 0.35f}, {4.6f, 0.15f, 1.3f}, roof);         // roof
    m.Box({0.f, 0.5f, 0.45f}, {3.4f, 0.08f, 0.4f}, kWood);        // bench
    m.Box({-1.5f, 0.25f, 0.45f}, {0.08f, 0.5f, 0.35f}, frame);
    m.Box({1.5f, 0.25f, 0.45f}, {0.08f, 0.5f, 0.35f}, frame);
    m.Box({0.f, 0.02f, 0.3f}, {4.8f, 0.04f, 1.8f}, kKerb);        // platform
    GameObject* model = Draw(root, "Model", m.Build(name + "Model"), Baked());
    Solid(model, {0.f, 1.25f, 0.7f}, {4.2f, 2.5f, 0.2f});
    // The sign: a pole with a round plate showing a bus.
    Baker s;
    s.Box({0.f, 1.4f, 0.f}, {0.1f, 2.8f, 0.1f}, kSteel);
    s.Mesh(engine::Primitives::Cylinder(0.45f, 0.08f, 12), {0.f, 2.9f, -0.05f}, glm::vec3(1.f), sign, {90.f, 0.f, 0.f});
    s.Box({0.f, 2.9f, -0.1f}, {0.45f, 0.25f, 0.03f}, kWhite);
    s.Box({-0.12f, 2.76f, -0.11f}, {0.08f, 0.08f, 0.03f}, kAsphalt);
    s.Box({0.12f, 2.76f, -0.11f}, {0.08f, 0.08f, 0.03f}, kAsphalt);
    Draw(root, "Sign", s.Build(name + "Sign"), Baked(), {3.f, 0.f, -0.3f});
    StopTrigger(root);
    return root;
}

GameObject* MakeBenchStop() {
    GameObject* root = Template("Bench");
    Baker m;
    m.Box({0.f, 0.45f, 0.f}, {2.4f, 0.08f, 0.5f}, kWood);
    m.Box({0.f, 0.8f, 0.24f}, {2.4f, 0.35f, 0.06f}, kWood);
    m.Box({-1.f, 0.22f, 0.f}, {0.08f, 0.45f, 0.45f}, kSteel);
    m.Box({1.f, 0.22f, 0.f}, {0.08f, 0.45f, 0.45f}, kSteel);
    m.Box({1.8f, 1.3f, 0.f}, {0.1f, 2.6f, 0.1f}, kSteel);
    m.Box({1.8f, 2.6f, -0.05f}, {0.7f, 0.5f, 0.05f}, kBlue);
    Draw(root, "Model", m.Build("BenchStopModel"), Baked());
    StopTrigger(root);
    return root;
}

GameObject* MakeLightsStop() {
    GameObject* root = Template("Lights");
    GameObject* model = Marker(root, "Model", glm::vec3(0.f));
    for (float x : {-2.f, 2.f}) {
        GameObject* lamp = Marker(model, "Lamp", {x, 0.f, 0.f});
        CurveShape(lamp, "Pole", {{0.f, 0.18f}, {0.3f, 0.12f}, {0.3f, 0.06f}, {3.2f, 0.05f}}, 8, Mat("LampPole", kSteel));
        CurveShape(lamp, "Head", {{3.1f, 0.f}, {3.25f, 0.3f}, {3.5f, 0.28f}, {3.6f, 0.f}}, 8,
                   Mat("LampHead", Hex(0xFFF2B0)));
    }
    Baker sign;
    sign.Box({0.f, 2.4f, 0.f}, {1.2f, 0.5f, 0.06f}, kYellow).Box({0.f, 1.2f, 0.f}, {0.08f, 2.4f, 0.08f}, kSteel);
    Draw(model, "Sign", sign.Build("LightsStopSign"), Baked());
    StopTrigger(root);
    return root;
}

// ---- Section structures ---------------------------------------------------------------------

// Every structure carries its own stretch of the sidewalk strip and marks its ends with a
// Sidewalk: edges 1.5 inside its slab ends, at least 8 from any hole, so that the gap ground
// laid up to them always meets solid ground.
void StructureEdges(GameObject* root, float halfLength) {
    auto* sw = root->AddComponent<Sidewalk>();
    sw->FirstSide = Marker(root, "FirstSide", {halfLength - 1.5f, 0.f, 1.22f})->transform();
    sw->SecondSide = Marker(root, "SecondSide", {-halfLength + 1.5f, 0.f, 1.22f})->transform();
}

GameObject* MakeBridge() {
    GameObject* root = Template("Bridge");
    const float half = 20.5f;
    StructureEdges(root, half);
    GroundSlab(root, "BankFirst", 10.f, half, -3.5f, 5.f, 0.f);
    GroundSlab(root, "BankSecond", -half, -10.f, -3.5f, 5.f, 0.f);
    // The canal the crowd must cross by the bridge: water 0.8 down, a floor to land on below.
    Baker canal;
    canal.Box({0.f, -0.85f, 0.75f}, {20.f, 0.1f, 8.5f}, kWater);
    canal.Box({0.f, -1.7f, 0.75f}, {20.f, 0.2f, 8.5f}, kDeepWater);
    canal.Box({10.f, -0.8f, 0.75f}, {0.3f, 1.6f, 8.5f}, kStone);
    canal.Box({-10.f, -0.8f, 0.75f}, {0.3f, 1.6f, 8.5f}, kStone);
    canal.Box({0.f, -0.8f, 5.1f}, {20.f, 1.6f, 0.3f}, kStone);
    GameObject* water = Draw(root, "Canal", canal.Build("Canal"), Baked());
    Solid(water, {0.f, -1.7f, 0.75f}, {20.f, 0.2f, 8.5f});
    // The deck: 14 wide, from the road side to the far bank, with railings.
    Baker deck;
    deck.Box({0.f, -0.1f, 0.9f}, {14.f, 0.3f, 9.f}, kWood);
    for (int i = 0; i < 12; ++i)
        deck.Box({-6.5f + static_cast<float>(i) * 1.18f, 0.06f, 0.9f}, {0.9f, 0.03f, 9.f}, Hex(0xB07F52));
    deck.Box({7.f, 0.5f, 0.9f}, {0.2f, 1.f, 9.f}, kDarkWood);
    deck.Box({-7.f, 0.5f, 0.9f}, {0.2f, 1.f, 9.f}, kDarkWood);
    deck.Box({0.f, -0.8f, 0.9f}, {14.4f, 1.2f, 0.8f}, kStone);  // pier
    GameObject* d = Draw(root, "Deck", deck.Build("BridgeDeck"), Baked());
    // Solid a unit deep, and the railings down into it: a passenger the crowd squeezes into the
    // corner between deck and railing must not be pressed through the planks.
    Solid(d, {0.f, -0.45f, 0.9f}, {14.f, 1.f, 9.f});
    Volume(root, "RailFirst", {7.f, 0.4f, 0.9f}, {0.2f, 1.6f, 9.f}, false);
    Volume(root, "RailSecond", {-7.f, 0.4f, 0.9f}, {0.2f, 1.6f, 9.f}, false);
    // Invisible kerbs round the canal wherever the deck does not cover it: along the far bank
    // beside the deck, along the road beside it and along both bank walls, so nobody pushed
    // aside by the crowd steps off into the water. At the deck's far end they flare out into a
    // funnel (45 degrees, out to the bank walls, which rise to meet it), so whoever the crowd
    // squeezes past the railing's end slides back into the deck's mouth instead of pressing into
    // a corner beside it.
    for (float side : {-1.f, 1.f}) {
        const std::string s = side < 0.f ? "Second" : "First";
        Volume(root, "KerbFar" + s, {side * 8.55f, 0.7f, 5.f}, {2.9f, 1.4f, 0.1f}, false);
        Volume(root, "KerbRoad" + s, {side * 8.55f, 0.7f, -3.45f}, {2.9f, 1.4f, 0.1f}, false);
        Volume(root, "KerbBank" + s, {side * 10.f, 0.7f, 2.4f}, {0.1f, 1.4f, 11.8f}, false);
        GameObject* wing = Volume(root, "Funnel" + s, {side * 8.55f, 0.7f, 6.85f}, {4.1f, 1.4f, 0.1f}, false);
        wing->transform()->SetLocalEulerAngles({0.f, side * -45.f, 0.f});
    }
    // Targets at the road end of the deck: waiting passengers head for the nearest one, then
    // for the doors.
    for (int i = 0; i < 5; ++i)
        Volume(root, "BridgeTarget" + std::to_string(i), {-5.2f + 2.6f * static_cast<float>(i), 0.8f, -2.6f},
               {2.4f, 1.6f, 1.2f}, true, "BridgeTarget");
    return root;
}

// Road-coloured lane of `length` along x, between z0 and z1, top at y = -0.4, with a dashed line.
Baker LaneBaker(float length, float z0, float z1) {
    Baker b;
    b.Box({0.f, -0.6f, (z0 + z1) * 0.5f}, {length, 0.4f, z1 - z0}, kAsphalt);
    for (float x = -length * 0.5f + 1.5f; x < length * 0.5f - 1.f; x += 4.f)
        b.Box({x, -0.395f, (z0 + z1) * 0.5f}, {2.f, 0.02f, 0.18f}, kLine);
    return b;
}

// The dropped kerb of the double-road island: a slope from the island top (y = 0) at
// z = kIslandRampTop down to the road top (y = -0.4) at z = kIslandRampFoot, 26.6 degrees. The
// foot stays clear of the widest vehicle's side (z = -3.88 on the driving lane) and the top of
// the waiting strip (z = -2.95).
constexpr float kIslandRampTop = -3.f;
constexpr float kIslandRampFoot = -3.8f;
// The island's edge on the second road is a dropped kerb too: from the island top at z = -1.1
// down to the second lane (y = -0.4) at z = -0.5, 33.7 degrees, clear of the waiting strip (up to
// z = -1.45). Whoever the second vehicle leaves in its lane walks back up it.
constexpr float kSecondRampTop = -1.1f;
constexpr float kSecondRampFoot = -0.5f;

// A slope of the island's top (y = 0) from z = `top` down to the lane top (y = -0.4) at
// z = `foot`, along the whole section.
void IslandRamp(GameObject* root, const std::string& name, float half, float top, float foot) {
    const float rise = 0.4f, run = std::fabs(top - foot), thick = 0.3f;
    const float slope = std::sqrt(rise * rise + run * run);
    const float angle = std::atan2(rise, run);      // radians
    const float up = top > foot ? 1.f : -1.f;       // +1: rising towards +z
    // Top face midpoint, then half the thickness down along the face normal.
    const glm::vec3 mid{0.f, -rise * 0.5f, (top + foot) * 0.5f};
    const glm::vec3 normal{0.f, std::cos(angle), -up * std::sin(angle)};
    GameObject* ramp = Draw(root, name, Cube(), Mat("Ground", Hex(0xB8C4A8)), mid - 0.5f * thick * normal,
                            {2.f * half, thick, slope});
    ramp->transform()->SetLocalEulerAngles({-up * glm::degrees(angle), 0.f, 0.f});
    ramp->tag = "ConstantGround";
    Solid(ramp, glm::vec3(0.f), glm::vec3(1.f));
}

// Track bed with sleepers and two rails, centred on the line z = `line`, from z0 to z1 across.
// The rails' tops stay a hair under a carriage floor (y -0.37), so none shows through it.
void Track(Baker& b, float length, float line, float z0, float z1) {
    b.Box({0.f, -0.65f, (z0 + z1) * 0.5f}, {length, 0.3f, z1 - z0}, kGravel);
    for (float x = -length * 0.5f + 0.6f; x < length * 0.5f; x += 1.2f)
        b.Box({x, -0.47f, line}, {0.35f, 0.06f, 2.3f}, kDarkWood);
    for (float dz : {-0.72f, 0.72f}) b.Box({0.f, -0.41f, line + dz}, {length, 0.06f, 0.1f}, kSteel);
}

// The second road on train levels: its own track, under the carriages alongside the island
// (the head's line is z 1.5, its carriages ride 1.13 nearer the island).
MeshPtr SecondRoadRails(float length) {
    Baker b;
    Track(b, length, 0.37f, -0.5f, 2.5f);
    return b.Build("SecondRoadRails");
}

// The second road on boat levels: a channel between the island and the far walk.
MeshPtr SecondRoadRiver(float length) {
    Baker b;
    b.Box({0.f, -0.75f, 1.f}, {length, 0.1f, 3.f}, kWater);
    b.Box({0.f, -1.6f, 1.f}, {length, 0.2f, 3.f}, kDeepWater);
    for (float x = -length * 0.5f + 4.f; x < length * 0.5f; x += 10.f) b.Box({x, -0.69f, 1.3f}, {2.4f, 0.02f, 0.1f}, Hex(0xBFE6F5));
    return b.Build("SecondRoadRiver");
}

GameObject* MakeSecondRoad() {
    GameObject* root = Template("SecondRoad");
    const float half = 20.5f;
    StructureEdges(root, half);
    // The island between the two roads. Both its edges are dropped kerbs, ramps all along: the
    // crowd boarding a vehicle spills into the lane beside it, and the ones left there when it
    // leaves must be able to walk back up and across to the other road (a walking body cannot
    // climb a 0.4 step).
    GroundSlab(root, "Island", -half, half, kIslandRampTop, kSecondRampTop, 0.f);
    IslandRamp(root, "IslandRamp", half, kIslandRampTop, kIslandRampFoot);
    // On boat levels the driving lane is water: the island ends at the quay edge (z = -3.5, as the
    // sidewalk strip does), flat, so nobody standing there slides down into the water once a boat
    // has left. The world builder switches it for the ramp.
    GameObject* quay = GroundSlab(root, "IslandQuay", -half, half, -3.5f, kIslandRampTop, 0.f);
    quay->SetActive(false);
    IslandRamp(root, "SecondRamp", half, kSecondRampTop, kSecondRampFoot);
    GroundSlab(root, "FarWalk", -half, half, 2.5f, 5.f, 0.f);
    // The lane's floor, and its surface variants by vehicle type in the route segments' order:
    // its RoadModelChanger shows the one the vehicle-type table names.
    GameObject* lane = Marker(root, "Lane", glm::vec3(0.f));
    Solid(lane, {0.f, -0.6f, 1.f}, {2.f * half, 0.4f, 3.f});
    GameObject* models = Marker(root, "Models", glm::vec3(0.f));
    Draw(models, EnvironmentSpawner::RoadModelName, LaneBaker(2.f * half, -0.5f, 2.5f).Build("SecondRoadLane"), Baked());
    Draw(models, EnvironmentSpawner::RiverModelName, SecondRoadRiver(2.f * half), Baked());
    Draw(models, EnvironmentSpawner::TrainRailModelName, SecondRoadRails(2.f * half), Baked());
    root->AddComponent<RoadModelChanger>();
    // Keeps the waiting crowd out of the second lane until the second vehicle stands at the stop;
    // down to the lane top, so nobody slides under it from the ramp.
    GameObject* wall = Volume(root, "Wall", {0.f, 0.8f, -0.55f}, {2.f * half, 2.4f, 0.2f}, false);
    Baker rail;
    rail.Box({0.f, 0.f, 0.f}, {2.f * half, 0.3f, 0.12f}, kYellow);
    Draw(wall, "Rail", rail.Build("SecondRoadRail"), Baked(), {0.f, -0.6f, 0.f});
    return root;
}

GameObject* MakeOverRoad() {
    GameObject* root = Template("OverRoad");
    const float half = 20.5f;
    // The crossing lane lies flush with the pavements on either side (a raised crossing), and
    // the kerb along the driving lane is dropped like the double-road island's: the passengers
    // getting off a vehicle walk up from its floor and across to the stop without a step (a
    // walking body cannot climb one).
    // Child 0's child 0 carries the lane renderer whose bounds start the crossing cars.
    GameObject* lane = Marker(root, "Lane", {0.f, 0.4f, 0.f});
    Baker surface = LaneBaker(2.f * half, -1.5f, 2.5f);
    for (int i = 0; i < 7; ++i)  // zebra crossing in front of the waiting area
        surface.Box({-4.2f + 1.4f * static_cast<float>(i), -0.395f, 0.5f}, {0.7f, 0.02f, 3.6f}, kLine);
    GameObject* s = Draw(lane, "Surface", surface.Build("OverRoadSurface"), Baked());
    Solid(s, {0.f, -0.6f, 0.5f}, {2.f * half, 0.4f, 4.f});
    StructureEdges(root, half);
    GroundSlab(root, "NearWalk", -half, half, kIslandRampTop, -1.5f, 0.f);
    IslandRamp(root, "IslandRamp", half, kIslandRampTop, kIslandRampFoot);
    GroundSlab(root, "FarWalk", -half, half, 2.5f, 5.f, 0.f);
    // The far pavement is the stop's side of the crossing: a passenger who reaches it is off
    // (tag "BusStop") and glides on into the crowd. Ending the walk at the stop's own volume
    // alone, the crowd of several vehicles piled up in front of it and the last ones never got
    // there.
    Volume(root, "StopSide", {0.f, 1.f, 3.8f}, {2.f * half, 2.f, 2.4f}, true, "BusStop");
    // Crossing cars leave at the far end of the lane; on their layer, they meet nothing of the
    // default layer.
    Volume(root, "RoadEnd", {-half + 0.5f, 0.9f, 0.5f}, {1.f, 3.f, 4.f}, true, "RoadEnd")->layer = kBalloonLayer;
    Baker posts;
    for (float x : {-6.f, 6.f}) posts.Box({x, 1.2f, -1.7f}, {0.12f, 2.4f, 0.12f}, kSteel).Box({x, 2.5f, -1.7f}, {0.5f, 0.5f, 0.06f}, kYellow);
    Draw(root, "CrossingSigns", posts.Build("CrossingSigns"), Baked());
    return root;
}

// ---- Environments ---------------------------------------------------------------------------

struct EnvLook {
    const char* name;
    glm::vec4 ground;   // the reference ground colour ("Ground1")
    glm::vec4 far;      // backdrop colour beyond the strip
};

// The environment: ground under everything, the sidewalk strip beyond the route's ends and the
// far ground the stops stand on. Its Sidewalk spans the route from x = 40 to x = -340.
GameObject* MakeEnvironment(const EnvLook& look, EEnvironmentType kind) {
    GameObject* root = Template(look.name);
    auto* sw = root->AddComponent<Sidewalk>();
    sw->FirstSide = Marker(root, "RouteStart", {40.f, 0.f, 1.22f})->transform();
    sw->SecondSide = Marker(root, "RouteEnd", {-340.f, 0.f, 1.22f})->transform();
    GameObject* g1 = Draw(root, "Ground1", Cube(), Mat(std::string(look.name) + "Ground", look.ground),
                          {-150.f, -2.1f, 10.f}, {700.f, 0.2f, 160.f});
    (void)g1;
    GroundSlab(root, "StartWalk", 38.5f, 140.f, -3.5f, 5.f, 0.f);
    GroundSlab(root, "EndWalk", -440.f, -341.5f, -3.5f, 5.f, 0.f);
    GroundSlab(root, "FarGround", -440.f, 140.f, 5.f, 70.f, 0.f);
    Baker back;
    switch (kind) {
        case EEnvironmentType::CITY:
            // The pavement across the road with low planters (nothing tall between the camera
            // and the vehicles).
            back.Box({-150.f, -0.3f, -14.f}, {700.f, 0.6f, 4.8f}, Hex(0xB9BCB4));
            for (int i = 0; i < 40; ++i) {
                float x = 120.f - 14.f * static_cast<float>(i);
                back.Box({x, 0.3f, -14.f}, {1.6f, 0.6f, 1.2f}, Hex(0x8C7B6B));
                back.Mesh(engine::Primitives::Sphere(0.5f, 7, 4), {x, 0.75f, -14.f}, {1.5f, 0.8f, 1.1f}, kLeaf);
            }
            for (int i = 0; i < 24; ++i) {
                float h = 20.f + static_cast<float>((i * 37) % 23);
                back.Box({100.f - static_cast<float>(i) * 22.f, h * 0.5f - 1.f, 62.f + static_cast<float>((i * 13) % 7)},
                         {16.f, h, 10.f}, look.far * (0.9f + 0.02f * static_cast<float>(i % 5)));
            }
            break;
        case EEnvironmentType::NATURE:
            for (int i = 0; i < 18; ++i)
                back.Mesh(engine::Primitives::Cone(0.5f, 1.f, 7), {110.f - static_cast<float>(i) * 30.f, -1.f, 66.f},
                          {40.f + static_cast<float>((i * 7) % 13), 14.f + static_cast<float>((i * 11) % 9), 26.f},
                          look.far * (0.92f + 0.03f * static_cast<float>(i % 3)));
            break;
        case EEnvironmentType::BEACH:
            // The sea beyond the road and a few dunes far behind.
            back.Box({-150.f, -0.8f, -40.f}, {700.f, 0.1f, 55.f}, kWater);
            for (int i = 0; i < 14; ++i)
                back.Mesh(engine::Primitives::Sphere(0.5f, 8, 4), {100.f - static_cast<float>(i) * 38.f, -1.f, 64.f},
                          {36.f, 9.f + static_cast<float>(i % 4), 18.f}, look.far);
            break;
    }
    Draw(root, "Backdrop", back.Build(std::string(look.name) + "Backdrop"), Baked());
    // Slow ambient movers during play: sailboats off the beach.
    auto mover = [&](const std::string& name, const MeshPtr& mesh, const glm::vec3& at, float dx, float speed) {
        GameObject* go = Draw(root, name, mesh, Baked(), at);
        auto* m = go->AddComponent<ObjectMover>();
        m->movement = {dx, 0.f, 0.f};
        m->speed = speed;
    };
    if (kind == EEnvironmentType::BEACH) {
        Baker sail;
        sail.Box({0.f, 0.2f, 0.f}, {3.f, 0.5f, 1.1f}, kWhite).Box({0.f, 2.f, 0.f}, {0.1f, 3.4f, 0.1f}, kDarkWood);
        sail.Mesh(engine::Primitives::Cone(0.5f, 1.f, 3), {0.3f, 0.6f, 0.f}, {1.6f, 3.f, 0.1f}, kRed);
        MeshPtr boat = sail.Build("Sailboat");
        for (int i = 0; i < 18; ++i)
            mover("Sailboat" + std::to_string(i), boat, {15.f - 20.f * static_cast<float>(i), -0.6f, -15.f - static_cast<float>(i % 2)},
                  i % 2 ? -8.f : 8.f, 0.1f);
    }
    return root;
}

// ---- The route ------------------------------------------------------------------------------

MeshPtr RoadSurface() {
    static MeshPtr m;
    if (m) return m;
    Baker b;
    b.Box({0.f, -0.6f, -7.5f}, {60.f, 0.4f, 8.f}, kAsphalt);
    for (float x = -28.f; x < 30.f; x += 5.f) b.Box({x, -0.395f, -7.7f}, {2.6f, 0.02f, 0.2f}, kLine);  // centre dashes
    b.Box({0.f, -0.395f, -3.85f}, {60.f, 0.02f, 0.15f}, kLine);   // edge line by the kerb
    b.Box({0.f, -0.395f, -11.2f}, {60.f, 0.02f, 0.15f}, kYellow);  // far edge line
    b.Box({0.f, -0.3f, -11.6f}, {60.f, 0.6f, 0.3f}, kKerb);
    m = b.Build("RoadSurface");
    return m;
}

MeshPtr RiverSurface() {
    static MeshPtr m;
    if (m) return m;
    Baker b;
    b.Box({0.f, -0.75f, -7.5f}, {60.f, 0.1f, 8.f}, kWater);
    b.Box({0.f, -1.6f, -7.5f}, {60.f, 0.2f, 8.f}, kDeepWater);
    b.Box({0.f, -0.8f, -3.55f}, {60.f, 1.6f, 0.1f}, kStone);  // the quay face, clear of a docked hull (z -3.62)
    b.Box({0.f, -0.8f, -11.6f}, {60.f, 1.6f, 0.3f}, kStone);
    for (float x = -25.f; x < 30.f; x += 12.5f) b.Box({x, -0.69f, -8.5f}, {3.f, 0.02f, 0.12f}, Hex(0xBFE6F5));  // ripples
    m = b.Build("RiverSurface");
    return m;
}

MeshPtr RailSurface() {
    static MeshPtr m;
    if (m) return m;
    // The platform line and the outer line the bonus trains stop on: the trains' lines are the
    // lane's middle (z -5.5) and z -7.65, their carriages ride 1.13 nearer the platform.
    Baker b;
    Track(b, 60.f, -4.37f, -11.5f, -3.5f);
    for (float x = -29.4f; x < 30.f; x += 1.2f) b.Box({x, -0.47f, -6.52f}, {0.35f, 0.06f, 2.3f}, kDarkWood);
    for (float dz : {-0.72f, 0.72f}) b.Box({0.f, -0.41f, -6.52f + dz}, {60.f, 0.06f, 0.1f}, kSteel);
    b.Box({0.f, -0.3f, -11.6f}, {60.f, 0.6f, 0.3f}, kKerb);
    m = b.Build("RailSurface");
    return m;
}

// The route container: 8 segments of 60 from x = 90 to x = -390, each with its two path
// markers and the three surface variants.
void BuildRoute(GameObject* builder) {
    GameObject* route = GameObject::Create("Route", builder->transform());
    for (int k = 0; k < 8; ++k) {
        float cx = 60.f - 60.f * static_cast<float>(k);
        GameObject* seg = Marker(route, "Segment" + std::to_string(k), {cx, 0.f, 0.f});
        Marker(seg, "PathStart", {30.f, -0.4f, -5.5f});
        Marker(seg, "PathEnd", {-30.f, -0.4f, -5.5f});
        GameObject* models = Marker(seg, "Models", glm::vec3(0.f));
        Draw(models, EnvironmentSpawner::RoadModelName, RoadSurface(), Baked());
        Draw(models, EnvironmentSpawner::RiverModelName, RiverSurface(), Baked());
        Draw(models, EnvironmentSpawner::TrainRailModelName, RailSurface(), Baked());
    }
    MarkStatic(route);
}

GameObject* RootNamed(engine::Scene& scene, const std::string& name) {
    for (GameObject* g : scene.roots())
        if (g->name == name) return g;
    return nullptr;
}

// The camera rig of the main scene, for scenes built without one (tests, sandboxes): the same
// layout as the game's, a level rig carrying the "Road" markers, the stop walls and the camera.
GameObject* BuildRig() {
    GameObject* rig = GameObject::Create("CameraRig");
    GameObject* road = GameObject::Create("Road", rig->transform());
    Marker(road, "Entry", {30.f, 0.f, 0.f});
    Marker(road, "Stop", {5.f, 0.f, 0.f});
    Marker(road, "Exit", {-25.f, 0.f, 0.f});
    GameObject* walls = Marker(rig, "GroundWalls", {5.f, 0.f, 6.f});
    Marker(walls, "WallLeft", {7.f, 0.f, 0.f});
    Marker(walls, "WallRight", {-7.f, 0.f, 0.f});
    GameObject* camGo = Marker(rig, "Main Camera", {5.f, 14.f, -16.f});
    camGo->tag = "MainCamera";
    camGo->transform()->SetLocalEulerAngles({38.f, 0.f, 0.f});
    camGo->AddComponent<engine::Camera>()->fieldOfView = 60.f;
    return rig;
}

// Fits the rig to the world: the camera controller moves the rig (so the road markers and the
// walls travel with the camera); the road runs along the driving lane (z = -5.5, top y = -0.4)
// with its stopping point at the centre of the waiting area, 5 before the stop; the road and the
// walls get their colliders; the camera looks at the waiting area.
void FitRig(GameObject* rig, GameController* gc) {
    auto* controller = rig->GetComponent<CameraController>();
    if (!controller) controller = rig->AddComponent<CameraController>();
    if (gc) gc->cameraController = controller;
    if (Transform* road = rig->transform()->Find("Road")) {
        road->SetLocalPosition({-5.f, -0.4f, -5.5f});
        if (!road->gameObject()->GetComponent<engine::Collider>())
            Solid(road->gameObject(), {5.f, -0.2f, 0.f}, {120.f, 0.4f, 4.5f});  // disabled on boat levels
        for (Transform* marker : road->children()) {
            glm::vec3 p = marker->localPosition();
            marker->SetLocalPosition({p.x, 0.f, 0.f});
        }
        // The quay guard: on boat levels an invisible rail just off the quay edge (z = -3.5),
        // along the whole stop, up while no boat stands at the stop with its doors open (the
        // vehicle spawner switches it), so nobody steps or slides off into the water between
        // boats. Docked boats carry rails of their own beyond bow and stern.
        if (road->childCount() > 1) {
            const glm::vec3 at{road->GetChild(1)->localPosition().x, 0.7f, 1.83f};
            if (Transform* guard = road->Find("QuayGuard")) {
                guard->SetLocalPosition(at);
            } else {
                GameObject* g = Marker(road->gameObject(), "QuayGuard", at);
                Solid(g, glm::vec3(0.f), {60.f, 1.4f, 0.1f});
                if (auto* col = g->GetComponent<engine::Collider>()) col->SetEnabled(false);
            }
        }
    }
    // The view: centred on the waiting area, far enough back that a long vehicle and the whole
    // crowd fit the portrait screen (about 20 units across at the road).
    if (Transform* cam = rig->transform()->Find("Main Camera")) {
        cam->SetLocalPosition({0.f, 20.f, -24.f});
        cam->SetLocalEulerAngles({40.f, 0.f, 0.f});
    }
    if (Transform* walls = rig->transform()->Find("GroundWalls"))
        for (Transform* w : walls->children())
            if (!w->gameObject()->GetComponent<engine::Collider>()) Solid(w->gameObject(), {0.f, 1.f, 0.f}, {0.4f, 2.f, 1.f});
}

GameObject* MakeFlock() {
    GameObject* root = Template("Flock");
    auto* birds = root->AddComponent<Birds>();
    birds->m_Speed = 0.35f;
    Baker b;
    const glm::vec3 spots[] = {{0, 0, 0}, {-1.2f, 0.3f, 1.f}, {-1.1f, -0.2f, -1.1f}, {-2.4f, 0.4f, 2.f}, {-2.3f, 0.1f, -2.1f}};
    for (const glm::vec3& p : spots) {
        b.Box(p, {0.5f, 0.18f, 0.2f}, Hex(0x2F3640));
        b.Box(p + glm::vec3(0.f, 0.05f, 0.35f), {0.25f, 0.04f, 0.55f}, Hex(0x3E4652), 0.f);
        b.Box(p + glm::vec3(0.f, 0.05f, -0.35f), {0.25f, 0.04f, 0.55f}, Hex(0x3E4652), 0.f);
    }
    DrawOn(root, b.Build("Flock"), Baked());
    return root;
}

std::vector<engine::Ref<GameObject>> LoadList(const std::string& folder, const std::vector<std::string>& names) {
    std::vector<engine::Ref<GameObject>> out;
    for (const std::string& n : names)
        if (GameObject* g = Resources::Load(folder + "/" + n)) out.push_back(g);
    return out;
}

SetNames g_sets[3];

}  // namespace

void RegisterWorld() {
    g_sets[0] = RegisterCitySet();
    g_sets[1] = RegisterNatureSet();
    g_sets[2] = RegisterBeachSet();
    Reg("BusStops/CityStop", [] { return MakeShelterStop("CityStop", kSteel, Hex(0x3D7BE4), kBlue); });
    Reg("BusStops/CityStopRed", [] { return MakeShelterStop("CityStopRed", kSteel, kRed, kRed); });
    Reg("BusStops/NatureStop", [] { return MakeShelterStop("NatureStop", kDarkWood, Hex(0x8C3B2E), Hex(0x4E8F3A)); });
    Reg("BusStops/BeachStop", [] { return MakeShelterStop("BeachStop", kWhite, Hex(0x4BB3A8), kYellow); });
    Reg("BusStops/Bench", [] { return MakeBenchStop(); });
    Reg("BusStops/Lights", [] { return MakeLightsStop(); });
    Reg("Bridges/Bridge", [] { return MakeBridge(); });
    Reg("Roads/SecondRoad", [] { return MakeSecondRoad(); });
    Reg("Roads/OverRoad", [] { return MakeOverRoad(); });
    Reg("Environments/City", [] {
        return MakeEnvironment({"City", Hex(0x9A9E98), Hex(0x8FA3B8)}, EEnvironmentType::CITY);
    });
    Reg("Environments/Nature", [] {
        return MakeEnvironment({"Nature", Hex(0x6FAE4F), Hex(0x5B9A48)}, EEnvironmentType::NATURE);
    });
    Reg("Environments/Beach", [] {
        return MakeEnvironment({"Beach", Hex(0xD9BF7E), Hex(0xC9AE6E)}, EEnvironmentType::BEACH);
    });
    Resources::RegisterTemplate("World/Flock", [] { return MakeFlock(); });  // flies: not scenery
}

void BuildWorld(engine::Scene& scene) {
    GameObject* gcGo = RootNamed(scene, "GameController");
    GameController* gc = gcGo ? gcGo->GetComponent<GameController>() : nullptr;
    // The road markers come before the route: the route's surface variants are named "Road"
    // too, and a search by name must meet the markers first.
    GameObject* rig = RootNamed(scene, "CameraRig");
    if (!rig) rig = BuildRig();
    FitRig(rig, gc);

    // The world's light: a softer sun and sky than the defaults, for the flat colours.
    engine::Light* sun = nullptr;
    for (GameObject* g : scene.roots())
        if ((sun = g->GetComponent<engine::Light>())) break;
    if (!sun) {
        GameObject* go = GameObject::Create("Directional Light");
        go->transform()->SetEulerAngles({50.f, -30.f, 0.f});
        sun = go->AddComponent<engine::Light>();
    }
    sun->intensity = 0.8f;
    engine::RenderSettings::ambientMode = engine::AmbientMode::Trilight;
    engine::RenderSettings::ambientSkyColor = {0.48f, 0.52f, 0.58f};
    engine::RenderSettings::ambientEquatorColor = {0.42f, 0.42f, 0.42f};
    engine::RenderSettings::ambientGroundColor = {0.3f, 0.28f, 0.26f};

    GameObject* builderGo = GameObject::Create("EnvironmentSpawner");
    BuildRoute(builderGo);  // first child: the route container
    auto* env = builderGo->AddComponent<EnvironmentSpawner>();
    env->envList = {Resources::Load("Environments/City"), Resources::Load("Environments/Nature"),
                    Resources::Load("Environments/Beach")};
    env->bridgePf = Resources::Load("Bridges/Bridge");
    env->secondRoadPf = Resources::Load("Roads/SecondRoad");
    env->overRoadPf = Resources::Load("Roads/OverRoad");
    env->m_BuildingLimits = {2, 4};

    auto envData = std::make_shared<EnvironmentData>();
    const EEnvironmentType kinds[3] = {EEnvironmentType::CITY, EEnvironmentType::NATURE, EEnvironmentType::BEACH};
    for (int i = 0; i < 3; ++i) {
        EnvironmentType e;
        e.m_EnvironmentID = i;
        e.m_EnvironmentType = kinds[i];
        e.m_BackgroundEnvironmentPfs = LoadList("Buildings" + std::to_string(i), g_sets[i].background);
        e.m_ForegroundEnvironmentPfs = LoadList("Buildings" + std::to_string(i), g_sets[i].foreground);
        envData->m_EnvironmentsType.push_back(std::move(e));
    }
    env->m_EnvironmentData = envData;
    auto stops = std::make_shared<BusStopsData>();
    stops->m_BusStopsData.push_back({EEnvironmentType::CITY, LoadList("BusStops", {"CityStop", "CityStopRed"})});
    stops->m_BusStopsData.push_back({EEnvironmentType::NATURE, LoadList("BusStops", {"NatureStop"})});
    stops->m_BusStopsData.push_back({EEnvironmentType::BEACH, LoadList("BusStops", {"BeachStop"})});
    env->m_BusStopData = stops;

    GameObject* birdsGo = GameObject::Create("BirdSpawner");
    auto* birds = birdsGo->AddComponent<BirdSpawner>();
    birds->m_Birds = Resources::Load("World/Flock");
    birds->m_SpawnRadius = 30.f;
    birds->m_SpawnHeightFactor = 0.8f;
    birds->m_SpawnDelay = 8.f;
}

}  // namespace content
