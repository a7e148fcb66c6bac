// The world inside the game's main scene: the rig it fits and a build from there.
#include <gtest/gtest.h>

#include "content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/save/Prefs.h"
#include "game/GameController.h"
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
