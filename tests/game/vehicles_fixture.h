#pragma once
// A small level for the vehicle tests: a "Road" with its entry, stop and exit points (x = 30, 0,
// -30 along the route), the stop's side walls next to it, a game controller that loads no level,
// a passenger spawner and a vehicle spawner with the authored bus catalogue.
#include <gtest/gtest.h>

#include <vector>

#include "content/vehicles/VehicleContent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/core/Scene.h"
#include "game/GameController.h"
#include "game/Preload.h"
#include "passengers/People.h"
#include "passengers/PeopleSpawner.h"
#include "vehicles/VehicleMovement.h"
#include "vehicles/VehicleSpawner.h"

namespace vehicles_test {

constexpr float kDt = 1.f / 60.f;

struct LevelFixture : ::testing::Test {
    engine::Runtime rt;
    GameController* gc = nullptr;
    vehicles::VehicleSpawner* spawner = nullptr;
    passengers::PeopleSpawner* people = nullptr;
    engine::Transform* road = nullptr;

    // The test level, built as the scene "Main". The game controller insists on a "Preload"
    // bootstrap (which then loads "Main"), so both are registered and the chain is played out.
    static void BuildLevel(engine::Scene& scene) {
        engine::GameObject* level = engine::GameObject::Create("Level");
        engine::Transform* road = engine::GameObject::Create("Road", level->transform())->transform();
        const float xs[] = {30.f, 0.f, -30.f};
        for (int i = 0; i < 3; ++i)
            engine::GameObject::Create("P" + std::to_string(i), road)->transform()->SetPosition({xs[i], 0.f, 0.f});
        engine::Transform* walls = engine::GameObject::Create("GroundWalls", level->transform())->transform();
        for (const char* n : {"WallLeft", "WallRight"}) {
            engine::GameObject* w = engine::GameObject::Create(n, walls);
            w->AddComponent<engine::BoxCollider>(glm::vec3(0.2f, 2.f, 1.f));
        }
        engine::GameObject* gcGo = engine::GameObject::Create("GameController");
        gcGo->AddComponent<GameController>()->isLevel = false;
        engine::GameObject* ps = engine::GameObject::Create("PeopleSpawner");
        ps->transform()->SetPosition({0.f, 0.f, 6.f});
        ps->AddComponent<passengers::PeopleSpawner>();
        content::BuildVehicles(scene);
    }
    static void BuildBoot(engine::Scene&) { engine::GameObject::Create("Preload")->AddComponent<Preload>(); }

    void SetUp() override {
        GameController::ResetStaticState();
        vehicles::VehicleSpawner::isEnvInit = true;  // no world builder in these scenes
        engine::SceneManager::Register("Preload", BuildBoot);
        engine::SceneManager::Register("Main", BuildLevel);
        engine::SceneManager::LoadSceneNow("Preload");
        Frame(3);
        gc = GameController::Instance();
        spawner = engine::FindObjectOfType<vehicles::VehicleSpawner>(true);
        people = engine::FindObjectOfType<passengers::PeopleSpawner>(true);
        road = engine::GameObject::Find("Road")->transform();
        ASSERT_TRUE(gc && spawner && people);
        GameController::SetState(GameState::Playing);
    }

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) rt.Frame(kDt);
    }
    // Runs frames until `pred` holds or `maxFrames` have passed; returns whether it held.
    template <class P>
    bool RunUntil(P pred, int maxFrames = 2000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            Frame();
        }
        return pred();
    }
    void Press() { engine::Input::Queue({engine::PointerAction::Press, {270.f, 480.f}}); }
    void Release() { engine::Input::Queue({engine::PointerAction::Release, {270.f, 480.f}}); }

    // A passenger figure (body, capsule, People); pre-spawned ones never lower PeopleCount.
    passengers::People* MakePassenger(bool preSpawn = false) {
        engine::GameObject* go = engine::GameObject::Create("Person", people->transform());
        engine::GameObject::Create("Model", go->transform());
        go->tag = "Human";
        go->AddComponent<engine::Rigidbody>();
        go->AddComponent<engine::CapsuleCollider>(0.225f, 1.f);
        auto* p = go->AddComponent<passengers::People>();
        p->isPreSpawn = preSpawn;
        return p;
    }
};

}  // namespace vehicles_test
