#include "vehicles/BoxBlow.h"

#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"

namespace vehicles {

void BoxBlow::Update() {
    if (!bb || !bb->isActive) return;
    Deform();
}

void BoxBlow::Deform() {
    if (!bb) return;
    if (!mesh) {
        auto* filter = GetComponent<engine::MeshFilter>();
        if (!filter) return;
        mesh = filter->mesh();
        if (!mesh) return;
        mesh->MarkDynamic();
        vers = mesh->vertices();
    }
    engine::Transform* face = transform();
    engine::Transform* body = bb->transform();
    glm::mat4 faceToVehicle = body->worldToLocalMatrix() * face->localToWorldMatrix();
    glm::vec3 s = face->localScale();
    const BusBlow& b = *bb;
    if (b.scl == lastScl_ && faceToVehicle == lastFaceToVehicle_) return;
    lastScl_ = b.scl;
    lastFaceToVehicle_ = faceToVehicle;
    const bool fresh = factors_.size() == vers.size() && factorsFaceToVehicle_ == faceToVehicle &&
                       factorsVers_ == vers && factorsMin_ == b.min && factorsMax_ == b.max && factorsType_ == type &&
                       factorsCurves_[0] == b.xAc.keys() && factorsCurves_[1] == b.yAc.keys() &&
                       factorsCurves_[2] == b.zAc.keys();
    if (!fresh) {
        factors_.resize(vers.size());
        // Recomputed on every frame a swollen vehicle drives (its world pose changes the product's
        // last bits), so only the two components of p = faceToVehicle * (v, 1) the profile reads
        // are made, each summed as glm sums it: (m0 x + m1 y) + (m2 z + m3).
        const bool side = type == BoxBlowType::L || type == BoxBlowType::R;
        const int a = side ? 2 : 0;  // the axis of the face's own profile: z on a side, x otherwise
        const AnimationCurve& across = side ? b.zAc : b.xAc;
        const glm::mat4& m = faceToVehicle;
        for (size_t i = 0; i < vers.size(); ++i) {
            const glm::vec3 v = vers[i];
            const float py = (m[0][1] * v.x + m[1][1] * v.y) + (m[2][1] * v.z + m[3][1]);
            const float pa = (m[0][a] * v.x + m[1][a] * v.y) + (m[2][a] * v.z + m[3][a]);
            factors_[i] = glm::vec2(across.Evaluate(InverseLerp(b.min[a], b.max[a], pa)),
                                    b.yAc.Evaluate(InverseLerp(b.min.y, b.max.y, py)));
        }
        factorsFaceToVehicle_ = faceToVehicle;
        factorsVers_ = vers;
        factorsMin_ = b.min;
        factorsMax_ = b.max;
        factorsType_ = type;
        factorsCurves_[0] = b.xAc.keys();
        factorsCurves_[1] = b.yAc.keys();
        factorsCurves_[2] = b.zAc.keys();
    }
    // Written in place (the face's own mesh; the same vertex count as the undeformed copy).
    std::vector<glm::vec3>& out = mesh->EditVertices();
    out.resize(vers.size());
    const float sign = type == BoxBlowType::F || type == BoxBlowType::R ? 1.f : -1.f;
    const int axis = type == BoxBlowType::F || type == BoxBlowType::B ? 2 : 0;
    const float scale = s[axis];
    for (size_t i = 0; i < vers.size(); ++i) {
        glm::vec3 v = vers[i];
        const glm::vec2 f = factors_[i];
        const float d = b.scl * f.x * f.y / scale;
        v[axis] = sign > 0.f ? v[axis] + d : v[axis] - d;
        out[i] = v;
    }
    mesh->MarkModified();  // the version and the box, as SetVertices
    mesh->RecalculateNormals();
}

}  // namespace vehicles
