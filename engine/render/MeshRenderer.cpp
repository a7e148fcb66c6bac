/*
 * Gives a renderer private copies of shared meshes and materials on request, and works out the
 * world box and visibility of what it draws. mesh(), material() and materials() put their copy in
 * the shared slot, so later reads of that slot see it. Geometry comes from the MeshFilter on the
 * same object, found by filter().
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/render/RenderRegistry.h"

namespace engine {

MeshPtr MeshFilter::mesh() {
    if (!ownsMesh_) {
        sharedMesh = sharedMesh ? std::make_shared<Mesh>(*sharedMesh) : std::make_shared<Mesh>("Mesh");
        if (!sharedMesh->name.empty()) sharedMesh->name += " Instance";
        ownsMesh_ = true;
    }
    return sharedMesh;
}

// owned_ is not copied, so the new renderer shares the materials and makes its own instances when
// asked.
MeshRenderer::MeshRenderer(const MeshRenderer& o)
    : Component(o),
      sharedMaterials(o.sharedMaterials),
      castShadows(o.castShadows),
      receiveShadows(o.receiveShadows),
      staticBatching(o.staticBatching) {}

MeshRenderer::~MeshRenderer() { detail::Registry<MeshRenderer>::Remove(this); }

void MeshRenderer::OnEnable() { detail::Registry<MeshRenderer>::Add(this); }
void MeshRenderer::OnDisable() { detail::Registry<MeshRenderer>::Remove(this); }

void MeshRenderer::SetSharedMaterial(MaterialPtr m) {
    sharedMaterials.assign(1, std::move(m));
    owned_.assign(1, nullptr);
}

MaterialPtr MeshRenderer::material() {
    if (sharedMaterials.empty()) sharedMaterials.push_back(Material::Default());
    owned_.resize(sharedMaterials.size(), nullptr);
    if (!sharedMaterials[0]) sharedMaterials[0] = Material::Default();
    // owned_ holds the address of this renderer's own instance and is only compared. A different
    // material put in the slot from outside no longer matches and is copied on the next call.
    if (owned_[0] != sharedMaterials[0].get()) {
        sharedMaterials[0] = Material::InstanceOf(*sharedMaterials[0]);
        owned_[0] = sharedMaterials[0].get();
    }
    return sharedMaterials[0];
}

// Unlike material(), this leaves an empty list empty.
std::vector<MaterialPtr> MeshRenderer::materials() {
    owned_.resize(sharedMaterials.size(), nullptr);
    for (size_t i = 0; i < sharedMaterials.size(); ++i) {
        if (!sharedMaterials[i]) sharedMaterials[i] = Material::Default();
        if (owned_[i] != sharedMaterials[i].get()) {
            sharedMaterials[i] = Material::InstanceOf(*sharedMaterials[i]);
            owned_[i] = sharedMaterials[i].get();
        }
    }
    return sharedMaterials;
}

const Material* MeshRenderer::MaterialForSubMesh(int subMesh) const {
    if (sharedMaterials.empty()) return Material::Default().get();
    // Extra sub-meshes use the last material: with 2 materials, sub-mesh 5 takes index 1.
    size_t i = std::min(static_cast<size_t>(std::max(0, subMesh)), sharedMaterials.size() - 1);
    const Material* m = sharedMaterials[i].get();
    return m ? m : Material::Default().get();
}

MeshFilter* MeshRenderer::filter() const {
    if (MeshFilter* f = filter_.get(); f && f->gameObject() == gameObject()) return f;
    MeshFilter* f = gameObject() ? gameObject()->GetComponent<MeshFilter>() : nullptr;
    filter_ = f;
    return f;
}

const Bounds& MeshRenderer::WorldBox(const Mesh& mesh, const glm::mat4& world) const {
    const uint64_t version = transform()->worldVersion();
    const Bounds& local = mesh.bounds();
    // The matrix itself is not compared, so world must belong to the transform's current version.
    if (box_.worldVersion != version || box_.local.center != local.center || box_.local.extents != local.extents) {
        box_.worldVersion = version;
        box_.local = local;
        box_.world = local.Transformed(world);
    }
    return box_.world;
}

Bounds MeshRenderer::bounds() const {
    MeshFilter* f = filter();
    const glm::mat4& m = transform()->localToWorldMatrix();
    // Without a mesh the box is a point at the object's position, the matrix's fourth column.
    if (!f || !f->sharedMesh) return {glm::vec3(m[3]), glm::vec3(0.f)};
    return f->sharedMesh->bounds().Transformed(m);
}

// No camera is involved: true means enabled with a mesh that has vertices, even when out of view.
bool MeshRenderer::isVisible() const {
    if (!isActiveAndEnabled()) return false;
    MeshFilter* f = filter();
    return f && f->sharedMesh && f->sharedMesh->vertexCount() > 0;
}

}  // namespace engine
