// The whole main scene with the authored content: the first level's crowd waits at the stop,
// pours into the first vehicle while the touch is held, and the doors close on release.
#include <gtest/gtest.h>

#include "content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/save/Prefs.h"
#include "game/GameController.h"
#include "passengers/People.h"
#include "passengers/PeopleSpawner.h"
#include "sdk/Sundrel.h"
#include "vehicles/VehicleMovement.h"
#include "vehicles/VehicleSpawner.h"

namespace {

constexpr float kDt = 1.f / 60.f;

TEST(PassengersMainScene, TheFirstCrowdPoursIntoTheFirstVehicleWhileHeldAndStopsOnRelease) {
    GameController::ResetStaticState();
    engine::Prefs::OpenInMemory();
    engine::Prefs::DeleteAll();
    Sundrel::Reset();
    {
        engine::Runtime rt;
        Sundrel::Configure({"", false, "", true, 1.f});
        ASSERT_TRUE(content::RegisterAllContent()) << content::LoadError();
        engine::SceneManager::LoadSceneNow("Preload");
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) rt.Frame(kDt);
        };
        frames(3);
        auto* spawner = passengers::PeopleSpawner::Instance();
        ASSERT_NE(spawner, nullptr);
        const int crowd = static_cast<int>(spawner->peopleList.size());
        ASSERT_GT(crowd, 0);
        EXPECT_EQ(crowd, GameController::PeopleCount);

        // The name panel's play button starts play; the first vehicle drives to the stop and
        // opens its doors.
        ASSERT_NE(GameController::Instance(), nullptr);
        GameController::Instance()->StartGame();
        frames(1);
        ASSERT_TRUE(GameController::IsPlaying());
        auto* vs = vehicles::VehicleSpawner::Instance();
        ASSERT_NE(vs, nullptr);
        for (int i = 0; i < 60 * 20 && !vs->isBusStopped(); ++i) frames(1);
        ASSERT_TRUE(vs->isBusStopped());
        vehicles::VehicleMovement* bus = vs->currentBus.get();
        const int capacity = bus->capacity;
        const int before = bus->passengerCount;  // pre-filled passengers, if any

        // Hold until the vehicle is about three quarters full, then let go.
        engine::Input::Queue({engine::PointerAction::Press, {270.f, 300.f}});
        for (int i = 0; i < 60 * 20 && bus->passengerCount < capacity * 3 / 4; ++i) frames(1);
        ASSERT_GE(bus->passengerCount, capacity * 3 / 4) << "the crowd did not pour in";
        engine::Input::Queue({engine::PointerAction::Release, {270.f, 300.f}});
        frames(60);
        EXPECT_TRUE(bus->isDoorsClosed);
        const int boarded = bus->passengerCount;
        EXPECT_GT(boarded, before);
        EXPECT_LE(boarded, capacity) << "the gliding tail overfilled the vehicle";
        EXPECT_EQ(GameController::PeopleCount, crowd - (boarded - before));
        for (auto& r : bus->m_Passengers) {
            ASSERT_TRUE(r);
            EXPECT_TRUE(r->insideVehicle);
        }
        // Everyone aboard rides inside the vehicle's floor.
        engine::Transform* roof = bus->transform()->Find("Roof");
        ASSERT_NE(roof, nullptr);
        for (auto& r : bus->m_Passengers) {
            glm::vec3 local = bus->transform()->InverseTransformPoint(r->transform()->position());
            EXPECT_LE(std::abs(local.x - roof->localPosition().x), roof->localScale().x / 2 + 0.3f);
            EXPECT_LE(std::abs(local.z - roof->localPosition().z), roof->localScale().z / 2 + 0.3f);
        }
    }
    Sundrel::Reset();
    engine::Prefs::Close();
    GameController::ResetStaticState();
}

}  // namespace
