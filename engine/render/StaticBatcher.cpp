#include "engine/render/StaticBatcher.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderRegistry.h"

namespace engine {

namespace {

uint64_t Mix(uint64_t h, uint64_t v) {
    // 64-bit FNV-style step with a multiply-xorshift finish per value: order matters, which is
    // what a signature of an ordered member list wants.
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 31);
}

uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

uint64_t gStamp = 0;  // process-wide, so renderers of two runtimes never share a frame's mark

}  // namespace

size_t StaticBatcher::KeyHash::operator()(const Key& k) const {
    uint64_t h = Mix(Mix(static_cast<uint64_t>(k.cx), static_cast<uint64_t>(k.cz)), k.stateKey);
    for (uint32_t e : k.emission) h = Mix(h, e);
    return static_cast<size_t>(Mix(h, (k.cast ? 2u : 0u) | (k.receive ? 1u : 0u)));
}

StaticBatcher::~StaticBatcher() = default;

bool StaticBatcher::IsBatched(const MeshRenderer* r, int subMesh) const {
    const auto& st = r->batchState_;
    return stamp_ != 0 && st.stamp == stamp_ && subMesh < 32 && (st.subMeshes >> subMesh & 1u);
}

bool StaticBatcher::IsFullyBatched(const MeshRenderer* r) const {
    const auto& st = r->batchState_;
    return stamp_ != 0 && st.stamp == stamp_ && st.parts > 0 && st.batchedParts == st.parts;
}

void StaticBatcher::Update(const std::function<bool(const Bounds&)>& visible) {
    Collect();
    // Cells in view first, then the others, within the frame's vertex budget: a cell is copied
    // out member by member and may take several frames (one member a frame at least, so every
    // change is merged in the end). A level start sees several cells of scenery: it merges
    // part of them and draws the members of the others one by one (the same picture, a few more
    // draws) until the frames after it have merged them too.
    const size_t budget = RenderSettings::staticBatchBudget;
    size_t spent = 0;
    for (int pass = 0; pass < 2 && spent < budget; ++pass)
        for (auto& [key, c] : cells_) {
            if (spent >= budget) break;
            if (c.signature == c.mergedSignature) continue;
            if ((pass == 0) != visible(c.batch.bounds)) continue;
            spent += MergeSome(c, budget - spent, spent == 0);
        }
    // Ready cells draw their members; the others leave them to the renderer's usual path.
    ready_.clear();
    for (auto& [key, c] : cells_) {
        if (c.signature != c.mergedSignature || !c.batch.mesh) continue;
        ready_.push_back(&c.batch);
        for (const Member& m : c.members) {
            auto& st = m.renderer->batchState_;
            if (st.stamp != stamp_) {
                st.stamp = stamp_;
                st.subMeshes = 0;
                st.batchedParts = 0;
            }
            st.subMeshes |= 1u << m.subMesh;
            ++st.batchedParts;
        }
    }
    // A stable order (the map's is not): by render state, then cell.
    std::sort(ready_.begin(), ready_.end(), [](const Batch* a, const Batch* b) {
        if (a->stateKey != b->stateKey) return a->stateKey < b->stateKey;
        if (a->bounds.center.x != b->bounds.center.x) return a->bounds.center.x < b->bounds.center.x;
        return a->bounds.center.z < b->bounds.center.z;
    });
}

void StaticBatcher::Collect() {
    stamp_ = ++gStamp;
    for (auto& [key, c] : cells_) {
        c.live = false;
        c.signature = 0;
        c.members.clear();
    }
    const float cellSize = std::max(1.f, RenderSettings::staticBatchCell);
    // The flagged renderers in the registry's order, kept until the registry or a flag changes
    // (most renderers are passengers and vehicles: reading each one's flag every frame was most
    // of this pass).
    if (flaggedVersion_ != detail::Registry<MeshRenderer>::Version() || flaggedChanges_ != BatchingFlag::changes()) {
        flagged_.clear();
        for (MeshRenderer* r : detail::Registry<MeshRenderer>::List())
            if (r->staticBatching) flagged_.push_back(r);
        flaggedVersion_ = detail::Registry<MeshRenderer>::Version();
        flaggedChanges_ = BatchingFlag::changes();
    }
    for (MeshRenderer* r : flagged_) {
        if (!r->staticBatching || r->batchState_.evicted || !r->isActiveAndEnabled()) continue;
        MeshFilter* f = r->filter();
        if (!f || !f->sharedMesh || f->sharedMesh->vertexCount() == 0) continue;
        const Mesh& mesh = *f->sharedMesh;
        if (mesh.subMeshCount() > 32) continue;  // past the per-renderer mask: drawn as usual
        bool opaque = true;
        for (int s = 0; s < mesh.subMeshCount() && opaque; ++s) opaque = !r->MaterialForSubMesh(s)->transparent;
        if (!opaque) continue;
        // A member may be placed once after it is first seen (a re-merge); a second move means
        // it moves: it leaves batching for good.
        Transform* t = r->transform();
        auto& st = r->batchState_;
        if (st.worldVersion != t->worldVersion()) {
            if (st.worldVersion != 0 && ++st.moves >= 2) {
                st.evicted = true;
                ++evicted_;
                continue;
            }
            st.worldVersion = t->worldVersion();
        }
        st.parts = 0;
        const int subMeshes = mesh.subMeshCount();
        for (int s = 0; s < subMeshes; ++s) {
            if (mesh.GetTriangles(s).empty()) continue;
            const Material* mat = r->MaterialForSubMesh(s);
            Cell* cell = nullptr;
            // One sub-mesh in the same place with the same material: last frame's cell.
            if (subMeshes == 1 && st.cell && st.cellGeneration == generation_ && st.cellWorldVersion == t->worldVersion() &&
                st.cellMaterial == mat && st.cellState == mat->stateKey() && st.cellEmission == mat->emission &&
                static_cast<Cell*>(st.cell)->castShadows == r->castShadows &&
                static_cast<Cell*>(st.cell)->receiveShadows == r->receiveShadows)
                cell = static_cast<Cell*>(st.cell);
            if (!cell) {
                const glm::vec3 at = glm::vec3(t->localToWorldMatrix() * glm::vec4(mesh.bounds().center, 1.f));
                Key key{static_cast<int64_t>(std::lround(at.x / cellSize)), static_cast<int64_t>(std::lround(at.z / cellSize)),
                        mat->stateKey(), {Bits(mat->emission.x), Bits(mat->emission.y), Bits(mat->emission.z)},
                        r->castShadows, r->receiveShadows};
                cell = &cells_[key];
                cell->castShadows = key.cast;
                cell->receiveShadows = key.receive;
                if (subMeshes == 1) {
                    st.cell = cell;
                    st.cellGeneration = generation_;
                    st.cellWorldVersion = t->worldVersion();
                    st.cellMaterial = mat;
                    st.cellState = mat->stateKey();
                    st.cellEmission = mat->emission;
                }
            }
            Cell& c = *cell;
            if (!c.live) {
                c.live = true;
                c.batch.material = mat;
                c.batch.stateKey = mat->stateKey();
                c.batch.emission = mat->emission;
                c.batch.castShadows = c.castShadows;
                c.batch.receiveShadows = c.receiveShadows;
                c.vertices = 0;
            }
            // Two values a word where they fit (ids and versions stay far below 2^32, sub-mesh
            // indices below 32): five steps a member instead of nine, every input still in.
            uint64_t h = Mix(c.signature, r->instanceId());
            h = Mix(h, mesh.id() << 32 ^ mesh.version());
            h = Mix(h, t->worldVersion() << 5 ^ static_cast<uint64_t>(s));
            h = Mix(h, static_cast<uint64_t>(Bits(mat->color[0])) << 32 | Bits(mat->color[1]));
            h = Mix(h, static_cast<uint64_t>(Bits(mat->color[2])) << 32 | Bits(mat->color[3]));
            c.signature = h;
            c.members.push_back({r, s});
            c.vertices += static_cast<size_t>(mesh.vertexCount());
            ++st.parts;
        }
    }
    // Cells left with no member are dropped (their merged mesh freed).
    for (auto it = cells_.begin(); it != cells_.end();) {
        if (!it->second.live) {
            it = cells_.erase(it);
            ++generation_;
        } else {
            ++it;
        }
    }
    // Unmerged cells need their box for the visibility order of the merge.
    for (auto& [key, c] : cells_) {
        if (c.signature == c.mergedSignature) continue;
        bool any = false;
        for (const Member& m : c.members) {
            Bounds b = m.renderer->filter()->sharedMesh->bounds().Transformed(m.renderer->transform()->localToWorldMatrix());
            if (!any) c.batch.bounds = b;
            else c.batch.bounds.Encapsulate(b);
            any = true;
        }
    }
}

const StaticBatcher::Pack& StaticBatcher::PackOf(const MeshPtr& mesh, int subMesh) {
    if (packs_.size() > 2 * packsAtSweep_) {
        for (auto it = packs_.begin(); it != packs_.end();) it = it->second.mesh.expired() ? packs_.erase(it) : std::next(it);
        packsAtSweep_ = std::max<size_t>(64, packs_.size());
    }
    Pack& p = packs_[mesh->id() * 32 + static_cast<uint64_t>(subMesh)];
    if (!p.mesh.expired() && p.version == mesh->version()) return p;
    p.mesh = mesh;
    p.version = mesh->version();
    p.used.clear();
    p.tris.clear();
    std::vector<uint32_t> remap(mesh->vertices().size(), UINT32_MAX);
    const auto& src = mesh->GetTriangles(subMesh);
    p.tris.reserve(src.size() - src.size() % 3);
    for (size_t i = 0; i + 2 < src.size(); i += 3)
        for (size_t k = 0; k < 3; ++k) {
            uint32_t& slot = remap[src[i + k]];
            if (slot == UINT32_MAX) {
                slot = static_cast<uint32_t>(p.used.size());
                p.used.push_back(src[i + k]);
            }
            p.tris.push_back(slot);
        }
    return p;
}

size_t StaticBatcher::MergeSome(Cell& c, size_t room, bool first) {
    Build& b = c.build;
    if (!b.active || b.signature != c.signature) {
        // A fresh copy (the cell changed since one began: its members may be other objects).
        b = Build{};
        b.active = true;
        b.signature = c.signature;
        size_t vertices = 0, indices = 0;
        for (const Member& m : c.members) {
            const Pack& p = PackOf(m.renderer->filter()->sharedMesh, m.subMesh);
            vertices += p.used.size();
            indices += p.tris.size();
        }
        b.pos.reserve(vertices);
        b.nrm.reserve(vertices);
        b.col.reserve(vertices);
        b.tris.reserve(indices);
    }
    size_t spent = 0;
    for (; b.next < c.members.size(); ++b.next) {
        const Member& m = c.members[b.next];
        const Mesh& mesh = *m.renderer->filter()->sharedMesh;
        const Pack& p = PackOf(m.renderer->filter()->sharedMesh, m.subMesh);
        // Whole members only; the frame's first always goes in.
        if (spent + p.used.size() > room && !(first && spent == 0)) break;
        spent += p.used.size();
        const Material* mat = m.renderer->MaterialForSubMesh(m.subMesh);
        const glm::mat4& w = m.renderer->transform()->localToWorldMatrix();
        const glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(w)));
        const bool mirrored = glm::determinant(glm::mat3(w)) < 0.f;
        const bool hasN = mesh.normals().size() == mesh.vertices().size();
        const bool hasC = mesh.colors().size() == mesh.vertices().size();
        const uint32_t base = static_cast<uint32_t>(b.pos.size());
        for (uint32_t s : p.used) {
            b.pos.push_back(glm::vec3(w * glm::vec4(mesh.vertices()[s], 1.f)));
            glm::vec3 nv = n * (hasN ? mesh.normals()[s] : glm::vec3(0, 1, 0));
            float len = glm::length(nv);
            b.nrm.push_back(len > 1e-12f ? nv / len : glm::vec3(0, 1, 0));
            b.col.push_back((hasC ? mesh.colors()[s] : glm::vec4(1.f)) * mat->color);
        }
        // A mirrored member's triangles turn round in world space: keep fronts clockwise.
        for (size_t i = 0; i + 2 < p.tris.size(); i += 3) {
            b.tris.push_back(base + p.tris[i]);
            b.tris.push_back(base + p.tris[mirrored ? i + 2 : i + 1]);
            b.tris.push_back(base + p.tris[mirrored ? i + 1 : i + 2]);
        }
    }
    if (b.next < c.members.size()) return spent;  // the rest in the frames after
    if (!c.batch.mesh) c.batch.mesh = std::make_shared<Mesh>("StaticBatch");
    Mesh& out = *c.batch.mesh;
    out.Clear();
    out.SetVertices(std::move(b.pos));  // fits the bounds too
    out.SetNormals(std::move(b.nrm));
    out.SetColors(std::move(b.col));
    out.SetTriangles(std::move(b.tris));
    b = Build{};
    c.batch.bounds = out.bounds();
    c.batch.members = static_cast<int>(c.members.size());
    c.mergedSignature = c.signature;
    ++merges_;
    return spent;
}

}  // namespace engine
