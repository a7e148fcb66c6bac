#pragma once
// Small helpers shared by the vehicle components.
#include <glm/glm.hpp>

namespace engine {
class Transform;
}

namespace vehicles {

// Turns `t` to the main camera's rotation, so a flat bubble faces the viewer. No camera: nothing.
void FaceCamera(engine::Transform* t);
// Sets the colour of the first material of `t`'s renderer (its own instance).
void PaintFirstMaterial(engine::Transform* t, const glm::vec4& color);

}  // namespace vehicles
