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
    std::vector<glm::vec3> out(vers.size());
    for (size_t i = 0; i < vers.size(); ++i) {
        glm::vec3 v = vers[i];
        glm::vec3 p = glm::vec3(faceToVehicle * glm::vec4(v, 1.f));
        float fx = b.xAc.Evaluate(InverseLerp(b.min.x, b.max.x, p.x));
        float fy = b.yAc.Evaluate(InverseLerp(b.min.y, b.max.y, p.y));
        float fz = b.zAc.Evaluate(InverseLerp(b.min.z, b.max.z, p.z));
        switch (type) {
            case BoxBlowType::F: v.z += b.scl * fx * fy / s.z; break;
            case BoxBlowType::B: v.z -= b.scl * fx * fy / s.z; break;
            case BoxBlowType::L: v.x -= b.scl * fz * fy / s.x; break;
            case BoxBlowType::R: v.x += b.scl * fz * fy / s.x; break;
        }
        out[i] = v;
    }
    mesh->SetVertices(std::move(out));
    mesh->RecalculateNormals();
}

}  // namespace vehicles
