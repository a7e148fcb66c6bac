// Camera placement and following, the mesh of revolution, movers and birds.
#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "world/BirdSpawner.h"
#include "world/Birds.h"
#include "world/CameraController.h"
#include "world/CurveObj.h"
#include "world/ObjectMover.h"
#include "world_fixture.h"

using engine::GameObject;
using worldtest::WorldFixture;

namespace {
// All timings below count frames of this length: 30 frames are half a second, 120 are two.
constexpr float kDt = 1.f / 60.f;
}

TEST_F(WorldFixture, CameraStartsAtTheSectionAndFollowsAtFixedDepth) {
    EnvironmentSpawner* env = MakeWorld(AllSimple(), 0);
    auto* cam = engine::FindObjectOfType<CameraController>();
    ASSERT_NE(cam, nullptr);
    glm::vec3 authored = cam->transform()->position();
    // Only x is changed, so y and z can be checked against the authored values later on.
    cam->transform()->SetLocalPosition({10.f, authored.y, authored.z});
    // Stops stand 60 apart along negative x, so section 3 has its stop at -60 * 3 = -180.
    GameController::CurrentEnvChild = 3;
    env->Init();
    EXPECT_FLOAT_EQ(cam->transform()->position().x, -175.f) << "stop x -180 + local x 10 - 5";
    EXPECT_FLOAT_EQ(cam->transform()->position().y, authored.y);
    EXPECT_FLOAT_EQ(cam->z, authored.z);
    EXPECT_EQ(cam->deltaOffset, glm::vec3(0.f));
    // The road markers travel with the camera.
    GameObject* road = GameObject::Find("Road");
    ASSERT_NE(road, nullptr);
    EXPECT_NEAR(road->transform()->GetChild(1)->position().x, -175.f, 1e-3f);
    EXPECT_NEAR(road->transform()->GetChild(1)->position().z, -5.5f, 1e-3f);

    GameObject* vehicle = GameObject::Create("Vehicle");
    vehicle->transform()->SetPosition({-190.f, 0.f, -5.5f});
    cam->followTf = vehicle->transform();
    cam->follow = true;
    // In x the offset is -175 - (-190) = 15, and in y it is the authored height, since the vehicle
    // is at 0. The extra 7 in z is there to be ignored: if following used the z offset, the depth
    // check below would fail.
    cam->offset = cam->transform()->position() - vehicle->transform()->position() + glm::vec3(0, 0, 7);
    vehicle->transform()->SetPosition({-230.f, 1.f, -1.f});
    // The vehicle has already moved and follow is set, so the state is the only thing that can
    // hold the camera back.
    GameController::m_State = GameState::Starting;
    rt.Frame(kDt);
    EXPECT_FLOAT_EQ(cam->transform()->position().x, -175.f) << "no following outside Playing";

    GameController::m_State = GameState::Playing;
    rt.Frame(kDt);
    glm::vec3 p = cam->transform()->position();
    EXPECT_FLOAT_EQ(p.x, -230.f + 15.f);
    EXPECT_FLOAT_EQ(p.y, 1.f + authored.y);
    EXPECT_FLOAT_EQ(p.z, authored.z) << "depth stays fixed";
    // The follow flag and the Playing state stay as they are. The next frame therefore runs the
    // following code with a target that is gone, and the camera must keep its last x, -230 + 15 =
    // -215.
    engine::Destroy(vehicle);
    rt.Frame(kDt);
    EXPECT_FLOAT_EQ(cam->transform()->position().x, -215.f) << "a vanished target leaves the camera where it is";
}

TEST_F(WorldFixture, CurveObjDefaultIsAClosedFlatCylinder) {
    GameObject* go = GameObject::Create("Curve");
    go->AddComponent<engine::MeshRenderer>();
    auto* c = go->AddComponent<CurveObj>();
    // The mesh is there as soon as the component has been added, with no frame run and no call to
    // UpdateMesh.
    ASSERT_NE(c->mesh, nullptr);
    // No vertex is shared: 76 triangles times 3 corners make 228, the same number as the indices.
    EXPECT_EQ(c->mesh->vertexCount(), 228);
    EXPECT_EQ(c->mesh->triangleCount(), 76u) << "40 side and 36 cap triangles";
    // The form is 6 n k - 12 with n = 20 edges and k = 2 keys. The sides take 2 n (k - 1) = 40
    // triangles and the two caps 2 (n - 2) = 36, and three indices each make 228.
    EXPECT_EQ(c->triangles.size(), static_cast<size_t>(6 * 20 * 2 - 12));
    EXPECT_EQ(go->GetComponent<engine::MeshFilter>()->sharedMesh, c->mesh);
    engine::Bounds b = c->mesh->bounds();
    EXPECT_NEAR(b.min().y, -1.f, 1e-5f);
    EXPECT_NEAR(b.max().y, 1.f, 1e-5f);
    EXPECT_NEAR(b.max().x, 0.5f, 1e-5f);
    // Side normals point away from the axis, caps down and up.
    const auto& v = c->mesh->vertices();
    const auto& n = c->mesh->normals();
    // Since vertices are not shared, every three in a row form one triangle, and the normal of the
    // first stands for the face. The caps lie at y = -1 and y = 1, so normal and centroid must
    // have the same sign in y; the sides are judged in the xz plane only.
    for (size_t i = 0; i < v.size(); i += 3) {
        glm::vec3 centroid = (v[i] + v[i + 1] + v[i + 2]) / 3.f;
        if (std::abs(n[i].y) > 0.9f) EXPECT_GT(n[i].y * centroid.y, 0.f) << "cap faces outward";
        else EXPECT_GT(glm::dot(glm::vec2(n[i].x, n[i].z), glm::vec2(centroid.x, centroid.z)), 0.f) << "side faces outward";
    }

    // Three keys and 6 edges: the counts follow the rule 6 n k - 12.
    c->curve.keys = {{0.f, 0.2f}, {1.f, 1.f}, {2.f, 0.f}};
    c->edgeCount = 6;
    // Changing the keys or the edge count is followed by an explicit rebuild. For 6 edges and 3
    // keys the rule gives 96 indices: 24 side and 8 cap triangles. The last key's value is 0, and
    // the count still holds, so nothing is dropped there.
    c->UpdateMesh();
    EXPECT_EQ(c->triangles.size(), static_cast<size_t>(6 * 6 * 3 - 12));
}

TEST_F(WorldFixture, MoversLoopBackAndForthOrMakeOnePass) {
    auto mover = [&](bool loop) {
        GameObject* go = GameObject::Create(loop ? "Loop" : "Once");
        go->transform()->SetLocalPosition({1.f, 0.f, 0.f});
        auto* m = go->AddComponent<ObjectMover>();
        // The movement is an offset from the start, not a target: from x = 1 the far end is 11,
        // which is where the limits below come from.
        m->movement = {10.f, 0.f, 0.f};
        m->isLooping = loop;
        return go;
    };
    GameObject* loop = mover(true);
    GameObject* once = mover(false);
    GameController::m_State = GameState::Playing;
    float maxLoop = 0.f, minAfterTurn = 1e9f;
    // 90 frames are 1.5 s, enough for one full pass of about a second and part of the way back.
    // Frames after 70 lie past the turn, so the smallest x seen there shows whether the mover
    // really came back.
    for (int f = 0; f < 90; ++f) {
        rt.Frame(kDt);
        float x = loop->transform()->localPosition().x;
        maxLoop = std::max(maxLoop, x);
        if (f > 70) minAfterTurn = std::min(minAfterTurn, x);
        // Both limits are checked in every frame, so an overshoot at the turn is caught even if
        // the next frame corrects it.
        EXPECT_LE(x, 11.f + 1e-4f);
        EXPECT_GE(x, 1.f - 1e-4f);
    }
    EXPECT_GT(maxLoop, 10.8f) << "a pass takes about a second";
    EXPECT_LT(minAfterTurn, 10.f) << "the looping mover comes back";
    EXPECT_EQ(once->GetComponent<ObjectMover>(), nullptr) << "the one-pass mover removed itself";
    EXPECT_FLOAT_EQ(once->transform()->localPosition().x, 11.f) << "and left its object at the end";

    // Outside play the looping mover goes back to its start, once.
    GameController::m_State = GameState::Paused;
    rt.Frame(kDt);
    EXPECT_FLOAT_EQ(loop->transform()->localPosition().x, 1.f);
    EXPECT_TRUE(loop->GetComponent<ObjectMover>()->isPosReset);
}

TEST_F(WorldFixture, BirdsReportArrivalWithinReach) {
    GameObject* go = GameObject::Create("Flock");
    auto* birds = go->AddComponent<Birds>();
    birds->m_Speed = 6.f;
    int arrivals = 0;
    birds->OnDestinationReached.Add([&] { ++arrivals; });
    birds->Init({0, 10, 0}, {2, 10, 0});
    // The target lies beyond the point passed in: from x = 0 through 2 on to 6, three times the
    // distance.
    EXPECT_EQ(birds->m_TargetPos, glm::vec3(6, 10, 0));
    int firstFrame = -1;
    // The loop ends at the first arrival, so the position below is the one at which the event
    // fired, not one from a later frame. At speed 6 the 6 units take about a second, half of the
    // frames allowed.
    for (int f = 0; f < 120 && firstFrame < 0; ++f) {
        rt.Frame(kDt);
        if (arrivals > 0) firstFrame = f;
    }
    ASSERT_GE(firstFrame, 0);
    EXPECT_LE(glm::distance(go->transform()->position(), birds->m_TargetPos), 0.2f);

    GameObject* still = GameObject::Create("Still");
    auto* stuck = still->AddComponent<Birds>();
    // Without speed the flock must neither drift nor report arrival, even over the full 120
    // frames.
    stuck->m_Speed = 0.f;
    int never = 0;
    stuck->OnDestinationReached.Add([&] { ++never; });
    stuck->Init({0, 10, 0}, {5, 10, 5});
    for (int f = 0; f < 120; ++f) rt.Frame(kDt);
    EXPECT_EQ(never, 0);
    EXPECT_EQ(still->transform()->position(), glm::vec3(0, 10, 0));
}

TEST_F(WorldFixture, BirdSpawnerFliesAFlockDuringPlayOnly) {
    MakeWorld(AllSimple(), 0);
    auto* spawner = engine::FindObjectOfType<BirdSpawner>();
    ASSERT_NE(spawner, nullptr);
    spawner->m_SpawnDelay = 0.5f;
    rt.Frame(kDt);  // first enabled: listens to the state
    EXPECT_TRUE(engine::FindObjectsOfType<Birds>(true).empty());

    // SetState is used here, not a plain write to m_State, because the spawner reacts to the
    // change of state. The flock exists right after the call, before any frame has run.
    GameController::SetState(GameState::Playing);
    auto flocks = engine::FindObjectsOfType<Birds>(true);
    ASSERT_EQ(flocks.size(), 1u);
    Birds* flock = flocks[0];
    EXPECT_EQ(spawner->m_CurrentBirds.get(), flock);
    // Launched beside the camera at the flight height, heading past the point ahead of it.
    glm::vec3 c = engine::Camera::main()->transform()->position();
    glm::vec3 start = flock->transform()->position();
    // The absolute value allows for either side of the camera.
    EXPECT_FLOAT_EQ(std::abs(start.x - c.x), spawner->m_SpawnRadius);
    EXPECT_FLOAT_EQ(start.y, c.y * spawner->m_SpawnHeightFactor);

    // A fast flock arrives, hides, and flies again from a new start after the delay.
    flock->m_Speed = 20.f;
    bool hidden = false;
    for (int f = 0; f < 60 && !hidden; ++f) {
        rt.Frame(kDt);
        hidden = !flock->gameObject()->activeSelf();
    }
    ASSERT_TRUE(hidden) << "the flock hides once it has arrived";
    int waited = 0;
    // The cap of 120 frames ends the wait if the flock never returns, and the count below then
    // fails.
    while (!flock->gameObject()->activeSelf() && waited < 120) {
        rt.Frame(kDt);
        ++waited;
    }
    // 0.5 s at 60 frames a second is 30 frames, with two to spare for the frames in which hiding
    // and return are noticed.
    EXPECT_NEAR(waited, 30, 2) << "back after 0.5 s";
    EXPECT_GT(glm::distance(flock->transform()->position(), flock->m_TargetPos), 1.f) << "from a new start";

    GameController::SetState(GameState::LevelCompleted);
    // Destroyed objects go when the frame ends, so one frame has to run before the search.
    rt.Frame(kDt);
    EXPECT_TRUE(engine::FindObjectsOfType<Birds>(true).empty()) << "the flock goes with the level";
    GameController::SetState(GameState::Playing);
    EXPECT_EQ(engine::FindObjectsOfType<Birds>(true).size(), 1u) << "every entry into play makes a new flock";
}
