#pragma once
// BusBlow: the swell state of an over-filled vehicle. VehicleMovement writes `scl` as the vehicle
// fills past half of its capacity; each BoxBlow on a body face reads it and bends its mesh.
//
// Once bent, the faces are drawn as one mesh (`swell`, a renderer on the body, in the body's
// space) in place of one draw per face: after the faces' Update it merges those that share the
// first one's material state and colour and hides their own renderers. The pieces of a burst
// vehicle fly apart as bodies of their own and the mesh follows them (rewritten in place each
// frame they move). A face that is destroyed or hidden, or whose material differs, is drawn by
// its own renderer again; with fewer than two faces to merge, every face is.
#include <algorithm>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "vehicles/AnimationCurve.h"

namespace engine {
class MeshRenderer;
class MeshFilter;
}  // namespace engine

namespace vehicles {

class BoxBlow;

class BusBlow : public engine::Component {
    RS_COMPONENT(BusBlow)
public:
    // Bulge profile along the vehicle's local x, y and z, over the box [min, max] (0 at its
    // faces' edges, 1 in the middle with the default curves).
    AnimationCurve xAc = AnimationCurve::Bulge();
    AnimationCurve yAc = AnimationCurve::Bulge();
    AnimationCurve zAc = AnimationCurve::Bulge();
    glm::vec3 min{-1.f, -1.f, -1.f};  // vehicle-local corner of the box the curves span
    glm::vec3 max{1.f, 1.f, 1.f};
    float scl = 0.f;      // current swell, world units at the face centre
    float maxScl = 1.f;   // swell at exactly the capacity
    bool isActive = false;  // set when the swell starts; cleared by an explosion
    // The merged faces' renderer (disabled while nothing is merged), with a MeshFilter beside it;
    // set on the template. None: each face draws itself.
    engine::Ref<engine::MeshRenderer> swell;

    void LateUpdate() override;

private:
    void ShowFaces();  // gives the hidden faces back their own renderers
    std::vector<engine::Ref<BoxBlow>> faces_;  // the vehicle's bending faces, found once
    std::vector<engine::Ref<engine::MeshRenderer>> hidden_;  // faces whose drawing the swell took
    uint64_t merged_ = 0;  // signature of what the swell mesh shows
    struct Part {
        engine::MeshRenderer* renderer;
        int vertices;
        uint64_t meshId;
    };
    std::vector<Part> layout_;  // the faces in the swell mesh, in order (an in-place rewrite keeps it)
};

// (x - a) / (b - a) clamped to [0, 1]; 0 when a = b.
inline float InverseLerp(float a, float b, float x) {
    if (a == b) return 0.f;
    return std::clamp((x - a) / (b - a), 0.f, 1.f);
}

}  // namespace vehicles
