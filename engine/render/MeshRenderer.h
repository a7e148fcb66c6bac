#pragma once
// MeshFilter holds the mesh of an object; MeshRenderer draws it with one material per sub-mesh.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshFilter : public Component {
    RS_COMPONENT(MeshFilter)
public:
    MeshFilter() = default;
    explicit MeshFilter(MeshPtr m) : sharedMesh(std::move(m)) {}
    // A copy shares the mesh but never the private copy made by mesh().
    MeshFilter(const MeshFilter& o) : Component(o), sharedMesh(o.sharedMesh) {}

    MeshPtr sharedMesh;
    // This filter's own copy of the shared mesh, made on first call (edit it freely).
    MeshPtr mesh();
    void SetMesh(MeshPtr m) { sharedMesh = std::move(m); ownsMesh_ = true; }

private:
    bool ownsMesh_ = false;
};

// MeshRenderer::staticBatching: a bool that counts its changes (process-wide), so the static
// batcher keeps its list of flagged renderers until a renderer is flagged or unflagged instead
// of reading the flag of every renderer every frame.
class BatchingFlag {
public:
    BatchingFlag(bool on = false) : on_(on) {}
    BatchingFlag(const BatchingFlag& o) : on_(o.on_) {}
    BatchingFlag& operator=(bool on) {
        if (on != on_) {
            on_ = on;
            ++changes_;
        }
        return *this;
    }
    BatchingFlag& operator=(const BatchingFlag& o) { return *this = o.on_; }
    operator bool() const { return on_; }
    static uint64_t changes() { return changes_; }

private:
    bool on_;
    static inline uint64_t changes_ = 0;
};

class MeshRenderer : public Component {
    RS_COMPONENT(MeshRenderer)
public:
    MeshRenderer() = default;
    explicit MeshRenderer(MaterialPtr m) { sharedMaterials.push_back(std::move(m)); }
    // A copy shares the materials; material() on the copy makes the copy's own instance.
    MeshRenderer(const MeshRenderer& o);
    ~MeshRenderer() override;

    // Slot i draws sub-mesh i (the last material repeats for extra sub-meshes).
    std::vector<MaterialPtr> sharedMaterials;
    bool castShadows = false;
    bool receiveShadows = false;
    // Scenery that stays put: the renderer merges it with its neighbours of the same render
    // state into one mesh per ground cell (StaticBatcher). Moving it twice takes it out for good;
    // hiding, destroying or recolouring it is seen at once.
    BatchingFlag staticBatching = false;

    MaterialPtr sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials.front(); }
    void SetSharedMaterial(MaterialPtr m);
    // Per-renderer instances, created on first access and kept: "<source> (Instance)".
    MaterialPtr material();
    std::vector<MaterialPtr> materials();
    void SetMaterial(MaterialPtr m) {
        SetSharedMaterial(std::move(m));
        owned_.assign(1, sharedMaterials.front().get());
    }
    // The material drawn on sub-mesh `subMesh` (the last slot repeats; Default() when empty).
    const Material* MaterialForSubMesh(int subMesh) const;

    // World-space box of the mesh (empty box at the object when there is no mesh).
    Bounds bounds() const;
    bool isVisible() const;  // enabled, active, with a mesh
    MeshFilter* filter() const;  // the MeshFilter on the same object (null when none)

    void OnEnable() override;
    void OnDisable() override;

    // World box of the mesh under the current matrix (`world` = localToWorldMatrix()), kept while
    // neither the transform's worldVersion nor the mesh's box changed.
    const Bounds& WorldBox(const Mesh& mesh, const glm::mat4& world) const;

private:
    friend class StaticBatcher;
    struct CachedBox {
        uint64_t worldVersion = 0;  // 0: none yet (a transform's version starts at 1)
        Bounds local, world;
    };
    mutable CachedBox box_;  // never copied: a copy's transform is another one
    struct BatchState {
        uint64_t worldVersion = 0;  // the transform's when last merged
        uint64_t stamp = 0;         // the batcher's frame mark while merged
        uint32_t subMeshes = 0;     // which sub-meshes the batches draw (with a current stamp)
        int moves = 0;
        int parts = 0, batchedParts = 0;  // sub-meshes offered this frame / drawn by batches
        bool evicted = false;       // moved: drawn on its own from now on
        // The cell a one-sub-mesh renderer went to, kept while nothing its key reads changes.
        void* cell = nullptr;
        uint64_t cellGeneration = 0, cellWorldVersion = 0;
        const Material* cellMaterial = nullptr;
        uint32_t cellState = 0;
        glm::vec3 cellEmission{0.f};
    } batchState_;
    // Slot i holds this renderer's own instance when sharedMaterials[i] is owned_[i]; a
    // material written back into the slot by game code is shared again and gets a new instance.
    std::vector<const Material*> owned_;
    mutable Ref<MeshFilter> filter_;  // cached lookup (never copied: a copy finds its own)
};

}  // namespace engine
