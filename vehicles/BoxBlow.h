#pragma once
// BoxBlow: bends one body face of a vehicle outward in proportion to the vehicle's swell.
// The new vertices are always computed from the undeformed copy, so the bulge follows the swell
// up and down and never accumulates.
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Mesh.h"
#include "vehicles/BusBlow.h"

namespace vehicles {

enum class BoxBlowType { F = 0, L = 1, R = 2, B = 3 };

class BoxBlow : public engine::Component {
    RS_COMPONENT(BoxBlow)
public:
    engine::Ref<BusBlow> bb;       // the vehicle's swell (set on the template)
    BoxBlowType type = BoxBlowType::F;
    engine::MeshPtr mesh;          // this face's own mesh, taken on first use
    std::vector<glm::vec3> vers;   // undeformed vertices (face-local), taken on first use

private:
    // The inputs of the last deformation: a face whose swell and place in the vehicle are the
    // same keeps its mesh (a swollen vehicle driving off does not rebuild it every frame).
    float lastScl_ = -1.f;
    glm::mat4 lastFaceToVehicle_{0.f};
    // Per vertex, the two profile values its bulge is scaled by (x and y for a front or back face,
    // z and y for a side), and what they were computed from: while only the swell changes (a
    // vehicle filling at its stop) a pass is one multiply per vertex, no curve evaluation.
    std::vector<glm::vec2> factors_;
    glm::mat4 factorsFaceToVehicle_{0.f};
    std::vector<glm::vec3> factorsVers_;
    glm::vec3 factorsMin_{0.f}, factorsMax_{0.f};
    std::vector<Keyframe> factorsCurves_[3];
    BoxBlowType factorsType_ = BoxBlowType::F;

public:

    void Update() override;
    // One deformation pass; Update calls it while the swell is active.
    void Deform();
};

}  // namespace vehicles
