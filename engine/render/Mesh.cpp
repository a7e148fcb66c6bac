/*
 * Holds the box arithmetic and the editing, normal and validity code of CPU meshes. Setters
 * replace one array and raise version_, which tells readers such as the colour slot cache that
 * derived data is out of date. Boxes follow two paths: SetVertices fits one at once, while
 * in-place edits only mark it stale and bounds() refits it on the next read. Setters do not check
 * array sizes against each other, so IsValid is the check to run once a mesh is filled.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

namespace engine {

// ---- Bounds ----------------------------------------------------------------------------------

void Bounds::Encapsulate(const glm::vec3& p) {
    // The old box stays inside the result, so a default box (a point at the origin) grows from
    // there: adding (2, 0, 0) gives centre 1 and half size 1 in x.
    glm::vec3 lo = glm::min(min(), p), hi = glm::max(max(), p);
    *this = FromMinMax(lo, hi);
}

void Bounds::Encapsulate(const Bounds& b) {
    glm::vec3 lo = glm::min(min(), b.min()), hi = glm::max(max(), b.max());
    *this = FromMinMax(lo, hi);
}

bool Bounds::Contains(const glm::vec3& p) const {
    glm::vec3 d = glm::abs(p - center);
    return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

bool Bounds::Intersects(const Bounds& b) const {
    glm::vec3 d = glm::abs(b.center - center);
    glm::vec3 e = extents + b.extents;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
}

Bounds Bounds::Transformed(const glm::mat4& m) const {
    // Centre moves with the matrix; the extents grow by the absolute rotation-scale part.
    glm::vec3 c = glm::vec3(m * glm::vec4(center, 1.f));
    glm::mat3 a(m);
    glm::vec3 e{0.f};
    // Each column is where a local axis goes, so its absolute value times the extent is that
    // axis's reach. A quarter turn about y takes extents (1, 2, 3) to (3, 2, 1).
    for (int col = 0; col < 3; ++col) e += glm::abs(a[col]) * extents[col];
    return {c, e};
}

// ---- Mesh ------------------------------------------------------------------------------------

uint64_t Mesh::NextId() {
    static std::atomic<uint64_t> next{1};
    return next++;
}

// id_ and version_ are left to their initialisers, which gives the copy a fresh id and version 1.
// o.bounds() refits a stale source box first, so the copy starts with a current one.
Mesh::Mesh(const Mesh& o)
    : name(o.name), vertices_(o.vertices_), normals_(o.normals_), colors_(o.colors_), uv_(o.uv_),
      subMeshes_(o.subMeshes_), bounds_(o.bounds()), dynamic_(o.dynamic_), colorSlotsOn_(o.colorSlotsOn_) {}

Mesh& Mesh::operator=(const Mesh& o) {
    if (this == &o) return *this;
    name = o.name;
    vertices_ = o.vertices_;
    normals_ = o.normals_;
    colors_ = o.colors_;
    uv_ = o.uv_;
    subMeshes_ = o.subMeshes_;
    bounds_ = o.bounds();
    boundsStale_ = false;
    dynamic_ = o.dynamic_;
    colorSlotsOn_ = o.colorSlotsOn_;
    ++version_;  // same identity, new contents
    return *this;
}

const std::vector<uint8_t>& Mesh::colorSlots() const {
    if (colorSlotsVersion_ == version_) return colorSlots_;
    // Marked as done before the work, so a mesh that cannot use slots is remembered as empty and
    // not scanned again until its version changes.
    colorSlotsVersion_ = version_;
    colorSlots_.clear();
    if (!colorSlotsOn_ || subMeshCount() > kMaxColorSlots) return colorSlots_;
    constexpr uint8_t kUnused = 0xff;
    std::vector<uint8_t> slots(vertices_.size(), kUnused);
    for (int s = 0; s < subMeshCount(); ++s)
        for (uint32_t i : subMeshes_[static_cast<size_t>(s)]) {
            if (i >= slots.size()) return colorSlots_;  // a bad mesh: never drawn anyway
            if (slots[i] != kUnused && slots[i] != s) return colorSlots_;  // shared by two slots
            slots[i] = static_cast<uint8_t>(s);
        }
    // Vertices no triangle uses take slot 0: sub-meshes {0, 1, 2} and {3, 4, 5} over 7 vertices
    // give 0 0 0 1 1 1 0.
    for (uint8_t& v : slots)
        if (v == kUnused) v = 0;
    colorSlots_ = std::move(slots);
    return colorSlots_;
}

const std::vector<uint32_t>& Mesh::GetTriangles(int subMesh) const {
    static const std::vector<uint32_t> empty;
    if (subMesh < 0 || subMesh >= subMeshCount()) return empty;
    return subMeshes_[subMesh];
}

std::vector<uint32_t> Mesh::triangles() const {
    std::vector<uint32_t> out;
    for (auto& s : subMeshes_) out.insert(out.end(), s.begin(), s.end());
    return out;
}

size_t Mesh::triangleCount() const {
    size_t n = 0;
    // Divided per sub-mesh so leftover indices do not add up across them: sizes 4 and 5 give 2
    // triangles, not 3.
    for (auto& s : subMeshes_) n += s.size() / 3;
    return n;
}

void Mesh::SetVertices(std::vector<glm::vec3> v) {
    vertices_ = std::move(v);
    RecalculateBounds();
    ++version_;
}
void Mesh::SetNormals(std::vector<glm::vec3> n) {
    normals_ = std::move(n);
    ++version_;
}
void Mesh::SetColors(std::vector<glm::vec4> c) {
    colors_ = std::move(c);
    ++version_;
}
void Mesh::SetUVs(std::vector<glm::vec2> uv) {
    uv_ = std::move(uv);
    ++version_;
}
void Mesh::SetTriangles(std::vector<uint32_t> tris, int subMesh) {
    if (subMesh < 0) return;
    // Growing leaves the sub-meshes in between empty: slot 2 on a new mesh makes three, with no
    // triangles in 0 and 1.
    if (subMesh >= subMeshCount()) subMeshes_.resize(subMesh + 1);
    subMeshes_[subMesh] = std::move(tris);
    ++version_;
}
void Mesh::SetSubMeshCount(int n) {
    subMeshes_.resize(std::max(1, n));
    ++version_;
}
// The version goes up instead of restarting, so a reader holding an older number sees the change.
// The dynamic and colour slot switches stay as they were.
void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    colors_.clear();
    uv_.clear();
    subMeshes_.assign(1, {});
    bounds_ = {};
    boundsStale_ = false;
    ++version_;
}

void Mesh::RecalculateBounds() { FitBounds(); }

void Mesh::FitBounds() const {
    boundsStale_ = false;
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    // Starts inside out so the first vertex sets both corners. The float limit min() is a tiny
    // positive number, so hi needs -max().
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (auto& p : vertices_) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    bounds_ = Bounds::FromMinMax(lo, hi);
}

namespace {
// Face normal weighted by twice the triangle's area (large faces count more at shared corners).
glm::vec3 WeightedFaceNormal(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    return glm::cross(b - a, c - a);
}
glm::vec3 SafeNormalize(const glm::vec3& v) {
    float l = glm::length(v);
    // A zero sum, from a triangle without area or an unused vertex, would divide by zero, so it
    // becomes straight up.
    return l > 1e-12f ? v / l : glm::vec3(0, 1, 0);
}
}  // namespace

// Flat rebuilds the vertex arrays; the other two modes only write normals. All skip triangles with
// an index past the vertices, and Flat also drops these from the index lists, along with leftover
// indices.
void Mesh::RecalculateNormals(NormalMode mode) {
    const size_t n = vertices_.size();
    auto valid = [&](uint32_t i) { return i < n; };

    if (mode == NormalMode::Flat) {
        // Give every triangle corner its own vertex so no two faces share a normal.
        std::vector<glm::vec3> v, nr;
        std::vector<glm::vec4> col;
        std::vector<glm::vec2> uv;
        const bool hasCol = colors_.size() == n, hasUv = uv_.size() == n;
        for (auto& sub : subMeshes_) {
            std::vector<uint32_t> tris;
            tris.reserve(sub.size());
            for (size_t t = 0; t + 2 < sub.size(); t += 3) {
                uint32_t i0 = sub[t], i1 = sub[t + 1], i2 = sub[t + 2];
                if (!valid(i0) || !valid(i1) || !valid(i2)) continue;
                glm::vec3 fn = SafeNormalize(WeightedFaceNormal(vertices_[i0], vertices_[i1], vertices_[i2]));
                for (uint32_t i : {i0, i1, i2}) {
                    // The index is the size before the push: a quad of 4 vertices and 6 indices
                    // becomes 6 vertices indexed 0 to 5.
                    tris.push_back(static_cast<uint32_t>(v.size()));
                    v.push_back(vertices_[i]);
                    nr.push_back(fn);
                    if (hasCol) col.push_back(colors_[i]);
                    if (hasUv) uv.push_back(uv_[i]);
                }
            }
            sub = std::move(tris);
        }
        // Replaced only after the last sub-mesh is done, since they all read the old arrays.
        vertices_ = std::move(v);
        normals_ = std::move(nr);
        colors_ = hasCol ? std::move(col) : std::vector<glm::vec4>{};
        uv_ = hasUv ? std::move(uv) : std::vector<glm::vec2>{};
        RecalculateBounds();
        ++version_;
        return;
    }

    if (mode == NormalMode::Smooth) {
        // Each vertex its own group: accumulated in place in the normals (a deforming face is
        // rewritten every frame it bends; no scratch lists).
        normals_.assign(n, glm::vec3(0.f));
        for (auto& sub : subMeshes_)
            for (size_t t = 0; t + 2 < sub.size(); t += 3) {
                uint32_t i0 = sub[t], i1 = sub[t + 1], i2 = sub[t + 2];
                if (!valid(i0) || !valid(i1) || !valid(i2)) continue;
                glm::vec3 fn = WeightedFaceNormal(vertices_[i0], vertices_[i1], vertices_[i2]);
                normals_[i0] += fn;
                normals_[i1] += fn;
                normals_[i2] += fn;
            }
        for (glm::vec3& nr : normals_) nr = SafeNormalize(nr);
        ++version_;
        return;
    }
    std::vector<glm::vec3> acc(n, glm::vec3(0.f));
    // SmoothByPosition: every vertex accumulates into the first vertex at the same position.
    std::vector<uint32_t> group(n);
    for (size_t i = 0; i < n; ++i) group[i] = static_cast<uint32_t>(i);
    if (mode == NormalMode::SmoothByPosition) {
        std::map<std::tuple<float, float, float>, uint32_t> first;
        for (size_t i = 0; i < n; ++i) {
            auto key = std::make_tuple(vertices_[i].x, vertices_[i].y, vertices_[i].z);
            // emplace leaves an existing entry alone, so it->second is the first vertex at that
            // exact position: if 0 and 5 coincide, group[5] is 0. Positions that differ in the
            // last bit stay apart.
            auto [it, added] = first.emplace(key, static_cast<uint32_t>(i));
            group[i] = it->second;
        }
    }
    for (auto& sub : subMeshes_)
        for (size_t t = 0; t + 2 < sub.size(); t += 3) {
            uint32_t i0 = sub[t], i1 = sub[t + 1], i2 = sub[t + 2];
            if (!valid(i0) || !valid(i1) || !valid(i2)) continue;
            glm::vec3 fn = WeightedFaceNormal(vertices_[i0], vertices_[i1], vertices_[i2]);
            acc[group[i0]] += fn;
            acc[group[i1]] += fn;
            acc[group[i2]] += fn;
        }
    normals_.resize(n);
    // Reads the sum held by the group's first vertex, so coinciding vertices get one normal but
    // keep their own colours and uvs.
    for (size_t i = 0; i < n; ++i) normals_[i] = SafeNormalize(acc[group[i]]);
    ++version_;
}

// Stops at the first mismatch and writes why only then; empty attribute arrays pass.
bool Mesh::IsValid(std::string* why) const {
    auto fail = [&](const std::string& w) {
        if (why) *why = w;
        return false;
    };
    const size_t n = vertices_.size();
    if (!normals_.empty() && normals_.size() != n) return fail("normals do not match the vertex count");
    if (!colors_.empty() && colors_.size() != n) return fail("colours do not match the vertex count");
    if (!uv_.empty() && uv_.size() != n) return fail("uvs do not match the vertex count");
    for (size_t s = 0; s < subMeshes_.size(); ++s) {
        if (subMeshes_[s].size() % 3 != 0) return fail("sub-mesh " + std::to_string(s) + " index count is not a multiple of 3");
        for (uint32_t i : subMeshes_[s])
            if (i >= n) return fail("sub-mesh " + std::to_string(s) + " has index " + std::to_string(i) + " past " + std::to_string(n) + " vertices");
    }
    return true;
}

}  // namespace engine
