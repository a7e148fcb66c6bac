/*
 * Turns the curve's keys into triangles: each key gives one ring of points, neighbouring rings are
 * joined by quads and the two end rings are closed. OnEnable decides whether a build is needed by
 * comparing the current settings with those UpdateMesh stored after its last build. UpdateMesh
 * refills one mesh object, so everything that shares it shows the new shape.
 */
#include "world/CurveObj.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"

void CurveObj::OnEnable() {
    if (mesh && mesh->vertexCount() > 0 && builtEdges_ == edgeCount && builtScale_ == scale && builtKeys_ == curve.keys)
        return;
    UpdateMesh();
}

void CurveObj::UpdateMesh() {
    if (!mesh) {
        mesh = std::make_shared<engine::Mesh>("CurveObj");
        engine::MeshFilter* filter = GetComponent<engine::MeshFilter>();
        if (!filter) filter = gameObject()->AddComponent<engine::MeshFilter>();
        filter->sharedMesh = mesh;
    }
    const int n = edgeCount;
    const int keys = static_cast<int>(curve.keys.size());
    std::vector<glm::vec3> rings;
    std::vector<uint32_t> idx;
    // With fewer than three edges or two keys nothing is generated, and the mesh ends up cleared
    // instead of keeping its old shape.
    if (n >= 3 && keys >= 2) {
        rings.reserve(static_cast<size_t>(keys * n));
        for (int k = 0; k < keys; ++k) {
            const CurveKey& key = curve.keys[static_cast<size_t>(k)];
            for (int j = 0; j < n; ++j) {
                float theta = glm::radians(360.f / static_cast<float>(n) * static_cast<float>(j));
                rings.push_back({std::cos(theta) * key.value * scale.x, key.time * scale.y,
                                 std::sin(theta) * key.value * scale.z});
            }
        }
        auto U = [](int v) { return static_cast<uint32_t>(v); };
        for (int k = 0; k + 1 < keys; ++k)
            for (int j = 0; j < n; ++j) {
                // The last edge wraps to the first: with 20 edges, j = 19 joins to 0.
                int j2 = (j + 1) % n;
                idx.insert(idx.end(), {U(k * n + j), U((k + 1) * n + j), U(k * n + j2)});
                idx.insert(idx.end(), {U(k * n + j2), U((k + 1) * n + j), U((k + 1) * n + j2)});
            }
        const int L = (keys - 1) * n;
        // The fans wind opposite ways so that, with rising key times and a positive scale, the
        // first cap faces down and the last faces up.
        for (int b = 1; b <= n - 2; ++b) idx.insert(idx.end(), {0u, U(b), U(b + 1)});
        for (int b = 1; b <= n - 2; ++b) idx.insert(idx.end(), {U(L), U(L + b + 1), U(L + b)});
    }
    // Flat shading: one vertex per index.
    vertices.clear();
    vertices.reserve(idx.size());
    triangles.clear();
    triangles.reserve(idx.size());
    for (size_t i = 0; i < idx.size(); ++i) {
        vertices.push_back(rings[idx[i]]);
        triangles.push_back(static_cast<uint32_t>(i));
    }
    mesh->Clear();
    mesh->SetVertices(vertices);
    mesh->SetTriangles(triangles);
    mesh->RecalculateNormals(engine::NormalMode::Smooth);  // every vertex is its own: flat faces
    mesh->RecalculateBounds();
    builtKeys_ = curve.keys;
    builtEdges_ = edgeCount;
    builtScale_ = scale;
}
