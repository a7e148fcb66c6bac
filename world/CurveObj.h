#pragma once
// CurveObj: a flat-shaded mesh of revolution around the local y axis, one ring per key of a value
// curve (time = height, value = radius), closed by fan caps at both ends. Trees and lamps are
// made of it.
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

// The keys of a value curve. Only the keys shape the mesh, never the curve between them.
struct CurveKey {
    float time = 0.f;
    float value = 0.f;
    bool operator==(const CurveKey&) const = default;
};

struct ValueCurve {
    std::vector<CurveKey> keys;
};

class CurveObj : public engine::Component {
    RS_COMPONENT(CurveObj)
public:
    ValueCurve curve{{{-1.f, 0.5f}, {1.f, 0.5f}}};
    int edgeCount = 20;
    glm::vec3 scale{1.f};

    engine::MeshPtr mesh;
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> triangles;

    void OnEnable() override;
    // Rebuilds the mesh from the current settings (also used when authoring templates, so every
    // copy shares one mesh and draws in one instanced group).
    void UpdateMesh();

private:
    // Settings the mesh was last built from: enabling a copy that shares an up-to-date mesh
    // does not rebuild it.
    std::vector<CurveKey> builtKeys_;
    int builtEdges_ = -1;
    glm::vec3 builtScale_{0.f};
};
