/*
 * Init places and turns the flock and sets its target; Update then covers a share of the remaining
 * way each frame, so the flight slows towards the end.
 */
#include "world/Birds.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

void Birds::Init(const glm::vec3& _Position, const glm::vec3& _LookAtPos) {
    engine::Transform* tf = transform();
    tf->SetPosition(_Position);
    if (glm::length(_LookAtPos - _Position) > 1e-6f) tf->LookAt(_LookAtPos, {0, 1, 0});
    // The flock model faces along its local x: a quarter turn about the vertical axis.
    tf->Rotate({0.f, 90.f, 0.f}, engine::Space::Self);
    // A start at x 0 with a look-at x of 10 gives a target x of 30.
    m_TargetPos = _Position + 3.f * (_LookAtPos - _Position);
}

void Birds::Update() {
    engine::Transform* tf = transform();
    float t = std::clamp(engine::Time::deltaTime() * m_Speed, 0.f, 1.f);
    glm::vec3 p = tf->position();
    tf->SetPosition(p + (m_TargetPos - p) * t);
    if (glm::distance(tf->position(), m_TargetPos) <= 0.2f) OnDestinationReached.Invoke();
}
