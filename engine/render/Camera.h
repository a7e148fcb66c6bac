#pragma once
// Camera: perspective (or orthographic) view from its Transform: looks along +z, +x right, +y up.
// Screen points are pixels with the origin at the bottom-left (as engine::Input), z = distance
// in world units in front of the camera.
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

struct Ray {
    glm::vec3 origin{0.f};
    glm::vec3 direction{0, 0, 1};  // unit
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

enum class CameraClearFlags { SolidColor, Depth, Nothing };

class Camera : public Component {
    RS_COMPONENT(Camera)
public:
    float fieldOfView = 60.f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;
    bool orthographic = false;
    float orthographicSize = 5.f;  // half the view height, world units
    glm::vec4 backgroundColor{0.53f, 0.78f, 0.95f, 1.f};
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    int depth = 0;  // cameras draw in increasing depth

    // The enabled camera tagged "MainCamera", else the first enabled camera; null when none.
    static Camera* main();
    static const std::vector<Camera*>& allCameras();  // enabled ones, in enabling order

    // Screen size used by the conversions (defaults to engine::Screen).
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    glm::mat4 worldToCameraMatrix() const;  // world -> camera-local (no scale), left-handed
    glm::mat4 projectionMatrix() const;      // camera-local -> GL clip space
    glm::mat4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;  // x, y in 0..1
    glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
    Ray ScreenPointToRay(const glm::vec2& screen) const;
    Ray ViewportPointToRay(const glm::vec2& viewport) const;

    ~Camera() override;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
