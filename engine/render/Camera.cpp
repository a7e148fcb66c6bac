/*
 * Converts between world space, the camera's own left-handed space, 0..1 viewport coordinates and
 * pixels, and gives access to the registered cameras. Screen conversions go through the viewport
 * ones. ViewportToWorldPoint undoes the projection by hand instead of inverting projectionMatrix,
 * so a change to the lens maths has to be made in both. The z of a converted point is distance
 * along the view axis, not a depth-buffer value.
 */
#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/RenderRegistry.h"

namespace engine {

Camera::~Camera() { detail::Registry<Camera>::Remove(this); }
void Camera::OnEnable() { detail::Registry<Camera>::Add(this); }
void Camera::OnDisable() { detail::Registry<Camera>::Remove(this); }

const std::vector<Camera*>& Camera::allCameras() { return detail::Registry<Camera>::List(); }

Camera* Camera::main() {
    const auto& all = allCameras();
    for (Camera* c : all)
        if (c->CompareTag("MainCamera") && c->isActiveAndEnabled()) return c;
    for (Camera* c : all)
        if (c->isActiveAndEnabled()) return c;
    return nullptr;
}

int Camera::pixelWidth() const { return std::max(1, Screen::width()); }
int Camera::pixelHeight() const { return std::max(1, Screen::height()); }
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

glm::mat4 Camera::worldToCameraMatrix() const {
    Transform* t = transform();
    glm::mat4 camToWorld = glm::translate(glm::mat4(1.f), t->position()) * glm::mat4_cast(t->rotation());
    return glm::inverse(camToWorld);
}

glm::mat4 Camera::projectionMatrix() const {
    // Zero or negative planes would break the projection's divisions: with both at 0, n becomes
    // 0.0001 and f 0.0011.
    float n = std::max(1e-4f, nearClipPlane), f = std::max(n + 1e-3f, farClipPlane);
    if (orthographic) {
        float h = orthographicSize, w = h * aspect();
        return glm::orthoLH_NO(-w, w, -h, h, n, f);
    }
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect(), n, f);
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
    glm::vec3 local = glm::vec3(worldToCameraMatrix() * glm::vec4(world, 1.f));
    glm::vec4 clip = projectionMatrix() * glm::vec4(local, 1.f);
    // In perspective clip.w equals local.z, so a point in the camera's plane would divide by zero.
    // Behind the camera w is negative and x, y come out mirrored; callers can tell by the negative
    // z.
    float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    glm::vec2 ndc = glm::vec2(clip) / w;
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, local.z};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    glm::vec3 v = WorldToViewportPoint(world);
    return {v.x * pixelWidth(), v.y * pixelHeight(), v.z};
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewport) const {
    // Camera-local point at distance z along the view axis under the viewport point.
    glm::vec2 ndc = glm::vec2(viewport) * 2.f - 1.f;
    glm::vec3 local;
    if (orthographic) {
        local = {ndc.x * orthographicSize * aspect(), ndc.y * orthographicSize, viewport.z};
    } else {
        // Half the view height at distance 1. With 60 degrees, aspect 2 and viewport (1, 0.5, 10),
        // ty is 0.577 and local is (11.5, 0, 10).
        float ty = std::tan(glm::radians(fieldOfView) * 0.5f);
        local = {ndc.x * ty * aspect() * viewport.z, ndc.y * ty * viewport.z, viewport.z};
    }
    return transform()->position() + transform()->rotation() * local;
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
    return ViewportToWorldPoint({screen.x / pixelWidth(), screen.y / pixelHeight(), screen.z});
}

Ray Camera::ViewportPointToRay(const glm::vec2& viewport) const {
    Ray r;
    if (orthographic) {
        // Orthographic rays are parallel, so the viewport point moves the origin, not the
        // direction.
        r.origin = ViewportToWorldPoint({viewport, nearClipPlane});
        r.direction = transform()->rotation() * glm::vec3(0, 0, 1);
    } else {
        r.origin = transform()->position();
        // Any positive distance would give the same direction; 1 is just convenient.
        r.direction = glm::normalize(ViewportToWorldPoint({viewport, 1.f}) - r.origin);
    }
    return r;
}

Ray Camera::ScreenPointToRay(const glm::vec2& screen) const {
    return ViewportPointToRay({screen.x / pixelWidth(), screen.y / pixelHeight()});
}

}  // namespace engine
