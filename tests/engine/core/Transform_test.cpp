// The world pose and rotation follow the hierarchy, the rotation read before the matrix or after
// it (each is brought up to date on its own).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

using namespace engine;

TEST(TransformMatrix, WorldPoseAndRotationFollowTheParent) {
    Runtime rt;
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child");
    child->transform()->SetParent(parent->transform(), false);
    child->transform()->SetLocalPosition({0, 0, 2});
    child->transform()->SetLocalEulerAngles({0, 90, 0});
    // The rotation read before the matrix and after, and after each move of the parent.
    for (float yaw : {0.f, 90.f, 180.f}) {
        parent->transform()->SetEulerAngles({0, yaw, 0});
        parent->transform()->SetPosition({1, 0, 0});
        const glm::quat want = Transform::EulerToQuat({0, yaw, 0}) * Transform::EulerToQuat({0, 90, 0});
        // Read in either order: each is brought up to date by itself.
        glm::vec3 at(0.f);
        if (yaw == 90.f) at = child->transform()->position();
        const glm::quat got = child->transform()->rotation();
        EXPECT_NEAR(std::abs(glm::dot(got, want)), 1.f, 1e-5f) << yaw;
        if (yaw != 90.f) at = child->transform()->position();
        const glm::vec3 expected = glm::vec3(1, 0, 0) + Transform::EulerToQuat({0, yaw, 0}) * glm::vec3(0, 0, 2);
        EXPECT_LT(glm::distance(at, expected), 1e-5f) << yaw;
        EXPECT_LT(glm::distance(child->transform()->forward(), got * glm::vec3(0, 0, 1)), 1e-6f) << yaw;
    }
}
