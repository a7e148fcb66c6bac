#include "vehicles/BusBlow.h"

#include <algorithm>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "vehicles/BoxBlow.h"

namespace vehicles {

namespace {
uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 31);
}
uint64_t Mix(uint64_t h, const glm::mat4& m) {
    uint32_t bits[16];
    std::memcpy(bits, &m[0][0], sizeof bits);
    for (uint32_t b : bits) h = Mix(h, b);
    return h;
}
}  // namespace

void BusBlow::ShowFaces() {
    for (auto& r : hidden_)
        if (r) r->SetEnabled(true);
    hidden_.clear();
    if (swell) swell->SetEnabled(false);
    merged_ = 0;
    layout_.clear();
}

void BusBlow::LateUpdate() {
    if (!swell) return;
    // The faces the swell can draw: bent (their own mesh; they stay bent after the swell, on a
    // vehicle driving off and as the pieces of a burst one), shown by the swell or by
    // themselves, in the first one's material state and colour.
    engine::Transform* space = swell->transform();
    struct Face {
        engine::MeshRenderer* renderer;
        engine::MeshPtr mesh;
        glm::mat4 toSwell;
    };
    std::vector<Face> faces;
    const engine::Material* first = nullptr;
    uint64_t sig = 1;
    if (faces_.empty())
        for (BoxBlow* b : GetComponentsInChildren<BoxBlow>(true))
            if (b->bb.get() == this) faces_.push_back(b);
    for (const engine::Ref<BoxBlow>& ref : faces_) {
        BoxBlow* b = ref.get();
        if (!b || !b->mesh || !b->isActiveAndEnabled()) continue;
        auto* r = b->GetComponent<engine::MeshRenderer>();
        if (!r) continue;
        const bool ours = std::find(hidden_.begin(), hidden_.end(), engine::Ref<engine::MeshRenderer>(r)) != hidden_.end();
        if (!r->enabled() && !ours) continue;  // hidden by someone else: stays hidden
        const engine::Material* mat = r->MaterialForSubMesh(0);
        if (r->sharedMaterials.size() > 1 || b->mesh->subMeshCount() != 1) continue;
        if (!first) first = mat;
        else if (mat->stateKey() != first->stateKey() || mat->color != first->color || mat->emission != first->emission)
            continue;
        glm::mat4 toSwell = space->worldToLocalMatrix() * b->transform()->localToWorldMatrix();
        sig = Mix(Mix(Mix(sig, b->instanceId()), b->mesh->version()), toSwell);
        sig = Mix(sig, reinterpret_cast<uintptr_t>(mat));
        faces.push_back({r, b->mesh, toSwell});
    }
    if (faces.size() < 2) {  // nothing to gain
        if (merged_ || !hidden_.empty()) ShowFaces();
        return;
    }
    if (sig == merged_) return;
    auto* filter = swell->GetComponent<engine::MeshFilter>();
    if (!filter) return;
    // Rewritten in place (one GPU buffer, refreshed), never a new mesh per boarding.
    engine::MeshPtr mesh = filter->mesh();
    bool sameFaces = faces.size() == layout_.size();
    for (size_t i = 0; sameFaces && i < faces.size(); ++i)
        sameFaces = layout_[i].renderer == faces[i].renderer && layout_[i].vertices == faces[i].mesh->vertexCount() &&
                    layout_[i].meshId == faces[i].mesh->id();
    if (sameFaces && mesh->vertexCount() > 0) {
        // The same faces bent further (or the body dipping): only positions and normals change.
        auto& v = mesh->EditVertices();
        auto& n = mesh->EditNormals();
        size_t k = 0;
        for (const Face& f : faces) {
            const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(f.toSwell)));
            const auto& fv = f.mesh->vertices();
            const auto& fn = f.mesh->normals();
            const bool hasN = fn.size() == fv.size();
            for (size_t i = 0; i < fv.size() && k < v.size(); ++i, ++k) {
                v[k] = glm::vec3(f.toSwell * glm::vec4(fv[i], 1.f));
                if (k < n.size()) n[k] = hasN ? glm::normalize(nm * fn[i]) : glm::vec3(0, 1, 0);
            }
        }
        mesh->MarkModified();
    } else {
        std::vector<engine::Primitives::CombinePart> parts;
        for (const Face& f : faces) parts.push_back({f.mesh, f.toSwell, glm::vec4(1.f)});
        *mesh = *engine::Primitives::Combine(parts, mesh->name);
        mesh->MarkDynamic();
        mesh->RecalculateBounds();
        layout_.clear();
        for (const Face& f : faces) layout_.push_back({f.renderer, f.mesh->vertexCount(), f.mesh->id()});
    }
    // The first face's own material (the vehicle's colour instance): its colour changes show.
    swell->sharedMaterials = {faces.front().renderer->sharedMaterials.empty() ? engine::Material::Default()
                                                                               : faces.front().renderer->sharedMaterials[0]};
    // Faces no longer merged get their renderers back; merged ones are hidden.
    for (auto& r : hidden_)
        if (r && std::none_of(faces.begin(), faces.end(), [&](const Face& f) { return f.renderer == r.get(); }))
            r->SetEnabled(true);
    hidden_.clear();
    for (const Face& f : faces) {
        f.renderer->SetEnabled(false);
        hidden_.push_back(f.renderer);
    }
    swell->SetEnabled(true);
    merged_ = sig;
}

}  // namespace vehicles
