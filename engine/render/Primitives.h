#pragma once
// Primitive meshes in the flat-shaded low-poly style (vertices duplicated per face), centred on
// the origin unless told otherwise. Sizes follow the common engine primitives: a 1 x 1 x 1 cube,
// a cylinder and a capsule of radius 0.5 and height 2, a sphere of radius 0.5, a 10 x 10 plane
// facing +y, a 1 x 1 quad facing -z (towards a camera looking along +z).
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class GameObject;
class Transform;

enum class PrimitiveType { Cube, Sphere, Capsule, Cylinder, Plane, Quad, Cone };

namespace Primitives {

MeshPtr Box(const glm::vec3& size = {1, 1, 1});
MeshPtr Cube();
MeshPtr Cylinder(float radius = 0.5f, float height = 2.f, int segments = 16);
MeshPtr Cone(float radius = 0.5f, float height = 1.f, int segments = 16);  // base at y = 0
MeshPtr Sphere(float radius = 0.5f, int segments = 16, int rings = 10);
MeshPtr Capsule(float radius = 0.5f, float height = 2.f, int segments = 12, int capRings = 4);
MeshPtr Plane(const glm::vec2& size = {10, 10}, int subdivisions = 1);
MeshPtr Quad(const glm::vec2& size = {1, 1});
// Surface of revolution around the y axis: profile points are (radius, y) from bottom to top.
// A point with radius 0 closes the surface there; capEnds closes open ends with flat discs.
MeshPtr Revolution(const std::vector<glm::vec2>& profile, int segments = 16, bool capEnds = true,
                   NormalMode normals = NormalMode::Flat);

// One shared unit mesh per type: every object made with it draws in the same instanced group.
MeshPtr Shared(PrimitiveType type);

// Several meshes baked into one (static scenery: fewer draw calls). Each part is transformed by
// its matrix and tinted by its colour (multiplied into vertex colours).
struct CombinePart {
    MeshPtr mesh;
    glm::mat4 transform{1.f};
    glm::vec4 color{1, 1, 1, 1};
};
MeshPtr Combine(const std::vector<CombinePart>& parts, const std::string& name = "Combined");

}  // namespace Primitives

// A new object with a MeshFilter (the shared mesh of the type) and a MeshRenderer (`material`,
// else the default white material). No collider: add one from engine/physics when needed.
GameObject* CreatePrimitive(PrimitiveType type, const std::string& name = "", Transform* parent = nullptr,
                            MaterialPtr material = nullptr);

}  // namespace engine
