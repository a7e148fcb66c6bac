// Load, swell, colour and explosion of a vehicle, counted by AddPassenger.
#include "vehicles_fixture.h"

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "vehicles/BoxBlow.h"
#include "vehicles/BusBlow.h"

namespace {

using vehicles_test::LevelFixture;

struct LoadTest : LevelFixture {
    vehicles::VehicleMovement* bus = nullptr;
    void SetUp() override {
        LevelFixture::SetUp();
        GameController::PeopleCount = 100;
        // The smallest catalogue bus, sized to 40 for the round numbers of the rules.
        spawner->SpawnBus(0, VehicleData{0, -1, 0.f});
        bus = spawner->busList.back();
        bus->gameObject()->SetActive(true);
        bus->capacity = 40;
        Frame();  // first enabled: blowStartCount = 20
    }
};

TEST_F(LoadTest, SwellStartsPastHalfAndIsFullAtCapacity) {
    ASSERT_EQ(bus->blowStartCount, 20);
    ASSERT_TRUE(bus->blow);
    const float maxScl = bus->blow->maxScl;
    for (int i = 0; i < 20; ++i) bus->AddPassenger(MakePassenger());
    EXPECT_FALSE(bus->blow->isActive);
    EXPECT_FLOAT_EQ(bus->blow->scl, 0.f);
    bus->AddPassenger(MakePassenger());  // 21st
    EXPECT_TRUE(bus->blow->isActive);
    EXPECT_FLOAT_EQ(bus->blow->scl, maxScl / 20.f);
    for (int i = 21; i < 40; ++i) bus->AddPassenger(MakePassenger());
    EXPECT_FLOAT_EQ(bus->blow->scl, maxScl);
    EXPECT_TRUE(GameController::IsPlaying());
    EXPECT_EQ(GameController::PeopleCount, 60);
    bus->AddPassenger(MakePassenger());  // 41st
    EXPECT_TRUE(GameController::IsGameOver());
    EXPECT_FALSE(bus->blow->isActive);
    EXPECT_EQ(bus->stopIdx, 0);
    EXPECT_TRUE(bus->transform()->Find("Roof")->gameObject()->GetComponent<engine::Rigidbody>());
}

TEST_F(LoadTest, SwollenFacesDrawAsOneMeshInTheVehicleColourThroughTheBurst) {
    auto* renderer = rt.AddSystem<engine::NullRenderer>();
    engine::GameObject* camGo = engine::GameObject::Create("Camera");
    camGo->transform()->SetPosition(bus->transform()->position() + glm::vec3(0.f, 12.f, 16.f));
    camGo->transform()->LookAt(bus->transform()->position());
    camGo->AddComponent<engine::Camera>();
    std::vector<vehicles::BoxBlow*> faces = bus->GetComponentsInChildren<vehicles::BoxBlow>();
    ASSERT_GE(faces.size(), 4u);
    // Draws of the vehicle's body faces and of the swell mesh in this frame.
    auto bodyDraws = [&] {
        int n = 0;
        for (const engine::DrawBatch& b : renderer->frame().views.at(0).opaque)
            n += b.mesh->name.rfind("GridCube", 0) == 0 || b.mesh->name.rfind("Swell", 0) == 0;
        return n;
    };
    for (int i = 0; i < 25; ++i) bus->AddPassenger(MakePassenger());
    Frame();
    ASSERT_TRUE(bus->blow->isActive);
    engine::MeshRenderer* swell = bus->blow->swell.get();
    ASSERT_NE(swell, nullptr);
    EXPECT_TRUE(swell->enabled());
    size_t faceVertices = 0;
    for (auto* f : faces) {
        EXPECT_FALSE(f->GetComponent<engine::MeshRenderer>()->enabled()) << f->gameObject()->name;
        faceVertices += f->mesh->vertices().size();
    }
    const engine::MeshPtr merged = swell->filter()->sharedMesh;
    EXPECT_EQ(static_cast<size_t>(merged->vertexCount()), faceVertices);
    EXPECT_EQ(bodyDraws(), 1);
    // The merged mesh stands where the faces do: its world box holds every bent face's box.
    const engine::Bounds all = swell->bounds();
    for (auto* f : faces) {
        const engine::Bounds b = f->GetComponent<engine::MeshRenderer>()->bounds();
        EXPECT_TRUE(all.Contains(b.min() + glm::vec3(1e-3f)) && all.Contains(b.max() - glm::vec3(1e-3f)))
            << f->gameObject()->name;
    }
    // More aboard: the bulge grows and the colour reddens on the mesh the swell draws.
    const uint64_t version = merged->version();
    const glm::vec4 colourBefore = swell->sharedMaterial()->color;
    for (int i = 0; i < 10; ++i) bus->AddPassenger(MakePassenger());
    Frame();
    EXPECT_NE(merged->version(), version);
    EXPECT_EQ(static_cast<size_t>(merged->vertexCount()), faceVertices);
    for (auto* f : faces) {  // rewritten in place: still where the bent faces are
        const engine::Bounds b = f->GetComponent<engine::MeshRenderer>()->bounds();
        EXPECT_TRUE(swell->bounds().Contains(b.min() + glm::vec3(1e-3f)) && swell->bounds().Contains(b.max() - glm::vec3(1e-3f)))
            << f->gameObject()->name;
    }
    EXPECT_NE(swell->sharedMaterial()->color, colourBefore);
    EXPECT_EQ(swell->sharedMaterial()->color, faces.front()->GetComponent<engine::MeshRenderer>()->sharedMaterial()->color);
    EXPECT_EQ(bodyDraws(), 1);
    // The burst: the faces fly apart as bodies of their own, still one draw that follows them.
    for (int i = 0; i < 6; ++i) bus->AddPassenger(MakePassenger());
    ASSERT_TRUE(GameController::IsGameOver());
    Frame(20);
    EXPECT_TRUE(swell->enabled());
    EXPECT_EQ(bodyDraws(), 1);
    for (auto* f : faces) {
        ASSERT_NE(f->GetComponent<engine::Rigidbody>(), nullptr);
        const engine::Bounds b = f->GetComponent<engine::MeshRenderer>()->bounds();
        EXPECT_TRUE(swell->bounds().Contains(b.center)) << f->gameObject()->name << " flew off without the swell mesh";
    }
    // A face taken away is drawn by itself; with one left, each face draws its own.
    const size_t firstFace = faces[0]->mesh->vertices().size();
    engine::Destroy(faces[0]->gameObject());
    Frame();
    EXPECT_EQ(static_cast<size_t>(merged->vertexCount()), faceVertices - firstFace);
    for (size_t i = 2; i < faces.size(); ++i) engine::Destroy(faces[i]->gameObject());
    Frame();
    EXPECT_FALSE(swell->enabled());
    EXPECT_TRUE(faces[1]->GetComponent<engine::MeshRenderer>()->enabled());
    EXPECT_EQ(bodyDraws(), 1);
}

TEST_F(LoadTest, ColourMovesFromThresholdToCapacity) {
    ASSERT_FALSE(bus->colorMaterials.empty());
    const glm::vec4 init = bus->initColor, full = bus->expndColor;
    auto colour = [&] { return bus->colorMaterials.front()->color; };
    const glm::vec4 before = colour();
    for (int i = 0; i < 19; ++i) bus->AddPassenger(MakePassenger());
    EXPECT_EQ(colour(), before);  // below 0.5 the colour is untouched
    bus->AddPassenger(MakePassenger());  // 20: t = 0
    EXPECT_NEAR(colour().r, init.r, 1e-5f);
    for (int i = 20; i < 30; ++i) bus->AddPassenger(MakePassenger());  // 30: t = 0.5
    EXPECT_NEAR(colour().g, init.g + (full.g - init.g) * 0.5f, 1e-5f);
    for (int i = 30; i < 40; ++i) bus->AddPassenger(MakePassenger());
    for (auto& m : bus->colorMaterials) {  // doors, floor and body all reach the warning colour
        EXPECT_NEAR(m->color.r, full.r, 1e-5f);
        EXPECT_NEAR(m->color.g, full.g, 1e-5f);
    }
}

TEST_F(LoadTest, SeveralBoardingsInOneStepExplodeOnceAtTheFirstCountAboveCapacity) {
    for (int i = 0; i < 39; ++i) bus->AddPassenger(MakePassenger());
    std::vector<passengers::People*> rush = {MakePassenger(), MakePassenger(), MakePassenger()};
    int explodedAt = -1;
    for (auto* p : rush) {
        bus->AddPassenger(p);
        if (explodedAt < 0 && GameController::IsGameOver()) explodedAt = bus->passengerCount;
    }
    EXPECT_EQ(explodedAt, 41);
    EXPECT_EQ(bus->passengerCount, 42);  // every boarding still runs to completion
}

TEST_F(LoadTest, PreSpawnedPassengersCountTowardCapacityOnly) {
    GameController::PeopleCount = 5;
    for (int i = 0; i < 40; ++i) bus->AddPassenger(MakePassenger(true));
    EXPECT_EQ(GameController::PeopleCount, 5);
    EXPECT_FALSE(bus->isDoorsClosed);  // never the last-passenger closing
    EXPECT_DOUBLE_EQ(bus->moneyValue, 0.0);
    EXPECT_TRUE(GameController::IsPlaying());
    bus->AddPassenger(MakePassenger(true));
    EXPECT_TRUE(GameController::IsGameOver());  // but they can blow the vehicle
}

TEST_F(LoadTest, BodyPaintUsesTheNamedMaterials) {
    bus->SetColor({0.1f, 0.2f, 0.3f, 1.f}, {0.9f, 0.8f, 0.7f, 1.f});
    engine::Transform* body = bus->Body();
    ASSERT_TRUE(body);
    int bodyMats = 0, doorMats = 0;
    for (auto& m : bus->colorMaterials) {
        if (m->color == glm::vec4(0.1f, 0.2f, 0.3f, 1.f)) ++bodyMats;
        if (m->color == glm::vec4(0.9f, 0.8f, 0.7f, 1.f)) ++doorMats;
    }
    EXPECT_GE(bodyMats, 2);  // floor and the "Bus (Instance)" walls
    EXPECT_GE(doorMats, 1);
    auto* wall = body->Find("FrontWall")->gameObject()->GetComponent<engine::MeshRenderer>();
    EXPECT_EQ(wall->materials().front()->name, "Bus (Instance)");
}

}  // namespace
