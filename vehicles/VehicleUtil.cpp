/*
 * Helpers that turn a transform to the main camera's rotation or tint its renderer's material.
 * Each returns without effect when a transform, camera, renderer or material is missing.
 */
#include "vehicles/VehicleUtil.h"

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

namespace vehicles {

void FaceCamera(engine::Transform* t) {
    if (!t) return;
    if (engine::Camera* cam = engine::Camera::main()) t->SetRotation(cam->transform()->rotation());
}

void PaintFirstMaterial(engine::Transform* t, const glm::vec4& color) {
    if (!t) return;
    auto* r = t->gameObject()->GetComponent<engine::MeshRenderer>();
    if (!r) return;
    if (auto m = r->material()) m->color = color;
}

}  // namespace vehicles
