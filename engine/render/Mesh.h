#pragma once
// Mesh: CPU-side geometry shared by pointer between renderers (std::shared_ptr<Mesh>).
//
// Conventions: left-handed (y up, +z forward); a triangle's front face is clockwise seen from the
// front, and its face normal is cross(b - a, c - a). Primitives duplicate vertices per face so the
// low-poly look stays flat-shaded.
//
// Meshes may be rewritten every frame (the body swell): every setter bumps version(), which is
// what the GPU backend compares to decide a re-upload. Call MarkDynamic() on meshes that change
// often so the backend uses streaming buffers.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Axis-aligned box given by centre and half size (world or local units).
struct Bounds {
    glm::vec3 center{0.f};
    glm::vec3 extents{0.f};

    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }
    glm::vec3 size() const { return extents * 2.f; }
    static Bounds FromMinMax(const glm::vec3& lo, const glm::vec3& hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
    void Encapsulate(const glm::vec3& p);
    void Encapsulate(const Bounds& b);
    bool Contains(const glm::vec3& p) const;
    bool Intersects(const Bounds& b) const;
    // The box of this box's eight corners after `m` (for world bounds of a renderer).
    Bounds Transformed(const glm::mat4& m) const;
};

enum class NormalMode {
    Smooth,            // average of face normals over triangles sharing a vertex index
    SmoothByPosition,  // as Smooth, but vertices at the same position share (seams vanish)
    Flat,              // one normal per face; vertices shared between faces are duplicated
};

class Mesh {
public:
    Mesh() = default;
    explicit Mesh(std::string meshName) : name(std::move(meshName)) {}
    // A copy is a new mesh (own identity and version) with the same data.
    Mesh(const Mesh& o);
    Mesh& operator=(const Mesh& o);

    std::string name;

    const std::vector<glm::vec3>& vertices() const { return vertices_; }
    const std::vector<glm::vec3>& normals() const { return normals_; }
    const std::vector<glm::vec4>& colors() const { return colors_; }  // empty: white
    const std::vector<glm::vec2>& uv() const { return uv_; }          // empty: zero
    // Triangle indices of one sub-mesh (one per material slot of a MeshRenderer).
    const std::vector<uint32_t>& GetTriangles(int subMesh = 0) const;
    // All sub-meshes' indices, concatenated.
    std::vector<uint32_t> triangles() const;
    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    size_t triangleCount() const;  // over all sub-meshes

    void SetVertices(std::vector<glm::vec3> v);
    void SetNormals(std::vector<glm::vec3> n);
    void SetColors(std::vector<glm::vec4> c);
    void SetUVs(std::vector<glm::vec2> uv);
    void SetTriangles(std::vector<uint32_t> tris, int subMesh = 0);
    void SetSubMeshCount(int n);
    // In-place edits: call MarkModified() after changing the data through these (the bounds are
    // refitted when next read, so a swollen mesh is never culled by its old box, and the faces a
    // swollen vehicle bends every frame while another mesh draws them are never boxed).
    std::vector<glm::vec3>& EditVertices() { return vertices_; }
    std::vector<glm::vec4>& EditColors() { return colors_; }
    std::vector<glm::vec3>& EditNormals() { return normals_; }
    void MarkModified() {
        ++version_;
        boundsStale_ = true;
    }
    void Clear();  // removes everything (keeps the name)

    void RecalculateNormals(NormalMode mode = NormalMode::Smooth);
    void RecalculateBounds();
    const Bounds& bounds() const {
        if (boundsStale_) FitBounds();
        return bounds_;
    }
    void SetBounds(const Bounds& b) {
        bounds_ = b;
        boundsStale_ = false;
    }

    // Sub-meshes as colour slots: each sub-mesh differs from the others only in its material's
    // colour, so the renderer may draw the whole mesh in one instanced draw with the colours per
    // instance (a passenger figure: legs, body, head). It does so when the mesh has at most
    // kMaxColorSlots sub-meshes, no vertex is shared between two of them, and the renderer's
    // materials for them share render state and emission; otherwise it draws per sub-mesh.
    static constexpr int kMaxColorSlots = 3;
    void SetSubMeshesAsColorSlots(bool on) { colorSlotsOn_ = on; }
    bool subMeshesAsColorSlots() const { return colorSlotsOn_; }
    // Per vertex, the sub-mesh (slot) it belongs to; empty when the mesh cannot be drawn as one
    // (off, too many sub-meshes, a shared vertex). Worked out once per version.
    const std::vector<uint8_t>& colorSlots() const;

    void MarkDynamic() { dynamic_ = true; }
    bool isDynamic() const { return dynamic_; }
    // Increases on every change; the GPU copy is refreshed when it differs.
    uint64_t version() const { return version_; }
    // Process-unique id (stable ordering of draw groups; never the pointer).
    uint64_t id() const { return id_; }

    // Checks indices against the vertex count and attribute array sizes; false on a bad mesh.
    bool IsValid(std::string* why = nullptr) const;

private:
    static uint64_t NextId();
    void FitBounds() const;  // the box of the vertices as they stand
    std::vector<glm::vec3> vertices_, normals_;
    std::vector<glm::vec4> colors_;
    std::vector<glm::vec2> uv_;
    std::vector<std::vector<uint32_t>> subMeshes_{1};
    mutable Bounds bounds_;
    mutable bool boundsStale_ = false;  // edited in place since the box was fitted
    bool dynamic_ = false;
    bool colorSlotsOn_ = false;
    mutable std::vector<uint8_t> colorSlots_;
    mutable uint64_t colorSlotsVersion_ = 0;
    uint64_t version_ = 1;
    uint64_t id_ = NextId();
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace engine
