/*
 * Steers a bot by one angle: Update picks a random heading at intervals, overrides it at the
 * area's edge, blends curAngle towards it, and derives both rotation and velocity from the result.
 * The edge test and the turn back work in the local frame of area, so the rectangle can move with
 * its object.
 */
#include "passengers/BotRandomMoveController.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/GameController.h"

namespace passengers {

namespace {
// 0 degrees faces +z and 90 faces +x; HeadingInside passes atan2 x before z to match.
glm::vec3 Forward(float degrees) {
    const float r = glm::radians(degrees);
    return {std::sin(r), 0.f, std::cos(r)};
}
}  // namespace

void BotRandomMoveController::Start() {
    rb = gameObject()->GetComponent<engine::Rigidbody>();
    if (engine::Rigidbody* body = rb.get()) {
        body->SetUseGravity(false);
        body->SetConstraints(engine::kFreezePositionY | engine::kFreezeRotation);
    }
}

bool BotRandomMoveController::LeavingArea(float ahead) const {
    const engine::Transform* a = area.get();
    // Without an area or a positive size the bot is unbounded. HeadingInside relies on this check,
    // as it uses area without testing it.
    if (!a || areaHalfExtents.x <= 0.f || areaHalfExtents.y <= 0.f) return false;
    const glm::vec3 p = a->InverseTransformPoint(transform()->position() + Forward(curAngle) * ahead);
    return std::abs(p.x) > areaHalfExtents.x || std::abs(p.z) > areaHalfExtents.y;
}

float BotRandomMoveController::HeadingInside() const {
    const engine::Transform* a = area.get();
    // Aims within the middle 60%: with a half extent of 7.9, x falls between -4.74 and 4.74.
    const glm::vec3 goal = a->TransformPoint({engine::Random::Range(-0.6f, 0.6f) * areaHalfExtents.x, 0.f,
                                              engine::Random::Range(-0.6f, 0.6f) * areaHalfExtents.y});
    const glm::vec3 d = goal - transform()->position();
    return glm::degrees(std::atan2(d.x, d.z));
}

void BotRandomMoveController::Update() {
    engine::Rigidbody* body = rb.get();
    if (!GameController::IsPlaying()) {
        if (body) body->SetVelocity(glm::vec3(0.f));
        return;
    }
    const float frame = engine::Time::deltaTime();
    dt += frame;
    if (dt > t) {
        dt = 0.f;
        t = engine::Random::Range(minTime, maxTime);
        angle = engine::Random::Range(0.f, 360.f);
    }
    if (LeavingArea(velocity * lookAhead)) {
        // Turn back at once: the blend below would take too long at the edge.
        angle = HeadingInside();
        curAngle = angle;
        dt = 0.f;
    }
    // Covers a share of the remaining gap: at rotSpeed 5, a 0.02 s frame turns 10% of it.
    curAngle = curAngle + (angle - curAngle) * (frame * rotSpeed);
    transform()->SetRotation(glm::angleAxis(glm::radians(curAngle), glm::vec3(0, 1, 0)));
    if (body) body->SetVelocity(Forward(curAngle) * velocity);
}

}  // namespace passengers
