#pragma once
// StaticBatcher: the renderer's merging of scenery that does not move. Opaque mesh renderers
// with `staticBatching` set are merged, per cell of the ground grid (RenderSettings::
// staticBatchCell world units in x and z, cells centred on its multiples) and per render key
// (material state, emission, shadow switches), into one world-space mesh whose vertex colours
// carry the material colour: a section of buildings, stops, trees and ground in any number of
// materials is one draw per key.
//
// The scene graph keeps its meaning: a member that is deactivated, disabled, destroyed, given
// another mesh, material or colour, or whose mesh is rewritten, changes its cell's signature and
// the cell is merged again (from the live members only). A member may be placed once after it
// was first drawn (one re-merge); one that moves again leaves batching for good and is drawn on
// its own from then on (so a prop that starts moving costs a re-merge or two, not one a frame).
// Transparent sub-meshes are never merged (they need their depth sort). Merges are spread over
// frames (RenderSettings::staticBatchBudget vertices a frame, whole members, one at least),
// cells in view first, a cell copied out over several frames where it must, so a level start
// does not pay for the scenery it sees, let alone the whole route, in one frame. A cell waiting
// for its turn (or half copied) draws its members one by one as before, so nothing is ever
// missing.
//
// A merge copies each member's vertices out through its world matrix. Which vertices a sub-mesh
// uses, in first-use order, and its triangles over them are kept per (mesh, sub-mesh, version):
// the scenery templates are shared by every copy and every load, so a level start's merges are
// a straight transform of those lists.
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshRenderer;

class StaticBatcher {
public:
    struct Batch {
        MeshPtr mesh;                        // world space; vertex colours = mesh colour x material colour
        Bounds bounds;                       // world box of the members
        const Material* material = nullptr;  // render state (a member's material: valid this frame)
        uint32_t stateKey = 0;
        glm::vec3 emission{0.f};
        bool castShadows = false, receiveShadows = false;
        int members = 0;  // renderer sub-meshes merged in
    };

    // Sorts this frame's live flagged renderers into cells, re-merges cells whose content
    // changed (within the budget; `visible` says which cell boxes any camera sees) and marks the
    // renderers drawn through a batch (IsBatched) until the next call.
    void Update(const std::function<bool(const Bounds&)>& visible);
    // The merged batches of this frame (cells whose merge is current).
    const std::vector<const Batch*>& batches() const { return ready_; }
    // Whether sub-mesh `subMesh` of `r` is drawn through a batch this frame (the renderer skips
    // it then).
    bool IsBatched(const MeshRenderer* r, int subMesh) const;
    // Whether every sub-mesh of `r` is drawn through batches this frame.
    bool IsFullyBatched(const MeshRenderer* r) const;
    // Renderers that moved and so left batching for good (stats and tests).
    int evicted() const { return evicted_; }
    int merges() const { return merges_; }  // cell merges done since the start
    // Cells held, merged or waiting (a scene's cells go with its scenery).
    size_t cells() const { return cells_.size(); }

    ~StaticBatcher();

private:
    struct Member {
        MeshRenderer* renderer;
        int subMesh;
    };
    // A cell's merged mesh while it is being copied out, member by member over frames.
    struct Build {
        bool active = false;
        uint64_t signature = 0;  // of the members it was begun for
        size_t next = 0;         // the next member to copy
        std::vector<glm::vec3> pos, nrm;
        std::vector<glm::vec4> col;
        std::vector<uint32_t> tris;
    };
    struct Cell {
        Batch batch;
        Build build;
        uint64_t signature = 0, mergedSignature = 0;
        std::vector<Member> members;
        size_t vertices = 0;
        bool live = false;
        bool castShadows = false, receiveShadows = false;  // of its key
    };
    struct Key {
        int64_t cx, cz;
        uint32_t stateKey;
        uint32_t emission[3];
        bool cast, receive;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    void Collect();
    // Copies members of `c` into its build, `room` vertices at most (a whole member at least
    // when `first`), and publishes the merged mesh once every member is in. Returns the
    // vertices copied.
    size_t MergeSome(Cell& c, size_t room, bool first);

    // A sub-mesh's vertices in first-use order and its triangles over them.
    struct Pack {
        std::weak_ptr<const Mesh> mesh;  // an id is never reused, but a dead mesh's pack goes
        uint64_t version = 0;
        std::vector<uint32_t> used;
        std::vector<uint32_t> tris;
    };
    const Pack& PackOf(const MeshPtr& mesh, int subMesh);
    std::unordered_map<uint64_t, Pack> packs_;  // by mesh id x 32 + sub-mesh
    size_t packsAtSweep_ = 64;

    std::vector<MeshRenderer*> flagged_;  // registry members with staticBatching, in its order
    uint64_t flaggedVersion_ = UINT64_MAX, flaggedChanges_ = UINT64_MAX;

    std::unordered_map<Key, Cell, KeyHash> cells_;
    std::vector<const Batch*> ready_;
    uint64_t stamp_ = 0;  // this frame's mark on the renderers it batches
    uint64_t generation_ = 1;  // moves on when a cell is dropped (cached cell pointers go stale)
    int evicted_ = 0, merges_ = 0;
};

}  // namespace engine
