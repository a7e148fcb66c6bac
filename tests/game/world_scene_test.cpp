// The world inside the game's main scene: the rig it fits and a build from there.
#include <gtest/gtest.h>

#include "content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/save/Prefs.h"
#include "game/GameController.h"
#include "passengers/People.h"
#include "world/CameraController.h"
#include "world/EnvironmentSpawner.h"

using engine::GameObject;

TEST(WorldInMainScene, TheRigCarriesTheRoadAlongTheDrivingLane) {
    engine::Prefs::OpenInMemory();
    engine::Prefs::DeleteAll();
    GameController::ResetStaticState();
    {
        engine::Runtime rt;
        ASSERT_TRUE(content::RegisterAllContent()) << content::LoadError();
        engine::SceneManager::LoadSceneNow("Main");

        auto* cam = engine::FindObjectOfType<CameraController>(true);
        ASSERT_NE(cam, nullptr);
        GameObject* road = GameObject::Find("Road");
        ASSERT_NE(road, nullptr);
        ASSERT_GE(road->transform()->childCount(), 3);
        EXPECT_TRUE(road->transform()->IsChildOf(cam->transform())) << "the markers travel with the camera";
        EXPECT_NE(road->GetComponent<engine::Collider>(), nullptr) << "the road floor";
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(road->transform()->GetChild(i)->position().z, -5.5f);
        auto* gc = GameController::Instance();
        ASSERT_NE(gc, nullptr);
        EXPECT_EQ(gc->roadTf.get(), road->transform());

        auto* env = engine::FindObjectOfType<EnvironmentSpawner>(true);
        ASSERT_NE(env, nullptr);
        EXPECT_EQ(env->transform()->GetChild(0)->gameObject()->name, "Route");
        env->SetBridgeDataFromLvl({0, 1, 2, 3, 4, 5});
        env->Init();
        ASSERT_NE(env->currentEnv.get(), nullptr);
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(env->currentEnv->transform()->GetChild(i)->position().x, -60.f * static_cast<float>(i));
        // Section 0: the stopping point is at the centre of the waiting area, 5 before the stop.
        EXPECT_FLOAT_EQ(road->transform()->GetChild(1)->position().x, -5.f);
    }
    GameController::ResetStaticState();
}

// On a double-road section the crowd boarding the first vehicle spills off the island into the
// driving lane; the ones left there must be able to walk back up to reach the second road.
TEST(WorldInMainScene, AWalkerInTheDrivingLaneClimbsBackOntoTheDoubleRoadIsland) {
    engine::Prefs::OpenInMemory();
    engine::Prefs::DeleteAll();
    GameController::ResetStaticState();
    {
        engine::Runtime rt;
        ASSERT_TRUE(content::RegisterAllContent()) << content::LoadError();
        engine::SceneManager::LoadSceneNow("Main");
        auto* env = engine::FindObjectOfType<EnvironmentSpawner>(true);
        ASSERT_NE(env, nullptr);
        env->SetBridgeDataFromLvl({0, 1, 2, 3, 4, 5});  // recipe 5: a double-road section at stop 5
        env->Init();
        ASSERT_NE(GameObject::Find("secondRoad5"), nullptr);
        // The rig (and the road floor on it) travels with the camera: bring it to section 5.
        GameObject* rig = GameObject::Find("CameraRig");
        ASSERT_NE(rig, nullptr);
        glm::vec3 at = rig->transform()->position();
        rig->transform()->SetPosition({-300.f - 5.f, at.y, at.z});

        // A passenger (the game's own template, so its collider and material) standing in the lane
        // beside the island, walking towards the second road as a passenger does: velocity written
        // every frame, horizontal, 8 units per second.
        GameObject* tpl = engine::Resources::Load("Passengers/Person0");
        ASSERT_NE(tpl, nullptr);
        const float x = -300.f - 5.f;
        GameObject* walker = engine::Instantiate(tpl, glm::vec3(x, -0.4f + 0.62f, -4.4f), glm::quat(1, 0, 0, 0));
        ASSERT_NE(walker, nullptr);
        if (auto* p = walker->GetComponent<passengers::People>()) engine::Destroy(p);  // driven here instead
        auto* rb = walker->GetComponent<engine::Rigidbody>();
        ASSERT_NE(rb, nullptr);
        for (int i = 0; i < 20; ++i) rt.Frame(1.f / 60.f);  // settles on the road
        EXPECT_LT(walker->transform()->position().y, 0.3f) << "starts down in the lane";
        for (int i = 0; i < 40 && walker->transform()->position().z < -2.f; ++i) {
            rb->SetVelocity({0.f, 0.f, 8.f});
            rt.Frame(1.f / 60.f);
        }
        const glm::vec3 p = walker->transform()->position();
        EXPECT_GT(p.z, -2.f) << "still below the island edge";
        EXPECT_GT(p.y, 0.5f) << "not up on the island top (y = 0)";
    }
    GameController::ResetStaticState();
}
