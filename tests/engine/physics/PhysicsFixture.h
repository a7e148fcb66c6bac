/*
 * Gives each test a fresh Runtime, helpers that place collider objects, and two ways to advance
 * time: by frames run, or by steps the physics world has counted.
 */
#pragma once
// Small headless scenes for the physics tests: each test owns a Runtime and steps whole frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace physics_test {

constexpr float kFrame = 1.f / 60.f;

class PhysicsTest : public ::testing::Test {
protected:
    // The reset is a static call, not tied to rt, so it runs on both sides of a test to keep layer
    // changes from reaching the next one.
    void SetUp() override { engine::Physics::ResetLayers(); }
    void TearDown() override { engine::Physics::ResetLayers(); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt.Frame(kFrame);
    }
    // Runs frames until the world has stepped `n` more times.
    void Steps(int n) {
        engine::PhysicsWorld* w = engine::PhysicsWorld::Get();
        // With the count at 10 and n = 3, frames run until it reaches 13; with n at zero or below,
        // none run.
        long long target = w->stepCount() + n;
        while (w->stepCount() < target) rt.Frame(kFrame);
    }

    // Adds a collider but no Rigidbody, unlike Ball.
    engine::GameObject* Box(const std::string& name, const glm::vec3& pos, const glm::vec3& size,
                            engine::Transform* parent = nullptr) {
        auto* go = engine::GameObject::Create(name, parent);
        go->transform()->SetPosition(pos);
        go->AddComponent<engine::BoxCollider>(size);
        return go;
    }
    engine::GameObject* Ball(const std::string& name, const glm::vec3& pos, float radius = 0.5f,
                             engine::Transform* parent = nullptr) {
        auto* go = engine::GameObject::Create(name, parent);
        go->transform()->SetPosition(pos);
        go->AddComponent<engine::SphereCollider>(radius);
        go->AddComponent<engine::Rigidbody>();
        return go;
    }

    // Constructed before SetUp and destroyed after TearDown, so both layer resets happen while it
    // is alive.
    engine::Runtime rt;
};

}  // namespace physics_test
