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
        const bool side = type == BoxBlowType::L || type == BoxBlowType::R;
        for (size_t i = 0; i < vers.size(); ++i) {
            glm::vec3 p = glm::vec3(faceToVehicle * glm::vec4(vers[i], 1.f));
            float fy = b.yAc.Evaluate(InverseLerp(b.min.y, b.max.y, p.y));
            float f = side ? b.zAc.Evaluate(InverseLerp(b.min.z, b.max.z, p.z))
                           : b.xAc.Evaluate(InverseLerp(b.min.x, b.max.x, p.x));
            factors_[i] = glm::vec2(f, fy);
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
    for (size_t i = 0; i < vers.size(); ++i) {
        glm::vec3 v = vers[i];
        const glm::vec2 f = factors_[i];
        switch (type) {
            case BoxBlowType::F: v.z += b.scl * f.x * f.y / s.z; break;
            case BoxBlowType::B: v.z -= b.scl * f.x * f.y / s.z; break;
            case BoxBlowType::L: v.x -= b.scl * f.x * f.y / s.x; break;
            case BoxBlowType::R: v.x += b.scl * f.x * f.y / s.x; break;
        }
        out[i] = v;
    }
    mesh->MarkModified();  // the version and the box, as SetVertices
    mesh->RecalculateNormals();
}

}  // namespace vehicles
