// The world matrices: a transform's local matrix is glm's translate * rotation * scale to the bit
// (the physics reads positions and directions from these), and the world pose and rotation follow
// the hierarchy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

using namespace engine;

namespace {

glm::mat4 GlmLocal(const glm::vec3& p, const glm::quat& q, const glm::vec3& s) {
    return glm::translate(glm::mat4(1.f), p) * glm::mat4_cast(q) * glm::scale(glm::mat4(1.f), s);
}

bool SameBits(const glm::mat4& a, const glm::mat4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(TransformMatrix, LocalMatrixIsGlmsProductToTheBit) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Pose {
        glm::vec3 p;
        glm::quat q;  // w, x, y, z
        glm::vec3 s;
    };
    // Zeros of both signs where they decide the sign of a matrix zero: upright turns (a zero
    // x and z), half turns, negative and zero scales, a position on an axis, and non-finite input.
    std::vector<Pose> poses = {
        {{0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}},
        {{-0.f, -0.f, -0.f}, {1, -0.f, -0.f, -0.f}, {1, 1, 1}},
        {{3, -2, 0}, {0.70710677f, 0, 0.70710677f, 0}, {1, 1, 1}},
        {{-3, 0, -5}, {0.70710677f, -0.f, -0.70710677f, -0.f}, {-1, 1, 1}},
        {{0, 1, -0.f}, {0, 0, 1, 0}, {1, -1, 1}},
        {{-1, -1, -1}, {-0.f, -1, 0, 0}, {-1, -1, -1}},
        {{-1, 2, -3}, {0.5f, -0.5f, 0.5f, -0.5f}, {2, 0, -0.f}},
        {{1e-40f, -1e-40f, 0}, {1, 1e-30f, 0, 0}, {1e-30f, 1e30f, 1}},
        {{1e30f, 0, 0}, {0.96592583f, 0, 0, 0.25881905f}, {1e30f, 1e30f, 1}},
        {{inf, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}},
        {{0, 0, 0}, {1, 0, 0, 0}, {nan, 1, 1}},
        {{0, 0, 0}, {1e20f, 0, 0, 1e20f}, {1, 1, 1}},
    };
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> u(-20.f, 20.f);
    std::uniform_int_distribution<int> pick(0, 5);
    for (int i = 0; i < 4000; ++i) {
        // Random poses, some components replaced by signed zeros.
        auto v = [&] {
            const float c = u(gen);
            switch (pick(gen)) {
                case 0: return 0.f;
                case 1: return -0.f;
                default: return c;
            }
        };
        glm::quat q(v(), v(), v(), v());
        if (i % 2) q = glm::normalize(q);
        poses.push_back({{v(), v(), v()}, q, {v(), v(), v()}});
    }
    // And every pose from a grid of signed zeros and a few values.
    const float qv[] = {0.f, -0.f, 0.6f, -0.6f, 0.8f, -0.8f}, pv[] = {-1.f, -0.f, 1.f}, sv[] = {-1.f, -0.f, 1.f};
    for (float w : qv)
        for (float x : qv)
            for (float y : qv)
                for (float z : qv)
                    for (float px : pv)
                        for (float py : pv)
                            for (float pz : pv)
                                for (float sx : sv)
                                    for (float sy : sv)
                                        for (float sz : sv) poses.push_back({{px, py, pz}, {w, x, y, z}, {sx, sy, sz}});
    int mismatches = 0;
    for (const Pose& c : poses) {
        const glm::mat4 want = GlmLocal(c.p, c.q, c.s), got = Transform::LocalMatrix(c.p, c.q, c.s);
        if (!SameBits(want, got) && ++mismatches <= 5)
            ADD_FAILURE() << "p " << c.p.x << " " << c.p.y << " " << c.p.z << ", q " << c.q.w << " " << c.q.x << " "
                          << c.q.y << " " << c.q.z << ", s " << c.s.x << " " << c.s.y << " " << c.s.z;
    }
    EXPECT_EQ(mismatches, 0);
}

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
        const glm::quat got = child->transform()->rotation();
        EXPECT_NEAR(std::abs(glm::dot(got, want)), 1.f, 1e-5f) << yaw;
        const glm::vec3 at = child->transform()->position();
        const glm::vec3 expected = glm::vec3(1, 0, 0) + Transform::EulerToQuat({0, yaw, 0}) * glm::vec3(0, 0, 2);
        EXPECT_LT(glm::distance(at, expected), 1e-5f) << yaw;
        EXPECT_LT(glm::distance(child->transform()->forward(), got * glm::vec3(0, 0, 1)), 1e-6f) << yaw;
    }
}
