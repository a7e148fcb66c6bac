// Meshes edited at run time, primitives' winding, and material instances.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"

using namespace engine;

namespace {

// A unit square in the xz plane facing +y (clockwise seen from above), two triangles.
MeshPtr Square() {
    auto m = std::make_shared<Mesh>("square");
    m->SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}});
    m->SetTriangles({0, 1, 2, 0, 2, 3});
    return m;
}

}  // namespace

TEST(Mesh, NormalsFollowEditsOfTheVertices) {
    MeshPtr m = Square();
    m->RecalculateNormals();
    for (auto& n : m->normals()) EXPECT_NEAR(n.y, 1.f, 1e-5f);

    // Lift one corner: the shared corners now average two different face normals.
    uint64_t v = m->version();
    m->EditVertices()[2].y = 1.f;
    m->MarkModified();
    EXPECT_FLOAT_EQ(m->bounds().max().y, 1.f);  // the box follows in-place edits
    m->RecalculateNormals();
    EXPECT_GT(m->version(), v);
    glm::vec3 n0 = m->normals()[0], n1 = m->normals()[1], n3 = m->normals()[3];
    EXPECT_NEAR(glm::length(n0), 1.f, 1e-5f);
    EXPECT_LT(n1.y, 0.999f);  // tilted by the lifted triangle
    EXPECT_LT(n3.y, 0.999f);
    EXPECT_GT(n0.y, 0.f);

    // Flat: every face gets its own corners and exactly its face normal.
    m->RecalculateNormals(NormalMode::Flat);
    ASSERT_EQ(m->vertexCount(), 6);
    glm::vec3 a = m->normals()[0], b = m->normals()[3];
    EXPECT_GT(glm::length(a - b), 1e-3f);
    EXPECT_EQ(m->normals()[0], m->normals()[1]);
    std::string why;
    EXPECT_TRUE(m->IsValid(&why)) << why;
}

// The box of a mesh edited in place is fitted when it is read: whoever reads it after the edit
// (the culling, a copy, an assignment) sees the edited vertices, and a box set by hand or a
// clear is not overwritten by an older edit.
TEST(Mesh, ABoxReadAfterAnInPlaceEditFitsTheEdit) {
    struct Case {
        const char* what;
        std::function<Bounds(Mesh&)> read;
        float wantMaxY;
    } cases[] = {
        {"read", [](Mesh& m) { return m.bounds(); }, 2.f},
        {"copied", [](Mesh& m) { return Mesh(m).bounds(); }, 2.f},
        {"assigned", [](Mesh& m) { Mesh other("other"); other = m; return other.bounds(); }, 2.f},
        {"set by hand", [](Mesh& m) { m.SetBounds(Bounds{{0.f, 0.f, 0.f}, {0.5f, 0.5f, 0.5f}}); return m.bounds(); }, 0.5f},
        {"cleared", [](Mesh& m) { m.Clear(); return m.bounds(); }, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshPtr m = Square();
        EXPECT_FLOAT_EQ(m->bounds().max().y, 0.f);
        m->EditVertices()[1].y = 2.f;
        m->MarkModified();
        EXPECT_FLOAT_EQ(c.read(*m).max().y, c.wantMaxY);
    }
}

TEST(Mesh, SmoothByPositionJoinsSeamsThatSmoothKeeps) {
    // Two triangles meeting at an edge but not sharing indices (a seam).
    auto m = std::make_shared<Mesh>();
    m->SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {-1, 1, 0}});
    m->SetTriangles({0, 1, 2, 3, 5, 4});
    m->RecalculateNormals(NormalMode::Smooth);
    EXPECT_NE(m->normals()[0], m->normals()[3]);
    m->RecalculateNormals(NormalMode::SmoothByPosition);
    EXPECT_EQ(m->normals()[0], m->normals()[3]);
}

TEST(Mesh, InvalidIndicesAreReportedNotRead) {
    auto m = Square();
    m->SetTriangles({0, 1, 7});
    std::string why;
    EXPECT_FALSE(m->IsValid(&why));
    EXPECT_NE(why.find("7"), std::string::npos);
    m->RecalculateNormals();  // must skip the bad triangle, not read past the end
    EXPECT_EQ(m->normals().size(), 4u);
}

TEST(Primitives, FacesPointOutwardAndSizesMatch) {
    struct Case {
        const char* name;
        MeshPtr mesh;
        glm::vec3 size;
    };
    std::vector<Case> cases = {
        {"box", Primitives::Box({1, 2, 3}), {1, 2, 3}},
        {"cylinder", Primitives::Cylinder(), {1, 2, 1}},
        {"sphere", Primitives::Sphere(), {1, 1, 1}},
        {"capsule", Primitives::Capsule(), {1, 2, 1}},
        {"cone", Primitives::Cone(), {1, 1, 1}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh& m = *c.mesh;
        glm::vec3 centre = m.bounds().center;
        EXPECT_NEAR(m.bounds().size().x, c.size.x, 0.02f);
        EXPECT_NEAR(m.bounds().size().y, c.size.y, 0.02f);
        EXPECT_NEAR(m.bounds().size().z, c.size.z, 0.02f);
        auto tris = m.triangles();
        ASSERT_FALSE(tris.empty());
        for (size_t t = 0; t < tris.size(); t += 3) {
            glm::vec3 a = m.vertices()[tris[t]], b = m.vertices()[tris[t + 1]], cc = m.vertices()[tris[t + 2]];
            glm::vec3 face = glm::cross(b - a, cc - a);
            glm::vec3 mid = (a + b + cc) / 3.f;
            ASSERT_GT(glm::dot(face, mid - centre), 0.f) << "triangle " << t / 3 << " faces inwards";
            ASSERT_GT(glm::dot(m.normals()[tris[t]], face), 0.f);
        }
    }
    // The plane faces +y, the quad faces -z (towards a camera looking along +z).
    EXPECT_NEAR(Primitives::Plane()->normals()[0].y, 1.f, 1e-6f);
    EXPECT_NEAR(Primitives::Quad()->normals()[0].z, -1.f, 1e-6f);
}

TEST(Primitives, CombineBakesTransformsAndTints) {
    auto cube = Primitives::Cube();
    glm::mat4 moved = glm::translate(glm::mat4(1.f), glm::vec3(10, 0, 0));
    glm::mat4 mirrored = glm::scale(glm::mat4(1.f), glm::vec3(-1, 1, 1));
    auto m = Primitives::Combine({{cube, glm::mat4(1.f), {1, 0, 0, 1}}, {cube, moved, {0, 1, 0, 1}}, {cube, mirrored}});
    EXPECT_EQ(m->vertexCount(), cube->vertexCount() * 3);
    EXPECT_NEAR(m->bounds().max().x, 10.5f, 1e-5f);
    EXPECT_EQ(m->colors()[0], glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(m->colors()[cube->vertexCount()], glm::vec4(0, 1, 0, 1));
    // The mirrored copy keeps its faces pointing out.
    auto tris = m->triangles();
    size_t first = tris.size() / 3 * 2;
    for (size_t t = first; t < tris.size(); t += 3) {
        glm::vec3 a = m->vertices()[tris[t]], b = m->vertices()[tris[t + 1]], c = m->vertices()[tris[t + 2]];
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), (a + b + c) / 3.f), 0.f);
    }
}

TEST(Material, InstancesAreNamedAfterTheirSourceOnce) {
    Runtime rt;
    auto shared = std::make_shared<Material>("Bus", glm::vec4(1, 1, 0, 1));
    auto window = std::make_shared<Material>("Window");
    GameObject* go = GameObject::Create("bus");
    go->AddComponent<MeshFilter>(Primitives::Shared(PrimitiveType::Cube));
    auto* r = go->AddComponent<MeshRenderer>(shared);
    r->sharedMaterials.push_back(window);

    MaterialPtr inst = r->material();
    EXPECT_EQ(inst->name, "Bus (Instance)");
    EXPECT_NE(inst, shared);
    EXPECT_EQ(r->material(), inst);  // kept, not made again
    inst->color = {1, 0, 0, 1};
    EXPECT_EQ(shared->color, glm::vec4(1, 1, 0, 1));  // the shared one is untouched

    auto all = r->materials();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], inst);
    EXPECT_EQ(all[1]->name, "Window (Instance)");

    // An instance of an instance keeps one suffix; a copied renderer gets its own instance.
    EXPECT_EQ(Material::InstanceOf(*inst)->name, "Bus (Instance)");
    GameObject* copy = Instantiate(go);
    auto* r2 = copy->GetComponent<MeshRenderer>();
    EXPECT_EQ(r2->sharedMaterial(), inst);
    EXPECT_NE(r2->material(), inst);
    EXPECT_EQ(r2->material()->name, "Bus (Instance)");

    // Writing a shared material back into a slot makes the next access instance it again.
    r->sharedMaterials[1] = window;
    EXPECT_NE(r->materials()[1], window);

    // Named properties map onto the fields.
    inst->SetColor("_Color", {0, 0, 1, 1});
    EXPECT_EQ(inst->color, glm::vec4(0, 0, 1, 1));
    inst->SetColor("_EmissionColor", {1, 1, 1, 1});
    EXPECT_EQ(inst->emission, glm::vec3(1));
}

TEST(MeshFilter, MeshGivesAPrivateCopyOnce) {
    Runtime rt;
    GameObject* go = GameObject::Create("a");
    auto shared = Primitives::Shared(PrimitiveType::Cube);
    auto* f = go->AddComponent<MeshFilter>(shared);
    MeshPtr own = f->mesh();
    EXPECT_NE(own, shared);
    EXPECT_NE(own->id(), shared->id());
    EXPECT_EQ(f->mesh(), own);
    own->EditVertices()[0].x = 5;
    EXPECT_NE(shared->vertices()[0].x, 5);
}
