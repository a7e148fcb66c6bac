#pragma once
// BotRandomMoveController: a bot wandering on the ground plane while the game is Playing. Every
// minTime..maxTime seconds it picks a new heading (degrees about the vertical axis) and blends
// towards it as plain numbers (a turn from 350 to 10 sweeps back through 180); its body's
// velocity is the facing direction times `velocity`. Out of Playing it stands still.
//
// `area` (optional, set with the scene) is the rectangle the bot may walk in, in the area
// object's local x/z around its origin: a bot about to leave it (within `lookAhead` seconds at
// its speed) turns at once towards a random point inside, so it never wanders into the road, the
// water or a vehicle. The scene also walls the area in for the bots' own physics layer.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {
class Rigidbody;
}

namespace passengers {

class BotRandomMoveController : public engine::Component {
    RS_COMPONENT(BotRandomMoveController)
public:
    float velocity = 10.f;  // world units per second
    float rotSpeed = 5.f;   // blend rate per second
    float minTime = 1.5f, maxTime = 3.f;  // seconds between heading changes
    float curAngle = 0.f;   // degrees
    float angle = 0.f;      // degrees, the heading aimed at
    float t = 0.f;          // seconds until the next heading change
    float dt = 0.f;         // seconds since the last heading change
    engine::Ref<engine::Rigidbody> rb;

    engine::Ref<engine::Transform> area;
    glm::vec2 areaHalfExtents{0.f};  // x and z half sizes in the area's local frame
    float lookAhead = 0.3f;          // seconds

    void Start() override;
    void Update() override;

private:
    // True when the bot, `ahead` units along its heading, would stand outside the area.
    bool LeavingArea(float ahead) const;
    float HeadingInside() const;
};

}  // namespace passengers
