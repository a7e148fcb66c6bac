/*
 * Builds low-poly meshes in code: box faces, flat grids and profiles turned round the y axis all
 * pass through one triangle collector that settles winding and face normals. Cylinder, cone,
 * sphere and capsule are profiles handed to Revolution and renamed afterwards. Shared keeps one
 * default mesh per primitive type, and CreatePrimitive puts that mesh and a material on a new
 * object. Combine works without the collector, baking existing meshes into one with transformed
 * positions and normals and tinted colours.
 */
#include "engine/render/Primitives.h"

#include <cmath>
#include <glm/gtc/constants.hpp>
#include <map>

#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

namespace {

// Collects flat-shaded triangles. Every triangle is wound so that its face normal
// (cross(b - a, c - a)) points along `outward`, which keeps the winding rules in one place.
struct Builder {
    std::vector<glm::vec3> v, n;
    std::vector<glm::vec2> uv;
    std::vector<uint32_t> tris;

    // The hint `outward` needs no unit length, only the right side of the triangle. When the
    // normal points against it, b and c swap together with their uvs, so each corner keeps its
    // texture coordinate. Corners are never shared between triangles, which is what gives the flat
    // shading.
    void Tri(glm::vec3 a, glm::vec3 b, glm::vec3 c, const glm::vec3& outward, glm::vec2 ua = {0, 0},
             glm::vec2 ub = {1, 0}, glm::vec2 uc = {0, 1}) {
        glm::vec3 fn = glm::cross(b - a, c - a);
        float len = glm::length(fn);
        if (len < 1e-9f) return;  // degenerate (a pole of a surface of revolution)
        if (glm::dot(fn, outward) < 0.f) {
            std::swap(b, c);
            std::swap(ub, uc);
            fn = -fn;
        }
        fn /= len;
        uint32_t base = static_cast<uint32_t>(v.size());
        v.insert(v.end(), {a, b, c});
        n.insert(n.end(), {fn, fn, fn});
        uv.insert(uv.end(), {ua, ub, uc});
        tris.insert(tris.end(), {base, base + 1, base + 2});
    }
    // Quad a-b-c-d in order around its edge.
    void Quad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d, const glm::vec3& outward,
              glm::vec2 ua = {0, 0}, glm::vec2 ub = {1, 0}, glm::vec2 uc = {1, 1}, glm::vec2 ud = {0, 1}) {
        // Splits along a-c and lets Tri judge each half alone, so when two neighbouring corners
        // coincide at a pole, one half is dropped and the other still closes the surface.
        Tri(a, b, c, outward, ua, ub, uc);
        Tri(a, c, d, outward, ua, uc, ud);
    }
    // Moves the collected arrays into the mesh, so a Builder serves for one Build.
    MeshPtr Build(const std::string& name) {
        auto m = std::make_shared<Mesh>(name);
        m->SetVertices(std::move(v));
        m->SetNormals(std::move(n));
        m->SetUVs(std::move(uv));
        m->SetTriangles(std::move(tris));
        return m;
    }
};

}  // namespace

namespace Primitives {

MeshPtr Box(const glm::vec3& size) {
    Builder b;
    glm::vec3 h = size * 0.5f;
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2) {
            glm::vec3 nrm(0.f);
            nrm[axis] = static_cast<float>(sign);
            // The two other axes in cyclic order, so axis 1 (y) gives u = 2 (z) and w = 0 (x). The
            // corner order suits one sign only; Tri turns the opposite face round by its normal.
            int u = (axis + 1) % 3, w = (axis + 2) % 3;
            auto corner = [&](float su, float sw) {
                glm::vec3 p(0.f);
                p[axis] = h[axis] * sign;
                p[u] = h[u] * su;
                p[w] = h[w] * sw;
                return p;
            };
            b.Quad(corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1), nrm);
        }
    return b.Build("Cube");
}

MeshPtr Cube() { return Box({1, 1, 1}); }

MeshPtr Revolution(const std::vector<glm::vec2>& profile, int segments, bool capEnds, NormalMode normals) {
    Builder b;
    segments = std::max(3, segments);
    auto at = [&](const glm::vec2& p, int s) {
        // The modulo brings the last point back to angle 0 exactly, so the seam's positions match
        // bit for bit instead of differing by rounding.
        float a = glm::two_pi<float>() * static_cast<float>(s % segments) / static_cast<float>(segments);
        return glm::vec3(p.x * std::cos(a), p.y, p.x * std::sin(a));
    };
    auto radial = [&](float s) {
        float a = glm::two_pi<float>() * s / static_cast<float>(segments);
        return glm::vec3(std::cos(a), 0.f, std::sin(a));
    };
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        const glm::vec2 p0 = profile[i], p1 = profile[i + 1];
        // Outward normal of the profile segment in the (radius, y) half-plane.
        glm::vec2 t = p1 - p0;
        // Turns the profile direction by a quarter: a wall going up, t = (0, 2), gives (2, 0),
        // away from the axis, and a base going outwards, t = (0.5, 0), gives (0, -0.5), down. This
        // holds for profiles listed from bottom to top; the reverse order would face the surface
        // inwards.
        glm::vec2 out2(t.y, -t.x);
        float v0 = static_cast<float>(i) / static_cast<float>(profile.size() - 1);
        float v1 = static_cast<float>(i + 1) / static_cast<float>(profile.size() - 1);
        for (int s = 0; s < segments; ++s) {
            // Takes the angle at the middle of the facet, where the radial direction matches the
            // flat face.
            glm::vec3 hint = radial(s + 0.5f) * out2.x + glm::vec3(0, out2.y, 0);
            float u0 = static_cast<float>(s) / segments, u1 = static_cast<float>(s + 1) / segments;
            b.Quad(at(p0, s), at(p0, s + 1), at(p1, s + 1), at(p1, s), hint, {u0, v0}, {u1, v0}, {u1, v1}, {u0, v1});
        }
    }
    if (capEnds && profile.size() >= 2) {
        auto cap = [&](const glm::vec2& p, float dir) {
            // A radius of 0 already closes this end, so there is no disc to add.
            if (p.x <= 0.f) return;
            glm::vec3 c(0, p.y, 0);
            for (int s = 0; s < segments; ++s) b.Tri(c, at(p, s), at(p, s + 1), {0, dir, 0}, {0.5f, 0.5f}, {0, 0}, {1, 0});
        };
        cap(profile.front(), -1.f);
        cap(profile.back(), 1.f);
    }
    MeshPtr m = b.Build("Revolution");
    // Any mode other than Flat ends up as SmoothByPosition.
    if (normals != NormalMode::Flat) m->RecalculateNormals(NormalMode::SmoothByPosition);
    return m;
}

MeshPtr Cylinder(float radius, float height, int segments) {
    float h = height * 0.5f;
    // The end discs are part of the profile, which starts and ends at radius 0, so capEnds stays
    // off.
    auto m = Revolution({{0, -h}, {radius, -h}, {radius, h}, {0, h}}, segments, false);
    m->name = "Cylinder";
    return m;
}

MeshPtr Cone(float radius, float height, int segments) {
    auto m = Revolution({{0, 0}, {radius, 0}, {0, height}}, segments, false);
    m->name = "Cone";
    return m;
}

MeshPtr Sphere(float radius, int segments, int rings) {
    rings = std::max(2, rings);
    std::vector<glm::vec2> prof;
    for (int i = 0; i <= rings; ++i) {
        float a = -glm::half_pi<float>() + glm::pi<float>() * static_cast<float>(i) / static_cast<float>(rings);
        // The poles are set to exactly 0 because the cosine of a rounded half pi is not quite 0,
        // and the leftover radius could leave sliver triangles that pass Tri's size test.
        prof.push_back({i == 0 || i == rings ? 0.f : radius * std::cos(a), radius * std::sin(a)});
    }
    auto m = Revolution(prof, segments, false);
    m->name = "Sphere";
    return m;
}

MeshPtr Capsule(float radius, float height, int segments, int capRings) {
    capRings = std::max(1, capRings);
    // The height includes both caps: radius 0.5 and height 2 leave half = 0.5, a straight part 1
    // long. A height below twice the radius gives 0, so the shape becomes a sphere of the full
    // radius; the two equator rings then coincide and Tri drops the empty band between them.
    float half = std::max(0.f, height * 0.5f - radius);  // half the straight part
    std::vector<glm::vec2> prof;
    for (int i = 0; i <= capRings; ++i) {  // lower hemisphere, pole first
        float a = -glm::half_pi<float>() + glm::half_pi<float>() * static_cast<float>(i) / static_cast<float>(capRings);
        prof.push_back({i == 0 ? 0.f : radius * std::cos(a), -half + radius * std::sin(a)});
    }
    for (int i = 0; i <= capRings; ++i) {  // upper hemisphere, equator first
        float a = glm::half_pi<float>() * static_cast<float>(i) / static_cast<float>(capRings);
        prof.push_back({i == capRings ? 0.f : radius * std::cos(a), half + radius * std::sin(a)});
    }
    auto m = Revolution(prof, segments, false);
    m->name = "Capsule";
    return m;
}

MeshPtr Plane(const glm::vec2& size, int subdivisions) {
    Builder b;
    int n = std::max(1, subdivisions);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Both edges use the same formula, so neighbouring cells meet exactly: size 10 with n
            // = 2 gives -5, 0 and 5.
            float x0 = -size.x * 0.5f + size.x * i / n, x1 = -size.x * 0.5f + size.x * (i + 1) / n;
            float z0 = -size.y * 0.5f + size.y * j / n, z1 = -size.y * 0.5f + size.y * (j + 1) / n;
            glm::vec2 u0{static_cast<float>(i) / n, static_cast<float>(j) / n};
            glm::vec2 u1{static_cast<float>(i + 1) / n, static_cast<float>(j + 1) / n};
            b.Quad({x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1}, {0, 1, 0}, u0, {u1.x, u0.y}, u1, {u0.x, u1.y});
        }
    return b.Build("Plane");
}

MeshPtr Quad(const glm::vec2& size) {
    Builder b;
    glm::vec2 h = size * 0.5f;
    // The corners as listed wind towards +z, so the -z hint makes Tri swap both triangles.
    b.Quad({-h.x, -h.y, 0}, {h.x, -h.y, 0}, {h.x, h.y, 0}, {-h.x, h.y, 0}, {0, 0, -1});
    return b.Build("Quad");
}

// Every caller gets the same mesh object, and the cache holds it until the program ends, so an
// edit to it shows on every object that uses it.
MeshPtr Shared(PrimitiveType type) {
    static std::map<PrimitiveType, MeshPtr> cache;
    auto it = cache.find(type);
    if (it != cache.end()) return it->second;
    MeshPtr m;
    switch (type) {
        case PrimitiveType::Cube: m = Cube(); break;
        case PrimitiveType::Sphere: m = Sphere(); break;
        case PrimitiveType::Capsule: m = Capsule(); break;
        case PrimitiveType::Cylinder: m = Cylinder(); break;
        case PrimitiveType::Plane: m = Plane(); break;
        case PrimitiveType::Quad: m = Quad(); break;
        case PrimitiveType::Cone: m = Cone(); break;
    }
    cache[type] = m;
    return m;
}

// Null and invalid parts are skipped; if none remain, the result is an empty mesh, not null.
MeshPtr Combine(const std::vector<CombinePart>& parts, const std::string& name) {
    std::vector<glm::vec3> v, n;
    std::vector<glm::vec4> c;
    std::vector<glm::vec2> uv;
    std::vector<uint32_t> tris;
    for (auto& part : parts) {
        if (!part.mesh) continue;
        const Mesh& m = *part.mesh;
        if (!m.IsValid()) continue;
        uint32_t base = static_cast<uint32_t>(v.size());
        // The inverse transpose keeps normals perpendicular under uneven scale, where the plain
        // matrix would tilt them. It needs an invertible transform, so no axis may be scaled to 0.
        glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(part.transform)));
        const bool hasN = static_cast<int>(m.normals().size()) == m.vertexCount();
        for (int i = 0; i < m.vertexCount(); ++i) {
            v.push_back(glm::vec3(part.transform * glm::vec4(m.vertices()[i], 1.f)));
            n.push_back(hasN ? glm::normalize(nm * m.normals()[i]) : glm::vec3(0, 1, 0));
            // A missing colour list counts as white, leaving the part's tint alone; a list that is
            // present must have an entry for each vertex.
            glm::vec4 vc = m.colors().empty() ? glm::vec4(1.f) : m.colors()[i];
            c.push_back(vc * part.color);
            uv.push_back(m.uv().empty() ? glm::vec2(0.f) : m.uv()[i]);
        }
        // A mirroring matrix flips the winding; swap two corners to keep fronts outward.
        const bool mirrored = glm::determinant(glm::mat3(part.transform)) < 0.f;
        auto all = m.triangles();
        for (size_t t = 0; t + 2 < all.size(); t += 3) {
            // Indices shift by the vertices already collected: with base 24, the triangle 0, 1, 2
            // becomes 24, 25, 26, or 24, 26, 25 when mirrored.
            tris.push_back(base + all[t]);
            tris.push_back(base + all[t + (mirrored ? 2 : 1)]);
            tris.push_back(base + all[t + (mirrored ? 1 : 2)]);
        }
    }
    auto out = std::make_shared<Mesh>(name);
    out->SetVertices(std::move(v));
    out->SetNormals(std::move(n));
    out->SetColors(std::move(c));
    out->SetUVs(std::move(uv));
    out->SetTriangles(std::move(tris));
    return out;
}

}  // namespace Primitives

GameObject* CreatePrimitive(PrimitiveType type, const std::string& name, Transform* parent, MaterialPtr material) {
    // Indexed by the enum value, so the names must stay in the order of PrimitiveType.
    static const char* names[] = {"Cube", "Sphere", "Capsule", "Cylinder", "Plane", "Quad", "Cone"};
    GameObject* go = GameObject::Create(name.empty() ? names[static_cast<int>(type)] : name, parent);
    go->AddComponent<MeshFilter>(Primitives::Shared(type));
    go->AddComponent<MeshRenderer>(material ? std::move(material) : Material::Default());
    return go;
}

}  // namespace engine
