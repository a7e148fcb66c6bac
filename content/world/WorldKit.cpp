/*
 * Builds the pieces that world templates are put together from: flat materials, meshes baked from
 * many parts, and child objects that draw, collide or both. Marker and Draw create a child, DrawOn
 * and Solid add components to an existing object, and the larger helpers combine these. The
 * material cache is the only state kept between calls. MarkStatic belongs last, once the tree and
 * its movers are in place.
 */
#include "content/world/WorldKit.h"

#include <glm/gtc/matrix_transform.hpp>
#include <map>

#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "world/CurveObj.h"
#include "world/ObjectMover.h"

namespace content::world {

using engine::GameObject;

// The colour counts only on the first call for a name; later calls get the cached material
// whatever they pass, so a new colour needs a new name.
engine::MaterialPtr Mat(const std::string& name, const glm::vec4& color) {
    static std::map<std::string, engine::MaterialPtr> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    auto m = std::make_shared<engine::Material>(name, color);
    cache[name] = m;
    return m;
}

glm::vec4 Hex(unsigned rgb, float a) {
    // Bits above the lowest 24 are ignored: 0xB8C4A8 gives 184, 196 and 168 over 255, about 0.72,
    // 0.77 and 0.66.
    return {static_cast<float>((rgb >> 16) & 0xff) / 255.f, static_cast<float>((rgb >> 8) & 0xff) / 255.f,
            static_cast<float>(rgb & 0xff) / 255.f, a};
}

Baker& Baker::Box(const glm::vec3& center, const glm::vec3& size, const glm::vec4& color, float yawDeg) {
    glm::mat4 m = glm::translate(glm::mat4(1.f), center);
    if (yawDeg != 0.f) m = m * glm::mat4_cast(engine::Transform::EulerToQuat({0.f, yawDeg, 0.f}));
    // Scaling is multiplied in last, so it acts first, along the box's own axes; the yaw then
    // turns the sized box without skewing it.
    m = glm::scale(m, size);
    parts_.push_back({engine::Primitives::Shared(engine::PrimitiveType::Cube), m, color});
    return *this;
}

Baker& Baker::Mesh(const engine::MeshPtr& mesh, const glm::vec3& pos, const glm::vec3& scale, const glm::vec4& color,
                   const glm::vec3& eulerDeg) {
    glm::mat4 m = glm::translate(glm::mat4(1.f), pos) * glm::mat4_cast(engine::Transform::EulerToQuat(eulerDeg));
    m = glm::scale(m, scale);
    parts_.push_back({mesh, m, color});
    return *this;
}

engine::MeshPtr Baker::Build(const std::string& name) const {
    engine::MeshPtr m = engine::Primitives::Combine(parts_, name);
    m->RecalculateBounds();
    return m;
}

void DrawOn(GameObject* go, const engine::MeshPtr& mesh, const engine::MaterialPtr& material) {
    go->AddComponent<engine::MeshFilter>(mesh);
    go->AddComponent<engine::MeshRenderer>(material);
}

GameObject* Draw(GameObject* parent, const std::string& name, const engine::MeshPtr& mesh,
                 const engine::MaterialPtr& material, const glm::vec3& localPos, const glm::vec3& localScale) {
    GameObject* go = GameObject::Create(name, parent->transform());
    go->transform()->SetLocalPosition(localPos);
    go->transform()->SetLocalScale(localScale);
    DrawOn(go, mesh, material);
    return go;
}

void Solid(GameObject* go, const glm::vec3& center, const glm::vec3& size, bool trigger) {
    auto* box = go->AddComponent<engine::BoxCollider>(size, center);
    if (trigger) box->SetIsTrigger(true);
}

GameObject* Marker(GameObject* parent, const std::string& name, const glm::vec3& localPos) {
    GameObject* go = GameObject::Create(name, parent->transform());
    go->transform()->SetLocalPosition(localPos);
    return go;
}

GameObject* Volume(GameObject* parent, const std::string& name, const glm::vec3& center, const glm::vec3& size,
                   bool trigger, const std::string& tag) {
    GameObject* go = Marker(parent, name, center);
    go->tag = tag;
    // The child already sits at the centre, so the collider needs no offset.
    Solid(go, glm::vec3(0.f), size, trigger);
    return go;
}

GameObject* GroundSlab(GameObject* parent, const std::string& name, float x0, float x1, float z0, float z1, float topY,
                       float thickness) {
    glm::vec3 size{std::abs(x1 - x0), thickness, std::abs(z1 - z0)};
    // Lowers the centre by half the thickness so the top face lands on topY: topY 0 and thickness
    // 0.8 put it at -0.4.
    glm::vec3 center{(x0 + x1) * 0.5f, topY - thickness * 0.5f, (z0 + z1) * 0.5f};
    GameObject* go = Draw(parent, name, engine::Primitives::Shared(engine::PrimitiveType::Cube),
                          Mat("Ground", Hex(0xB8C4A8)), center, size);
    go->tag = "ConstantGround";
    // Collider units are local and the slab's scale already holds its size; passing the size here
    // would apply it twice.
    Solid(go, glm::vec3(0.f), glm::vec3(1.f));
    return go;
}

GameObject* CurveShape(GameObject* parent, const std::string& name, const std::vector<glm::vec2>& keys, int edges,
                       const engine::MaterialPtr& material, const glm::vec3& localPos, const glm::vec3& scale) {
    GameObject* go = Marker(parent, name, localPos);
    auto* curve = go->AddComponent<CurveObj>();
    curve->curve.keys.clear();
    for (const glm::vec2& k : keys) curve->curve.keys.push_back({k.x, k.y});
    curve->edgeCount = edges;
    curve->scale = scale;
    // Built now, on the template, so that every copy shares the mesh (one instanced draw).
    curve->UpdateMesh();
    go->AddComponent<engine::MeshRenderer>(material);
    return go;
}

void MarkStatic(GameObject* root) {
    if (!root) return;
    for (engine::MeshRenderer* r : root->GetComponentsInChildren<engine::MeshRenderer>(true)) {
        bool moves = false;
        // The climb goes past root to the top of the hierarchy, so a mover above root counts too.
        for (engine::Transform* t = r->transform(); t && !moves; t = t->parent())
            moves = t->gameObject()->GetComponent<ObjectMover>() != nullptr;
        // Written both ways, so a rerun after adding a mover clears an earlier flag.
        r->staticBatching = !moves;
    }
}

}  // namespace content::world
