#pragma once
// Small building blocks of the world's low-poly content: shared flat materials, baked multi-part
// meshes (one draw per template) and box colliders.
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Primitives.h"

namespace content::world {

// One shared material per name (process-wide), so copies batch together.
engine::MaterialPtr Mat(const std::string& name, const glm::vec4& color);
glm::vec4 Hex(unsigned rgb, float a = 1.f);

// Collects coloured boxes and other meshes into one baked mesh.
class Baker {
public:
    Baker& Box(const glm::vec3& center, const glm::vec3& size, const glm::vec4& color, float yawDeg = 0.f);
    Baker& Mesh(const engine::MeshPtr& mesh, const glm::vec3& pos, const glm::vec3& scale, const glm::vec4& color,
                const glm::vec3& eulerDeg = glm::vec3(0.f));
    engine::MeshPtr Build(const std::string& name) const;
    bool empty() const { return parts_.empty(); }

private:
    std::vector<engine::Primitives::CombinePart> parts_;
};

// A child object drawing `mesh` with `material`.
engine::GameObject* Draw(engine::GameObject* parent, const std::string& name, const engine::MeshPtr& mesh,
                         const engine::MaterialPtr& material, const glm::vec3& localPos = glm::vec3(0.f),
                         const glm::vec3& localScale = glm::vec3(1.f));
// Adds a drawing of `mesh` to `go` itself.
void DrawOn(engine::GameObject* go, const engine::MeshPtr& mesh, const engine::MaterialPtr& material);
// A solid (or trigger) box collider on `go`, in its local units.
void Solid(engine::GameObject* go, const glm::vec3& center, const glm::vec3& size, bool trigger = false);
// An empty marker child at a local position.
engine::GameObject* Marker(engine::GameObject* parent, const std::string& name, const glm::vec3& localPos);
// A child carrying a box collider only (invisible walls, floors and trigger volumes).
engine::GameObject* Volume(engine::GameObject* parent, const std::string& name, const glm::vec3& center,
                           const glm::vec3& size, bool trigger, const std::string& tag = "Untagged");
// A slab of ground coloured by the world's ground colour: a renderer tagged "ConstantGround"
// and a collider to stand on. Top face at `topY`, spanning [x0, x1] x [z0, z1].
engine::GameObject* GroundSlab(engine::GameObject* parent, const std::string& name, float x0, float x1, float z0,
                               float z1, float topY, float thickness = 0.8f);

// Flags every renderer under `root` for static batching (the renderer merges a section's
// scenery into one draw per render state), except those on or under an ObjectMover: they move
// in play.
void MarkStatic(engine::GameObject* root);

// Tree and lamp shapes made of CurveObj rings.
engine::GameObject* CurveShape(engine::GameObject* parent, const std::string& name,
                               const std::vector<glm::vec2>& keys, int edges, const engine::MaterialPtr& material,
                               const glm::vec3& localPos = glm::vec3(0.f), const glm::vec3& scale = glm::vec3(1.f));

}  // namespace content::world
