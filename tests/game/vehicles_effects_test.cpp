// Doors, cabins, face deformation, wheels, balloons and boosters.
#include "vehicles_fixture.h"

#include "engine/core/Resources.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "vehicles/AnimationCurve.h"
#include "vehicles/Balloon.h"
#include "vehicles/BoxBlow.h"
#include "vehicles/Booster.h"
#include "vehicles/BusBlow.h"
#include "vehicles/Cabin.h"
#include "vehicles/Door.h"
#include "vehicles/Tire.h"

namespace {

using engine::GameObject;
using vehicles_test::LevelFixture;

// root (VehicleMovement) / Model / Body / door leaf.
struct DoorRig {
    vehicles::VehicleMovement* bus;
    vehicles::Door* door;
};
DoorRig MakeDoor(bool rotate, const glm::vec3& openPos, const glm::vec3& openRot) {
    GameObject* root = GameObject::Create("Vehicle");
    auto* bus = root->AddComponent<vehicles::VehicleMovement>();
    GameObject* body = GameObject::Create("Body", GameObject::Create("Model", root->transform())->transform());
    GameObject* leaf = GameObject::Create("Door", body->transform());
    auto* door = leaf->AddComponent<vehicles::Door>();
    door->isRotate = rotate;
    door->openPos = openPos;
    door->openRot = openRot;
    door->triggerTf = GameObject::Create("Trigger", root->transform())->transform();
    return {bus, door};
}

TEST(Door, SlideOnlyKeepsItsAnglesAndArrivesExactly) {
    engine::Runtime rt;
    auto [bus, door] = MakeDoor(false, {1.f, 0.f, 0.f}, {0.f, 90.f, 0.f});
    rt.Frame(1.f / 60.f);
    ASSERT_EQ(bus->openDoors.size(), 1u);
    door->Open(true);
    int frames = 0;
    while (door->move && frames < 100) {
        door->Step();
        ++frames;
        EXPECT_NEAR(door->transform()->localEulerAngles().y, 0.f, 1e-4f);
    }
    EXPECT_EQ(frames, 10);  // 1 unit at 0.1 per frame: nine steps, then the snap
    EXPECT_EQ(door->transform()->localPosition(), glm::vec3(1.f, 0.f, 0.f));
}

TEST(Door, SwingFollowsTheSlideAndLastCloseStartsTheDeparture) {
    engine::Runtime rt;
    auto [bus, door] = MakeDoor(true, {1.f, 0.f, 0.f}, {0.f, 90.f, 0.f});
    rt.Frame(1.f / 60.f);
    door->Open(true);
    for (int i = 0; i < 5; ++i) door->Step();  // half way
    EXPECT_NEAR(door->transform()->localPosition().x, 0.5f, 1e-5f);
    EXPECT_NEAR(door->transform()->localEulerAngles().y, 45.f, 1e-3f);
    while (door->move) door->Step();
    EXPECT_NEAR(door->transform()->localEulerAngles().y, 90.f, 1e-3f);
    door->Open(false);
    EXPECT_TRUE(bus->openDoors.empty());
    EXPECT_FALSE(door->triggerTf->gameObject()->activeSelf());
    EXPECT_FALSE(bus->tookOff);
    while (door->move) door->Step();
    EXPECT_TRUE(bus->tookOff);  // shut with no door left open: the vehicle leaves
}

TEST(Door, OpenPoseWithinOneStepSnaps) {
    engine::Runtime rt;
    auto [bus, door] = MakeDoor(false, {0.05f, 0.f, 0.f}, {});
    rt.Frame(1.f / 60.f);
    door->Open(true);
    door->Step();
    EXPECT_FALSE(door->move);
    EXPECT_EQ(door->transform()->localPosition(), glm::vec3(0.05f, 0.f, 0.f));
}

TEST(Cabin, FullCompartmentShutsItsDoorOnlyWhileAnotherIsOpen) {
    engine::Runtime rt;
    GameObject* root = GameObject::Create("Vehicle");
    auto* bus = root->AddComponent<vehicles::VehicleMovement>();
    GameObject* body = GameObject::Create("Body", GameObject::Create("Model", root->transform())->transform());
    auto* doorA = GameObject::Create("DoorA", body->transform())->AddComponent<vehicles::Door>();
    auto* doorB = GameObject::Create("DoorB", body->transform())->AddComponent<vehicles::Door>();
    doorA->openPos = doorB->openPos = {1.f, 0.f, 0.f};
    GameObject* triggers = GameObject::Create(
        "Triggers", GameObject::Create("Cabin0", GameObject::Create("Cabins", root->transform())->transform())->transform());
    auto makeCabin = [&](vehicles::Door* d) {
        GameObject* c = GameObject::Create("Compartment", triggers->transform());
        GameObject::Create("Box", c->transform())->transform()->SetLocalScale({0.5f, 1.f, 0.9f});  // 2.2 -> 2 seats
        auto* cabin = c->AddComponent<vehicles::Cabin>();
        cabin->doorToClose = d;
        return cabin;
    };
    vehicles::Cabin* a = makeCabin(doorA);
    vehicles::Cabin* b = makeCabin(doorB);
    rt.Frame(1.f / 60.f);
    ASSERT_EQ(a->capacity, 2);
    ASSERT_EQ(a->bus.get(), bus);
    bus->OpenDoor();
    std::vector<engine::Collider*> bodies;
    for (int i = 0; i < 4; ++i) {
        GameObject* p = GameObject::Create("P");
        p->tag = "Human";
        bodies.push_back(p->AddComponent<engine::CapsuleCollider>(0.2f, 1.f));
    }
    auto* wall = GameObject::Create("Wall")->AddComponent<engine::BoxCollider>();
    a->Count(wall);  // the vehicle's own parts never count
    EXPECT_TRUE(a->peoples.empty());
    a->Count(bodies[0]);
    a->Count(bodies[0]);  // the same body counts once
    EXPECT_TRUE(doorA->isOpen);
    a->Count(bodies[1]);
    EXPECT_FALSE(doorA->isOpen);  // full, and door B is still open
    ASSERT_EQ(bus->openDoors.size(), 1u);
    b->Count(bodies[2]);
    b->Count(bodies[3]);
    EXPECT_TRUE(doorB->isOpen);  // the last open door is never shut by a cabin
    b->OnTriggerExit(bodies[3]);
    EXPECT_EQ(b->peoples.size(), 1u);
}

TEST(BoxBlow, EdgesStayAndTheCentreMovesByTheSwell) {
    engine::Runtime rt;
    GameObject* root = GameObject::Create("Vehicle");
    auto* blow = root->AddComponent<vehicles::BusBlow>();  // box (-1..1)^3, default curves
    blow->isActive = true;
    blow->scl = 0.4f;
    // A front face at z = 1 spanning the box in x and y, its own vertices at the edges and centre.
    GameObject* face = GameObject::Create("Face", root->transform());
    face->transform()->SetLocalPosition({0.f, 0.f, 1.f});
    face->transform()->SetLocalScale({2.f, 2.f, 0.5f});
    auto mesh = std::make_shared<engine::Mesh>("Face");
    mesh->SetVertices({{-0.5f, -0.5f, 0.f}, {0.5f, 0.5f, 0.f}, {0.f, 0.5f, 0.f}, {0.f, 0.f, 0.f}});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    face->AddComponent<engine::MeshFilter>(mesh);
    auto* bend = face->AddComponent<vehicles::BoxBlow>();
    bend->bb = blow;
    bend->type = vehicles::BoxBlowType::F;
    bend->Deform();
    const auto& v = bend->mesh->vertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[0].z, 0.f);  // corner: curve parameter 0 in x and y
    EXPECT_FLOAT_EQ(v[1].z, 0.f);  // opposite corner: 1 and 1
    EXPECT_FLOAT_EQ(v[2].z, 0.f);  // top edge centre: y parameter 1
    EXPECT_NEAR(v[3].z, 0.4f / 0.5f, 1e-5f);  // centre: scl / scale z
    blow->scl = 0.f;
    bend->Deform();  // computed from the undeformed copy: no accumulation
    EXPECT_FLOAT_EQ(bend->mesh->vertices()[3].z, 0.f);
    // The curve itself: 0 at the ends, 1 in the middle.
    auto curve = vehicles::AnimationCurve::Bulge();
    EXPECT_FLOAT_EQ(curve.Evaluate(0.f), 0.f);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 1.f);
    EXPECT_FLOAT_EQ(curve.Evaluate(1.f), 0.f);
}

// A face keeps the profile values of its vertices while only the swell changes; each pass must
// still give exactly the vertices a first pass gives (the same face made afresh), also after the
// face moves in the vehicle, the profile box changes or the face turns to a side.
TEST(BoxBlow, EveryPassMatchesAFreshFaceExactly) {
    engine::Runtime rt;
    GameObject* root = GameObject::Create("Vehicle");
    auto* blow = root->AddComponent<vehicles::BusBlow>();
    blow->isActive = true;
    auto makeFace = [&](const glm::vec3& at) {
        GameObject* face = GameObject::Create("Face", root->transform());
        face->transform()->SetLocalPosition(at);
        face->transform()->SetLocalScale({2.f, 1.5f, 0.5f});
        auto mesh = std::make_shared<engine::Mesh>("Face");
        mesh->SetVertices({{-0.5f, -0.5f, 0.f}, {0.3f, 0.1f, 0.f}, {0.1f, 0.45f, 0.f}, {0.f, 0.f, 0.f}, {0.42f, -0.2f, 0.f}});
        mesh->SetTriangles({0, 1, 2, 0, 2, 3, 1, 4, 3});
        face->AddComponent<engine::MeshFilter>(mesh);
        auto* bend = face->AddComponent<vehicles::BoxBlow>();
        bend->bb = blow;
        return bend;
    };
    vehicles::BoxBlow* kept = makeFace({0.1f, 0.f, 1.f});
    struct Step {
        const char* what;
        float scl;
        glm::vec3 at;
        glm::vec3 boxMax;
        vehicles::BoxBlowType type;
    } steps[] = {
        {"first swell", 0.4f, {0.1f, 0.f, 1.f}, {1, 1, 1}, vehicles::BoxBlowType::F},
        {"swell grows", 0.65f, {0.1f, 0.f, 1.f}, {1, 1, 1}, vehicles::BoxBlowType::F},
        {"swell falls", 0.05f, {0.1f, 0.f, 1.f}, {1, 1, 1}, vehicles::BoxBlowType::F},
        {"face moved", 0.3f, {0.25f, 0.1f, 0.9f}, {1, 1, 1}, vehicles::BoxBlowType::F},
        {"box grown", 0.35f, {0.25f, 0.1f, 0.9f}, {1.4f, 1.2f, 1}, vehicles::BoxBlowType::F},
        {"now a side", 0.5f, {0.25f, 0.1f, 0.9f}, {1.4f, 1.2f, 1}, vehicles::BoxBlowType::R},
        {"side swell falls", 0.2f, {0.25f, 0.1f, 0.9f}, {1.4f, 1.2f, 1}, vehicles::BoxBlowType::R},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        blow->scl = st.scl;
        blow->max = st.boxMax;
        kept->type = st.type;
        kept->transform()->SetLocalPosition(st.at);
        kept->Deform();
        vehicles::BoxBlow* fresh = makeFace(st.at);
        fresh->type = st.type;
        fresh->Deform();
        const auto& a = kept->mesh->vertices();
        const auto& b = fresh->mesh->vertices();
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].x, b[i].x) << i;
            EXPECT_EQ(a[i].y, b[i].y) << i;
            EXPECT_EQ(a[i].z, b[i].z) << i;
        }
        EXPECT_NE(a[3], glm::vec3(0.f));  // the middle vertex did bulge
        engine::Destroy(fresh->gameObject());
    }
}

struct EffectsTest : LevelFixture {};

TEST_F(EffectsTest, CompartmentsCountThePassengersStandingInThem) {
    GameController::PeopleCount = 50;
    spawner->SpawnBuses({VehicleData{1, 0, 0.f}});  // the city bus, two compartments
    spawner->StartNextBus();
    vehicles::VehicleMovement* bus = spawner->currentBus;
    ASSERT_EQ(bus->cabinIdx, 0);
    ASSERT_TRUE(RunUntil([&] { return bus->isStopped(); }));
    auto cabins = bus->gameObject()->GetComponentsInChildren<vehicles::Cabin>();
    ASSERT_EQ(cabins.size(), 2u);
    engine::Transform* box = cabins[0]->transform()->GetChild(0);
    passengers::People* p = MakePassenger();
    p->GetComponent<engine::Rigidbody>()->SetUseGravity(false);
    p->transform()->SetPosition(box->position());
    Frame(3);
    EXPECT_EQ(cabins[0]->peoples.size(), 1u);  // the walls and floor around it do not count
    EXPECT_EQ(cabins[1]->peoples.size(), 0u);
}

// A swollen vehicle driving in, dipping as it stops, driving off and turned: every frame its
// world pose moves the last bits of each face's place in the vehicle (and the dip tilts the
// faces), so the profile values are made again; each face must
// still hold exactly what the plain product and curves give (glm's whole matrix times the
// vertex), frame after frame.
TEST_F(EffectsTest, ASwollenVehicleDrivingOffBendsEveryFaceExactly) {
    GameController::PeopleCount = 50;
    spawner->SpawnBuses({VehicleData{0, -1, 0.f}});
    spawner->StartNextBus();
    vehicles::VehicleMovement* bus = spawner->currentBus;
    auto* blow = bus->GetComponent<vehicles::BusBlow>();
    ASSERT_TRUE(blow);
    blow->isActive = true;  // as the vehicle writes it once it fills past the start of the swell
    blow->scl = 0.3f;
    Frame();
    const auto faces = bus->gameObject()->GetComponentsInChildren<vehicles::BoxBlow>();
    ASSERT_GE(faces.size(), 4u);
    auto reference = [&](const vehicles::BoxBlow& f, size_t i) {
        const glm::mat4 m = blow->transform()->worldToLocalMatrix() * f.transform()->localToWorldMatrix();
        const glm::vec3 p = glm::vec3(m * glm::vec4(f.vers[i], 1.f));
        const bool side = f.type == vehicles::BoxBlowType::L || f.type == vehicles::BoxBlowType::R;
        const float fy = blow->yAc.Evaluate(vehicles::InverseLerp(blow->min.y, blow->max.y, p.y));
        const float fa = side ? blow->zAc.Evaluate(vehicles::InverseLerp(blow->min.z, blow->max.z, p.z))
                              : blow->xAc.Evaluate(vehicles::InverseLerp(blow->min.x, blow->max.x, p.x));
        const glm::vec3 s = f.transform()->localScale();
        glm::vec3 v = f.vers[i];
        switch (f.type) {
            case vehicles::BoxBlowType::F: v.z += blow->scl * fa * fy / s.z; break;
            case vehicles::BoxBlowType::B: v.z -= blow->scl * fa * fy / s.z; break;
            case vehicles::BoxBlowType::L: v.x -= blow->scl * fa * fy / s.x; break;
            case vehicles::BoxBlowType::R: v.x += blow->scl * fa * fy / s.x; break;
        }
        return v;
    };
    int bent = 0, remade = 0;
    std::vector<std::vector<glm::vec3>> before(faces.size());
    auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        for (size_t k = 0; k < faces.size(); ++k) {
            vehicles::BoxBlow& f = *faces[k];
            // The frame moves the vehicle after its faces' Update (the body's dip, the drive): the
            // pass the next Update makes, at the pose the reference reads.
            f.Deform();
            ASSERT_TRUE(f.mesh);
            const auto& got = f.mesh->vertices();
            ASSERT_EQ(got.size(), f.vers.size());
            int wrong = 0;
            for (size_t i = 0; i < got.size(); ++i) {
                const glm::vec3 want = reference(f, i);
                wrong += got[i].x != want.x || got[i].y != want.y || got[i].z != want.z;
                bent += got[i] != f.vers[i];
            }
            EXPECT_EQ(wrong, 0) << "face " << k;
            remade += !before[k].empty() && before[k] != got;
            before[k] = got;
        }
    };
    for (int i = 0; i < 600 && !bus->isStopped(); ++i) {
        Frame();
        check("driving in");
    }
    ASSERT_TRUE(bus->isStopped());
    for (int i = 0; i < 40; ++i) {  // the body's dip as it stops tilts every face in the vehicle
        Frame();
        check("braking");
    }
    bus->SetTargetPos(road->GetChild(2)->position());  // off towards the exit
    for (int i = 0; i < 20; ++i) {
        Frame();
        check("driving off");
    }
    bus->transform()->SetRotation(glm::angleAxis(glm::radians(27.f), glm::vec3(0.f, 1.f, 0.f)));
    for (int i = 0; i < 10; ++i) {
        Frame();
        check("turned");
    }
    EXPECT_GT(bent, 0);    // the swell did show
    EXPECT_GT(remade, 0);  // and the faces were made again on the way
}

TEST_F(EffectsTest, WheelsTurnOnlyWhileDriving) {
    GameController::PeopleCount = 50;
    spawner->SpawnBuses({VehicleData{0, -1, 0.f}});
    spawner->StartNextBus();
    vehicles::VehicleMovement* bus = spawner->currentBus;
    auto tires = bus->gameObject()->GetComponentsInChildren<vehicles::Tire>();
    ASSERT_FALSE(tires.empty());
    glm::quat before = tires[0]->transform()->localRotation();
    Frame(2);
    EXPECT_NE(tires[0]->transform()->localRotation(), before);
    ASSERT_TRUE(RunUntil([&] { return bus->isStopped(); }));
    Frame();
    glm::quat still = tires[0]->transform()->localRotation();
    Frame(5);
    EXPECT_EQ(tires[0]->transform()->localRotation(), still);
}

TEST_F(EffectsTest, BalloonFliesOnlyForABoardingPassenger) {
    GameObject* go = engine::Instantiate(engine::Resources::Load("Vehicles/Balloon"), glm::vec3(0.f),
                                         glm::quat(1.f, 0.f, 0.f, 0.f));
    auto* balloon = go->GetComponent<vehicles::Balloon>();
    ASSERT_TRUE(balloon);
    Frame();
    auto* pre = MakePassenger(true);
    balloon->OnTriggerEnter(pre->GetComponent<engine::Collider>());
    EXPECT_FALSE(balloon->fly);
    auto* stranger = GameObject::Create("Ball")->AddComponent<engine::SphereCollider>(0.2f);
    balloon->OnTriggerEnter(stranger);
    EXPECT_FALSE(balloon->fly);
    auto* boarding = MakePassenger(false);
    balloon->OnTriggerEnter(boarding->GetComponent<engine::Collider>());
    EXPECT_TRUE(balloon->fly);
    float y0 = go->transform()->position().y;
    Frame(30);
    EXPECT_GT(go->transform()->position().y, y0);
}

TEST_F(EffectsTest, BoosterPushesOnlyIntoAStandingInVehicle) {
    GameController::PeopleCount = 50;
    spawner->SpawnBuses({VehicleData{0, -1, 0.f}});
    spawner->StartNextBus();
    vehicles::VehicleMovement* bus = spawner->currentBus;
    auto boosters = bus->gameObject()->GetComponentsInChildren<vehicles::Booster>();
    ASSERT_FALSE(boosters.empty());
    vehicles::Booster* booster = boosters[0];
    auto* p = MakePassenger();
    auto* rb = p->GetComponent<engine::Rigidbody>();
    auto* col = p->GetComponent<engine::Collider>();
    rb->SetUseGravity(false);
    Frame();  // the body joins the world
    rb->SetIsKinematic(false);  // waiting passengers stand kinematic until they walk
    rb->SetVelocity({0.f, 0.f, 3.f});
    booster->Boost(col);  // still driving: nothing
    EXPECT_EQ(rb->velocity(), glm::vec3(0.f, 0.f, 3.f));
    ASSERT_TRUE(RunUntil([&] { return bus->isStopped(); }));
    bus->type = BusType::Out;
    rb->SetVelocity({0.f, 0.f, 3.f});
    booster->Boost(col);
    EXPECT_EQ(rb->velocity(), glm::vec3(0.f, 0.f, 3.f));
    bus->type = BusType::In;
    booster->Boost(col);
    EXPECT_EQ(rb->velocity(), glm::vec3(0.f));  // stopped, then nudged over the next step
}

}  // namespace
