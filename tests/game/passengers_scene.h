#pragma once
// A small headless stage for the passenger tests and benchmarks: flat ground, the level's stop, the passenger
// spawner with one passenger look, a vehicle spawner and a test bus standing at the stop.
//
// The test bus (9 x 3 floor, capacity 133 by the 0.45 footprint) stands along x with its long
// side towards the crowd (+z). Two doors in that side at x = -2 and x = +2, each with a "Door"
// trigger just outside; six "Seat" triggers cover the floor inside, so a passenger boards as soon
// as it is through a door. Walls are static boxes; door leaves slide along x to open.
//
// No test framework here: the benchmarks build the same stage.
#include <string>
#include <vector>

#include "content/passengers/PassengerContent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/GameController.h"
#include "passengers/People.h"
#include "passengers/PeopleSpawner.h"
#include "passengers/Waypoint.h"
#include "vehicles/Door.h"
#include "vehicles/VehicleMovement.h"
#include "vehicles/VehicleSpawner.h"

namespace passengers_test {

using engine::GameObject;
using engine::Transform;

constexpr float kDt = 1.f / 60.f;
constexpr glm::vec3 kBusPos{-5.f, 0.f, -6.f};  // under the stopping point of stop 0 (x 0 - 5)

inline GameObject* Box(const std::string& name, Transform* parent, const glm::vec3& localPos, const glm::vec3& size,
                       bool trigger = false, const std::string& tag = "Untagged") {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->SetLocalPosition(localPos);
    go->tag = tag;
    auto* c = go->AddComponent<engine::BoxCollider>(size);
    c->SetIsTrigger(trigger);
    return go;
}

struct TestBus {
    vehicles::VehicleMovement* vm = nullptr;
    vehicles::Door* doors[2] = {nullptr, nullptr};
    Transform* root = nullptr;
};

// Builds the test bus at `pos`. Doors are three levels below the root, as vehicles expect.
inline TestBus BuildBus(const glm::vec3& pos, BusType type = BusType::In) {
    TestBus b;
    GameObject* root = GameObject::Create("TestBus");
    root->transform()->SetPosition(pos);
    b.root = root->transform();
    Transform* model = GameObject::Create("Model", b.root)->transform();
    Transform* body = GameObject::Create("Body", model)->transform();
    // Walls 1.5 high around the 9 x 3 floor; the +z side has 1.2-wide gaps at x = -2 and +2.
    Box("BackWall", body, {0.f, 0.75f, -1.6f}, {9.4f, 1.5f, 0.2f});
    Box("EndL", body, {-4.6f, 0.75f, 0.f}, {0.2f, 1.5f, 3.4f});
    Box("EndR", body, {4.6f, 0.75f, 0.f}, {0.2f, 1.5f, 3.4f});
    Box("FrontWall", body, {-3.65f, 0.75f, 1.6f}, {2.1f, 1.5f, 0.2f});
    Box("FrontMid", body, {0.f, 0.75f, 1.6f}, {2.8f, 1.5f, 0.2f});
    Box("FrontR", body, {3.65f, 0.75f, 1.6f}, {2.1f, 1.5f, 0.2f});
    Transform* triggers = GameObject::Create("DoorTriggers", b.root)->transform();
    for (int i = 0; i < 2; ++i) {
        const float x = i == 0 ? -2.f : 2.f;
        GameObject* leaf = Box(i == 0 ? "DoorL" : "DoorR", body, {x, 0.75f, 1.6f}, {1.2f, 1.5f, 0.2f});
        auto* door = leaf->AddComponent<vehicles::Door>();
        door->openPos = {x + (i == 0 ? -1.2f : 1.2f), 0.75f, 1.75f};
        door->speed = 1.f;  // opens in two frames
        door->triggerTf = Box(i == 0 ? "DoorTriggerL" : "DoorTriggerR", triggers, {x, 0.5f, 2.3f}, {1.2f, 1.f, 0.8f},
                              true, "Door")
                              ->transform();
        b.doors[i] = door;
    }
    Transform* seats = GameObject::Create("Seat", b.root)->transform();
    for (int i = 0; i < 6; ++i)
        Box("Seat" + std::to_string(i), seats, {-3.75f + 1.5f * i, 0.5f, 0.f}, {1.5f, 1.f, 2.9f}, true, "Seat");
    GameObject::Create("Passengers", b.root);
    GameObject::Create("Backdoors", b.root);
    GameObject* roof = GameObject::Create("Roof", b.root);
    roof->transform()->SetLocalPosition({0.f, 1.6f, 0.f});
    roof->transform()->SetLocalScale({9.f, 0.1f, 3.f});
    b.vm = root->AddComponent<vehicles::VehicleMovement>();
    b.vm->type = type;
    b.vm->capacity = 133;
    return b;
}

// Ground, the stop of section 0, the passenger spawner with passenger look 0, a vehicle spawner.
struct Stage {
    GameObject* personPf = nullptr;
    passengers::PeopleSpawner* spawner = nullptr;
    vehicles::VehicleSpawner* busSpawner = nullptr;

    void Build() {
        Box("Ground", nullptr, {0.f, -0.5f, 0.f}, {400.f, 1.f, 400.f});
        GameObject::Create("busStop0")->transform()->SetPosition({0.f, 0.f, 6.f});
        personPf = content::CreatePassengerTemplate(content::PassengerLooks()[0], 0);
        spawner = GameObject::Create("PeopleSpawner")->AddComponent<passengers::PeopleSpawner>();
        spawner->personPfs.push_back(personPf);
        busSpawner = GameObject::Create("VehicleSpawner")->AddComponent<vehicles::VehicleSpawner>();
    }
    // Makes `b` the vehicle being served, standing at the stop with its doors open. Call once
    // the bus has woken (one frame after it was built).
    void Stand(TestBus& b) {
        busSpawner->currentBus = b.vm;
        b.vm->stopIdx = 1;
        b.vm->canMove = false;
        b.vm->OpenDoor();
    }
};

// Process-wide settings every stage starts from: layers, controller statics, seed, input.
inline void ResetWorld(uint64_t seed) {
    engine::Physics::ResetLayers();
    content::SetupPassengerLayers();
    GameController::ResetStaticState();
    GameController::SetState(GameState::Playing);
    engine::Random::InitState(seed);
    engine::Input::Reset();
}

}  // namespace passengers_test
