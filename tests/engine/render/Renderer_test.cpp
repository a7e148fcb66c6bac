// Batching and draw-call counting of the null backend (the GL backend issues the same batches),
// and the camera's conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

#include <glm/gtc/epsilon.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/Renderer.h"
#include "engine/render/StaticBatcher.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/UIDrawList.h"

using namespace engine;

namespace {

struct SceneFixture : ::testing::Test {
    Runtime rt;
    Renderer* renderer = nullptr;
    Camera* cam = nullptr;
    void SetUp() override {
        Screen::SetSize(540, 960);
        FrameUIDrawList().Clear();
        renderer = rt.AddSystem<NullRenderer>();
        GameObject* c = GameObject::Create("Main Camera");
        c->tag = "MainCamera";
        c->transform()->SetPosition({0, 5, -20});
        cam = c->AddComponent<Camera>();
        GameObject* sun = GameObject::Create("Sun");
        sun->transform()->SetEulerAngles({50, -30, 0});
        sun->AddComponent<Light>();
    }
    void TearDown() override { FrameUIDrawList().Clear(); }
    const Renderer::Stats& Frame() {
        rt.Frame(1.f / 60.f);
        return renderer->stats();
    }
};

}  // namespace

TEST_F(SceneFixture, IdenticalMeshesShareOneDrawWhateverTheirMaterialInstance) {
    cam->transform()->SetPosition({0, 5, -45});  // far enough back to see the whole crowd
    auto body = std::make_shared<Material>("Body", glm::vec4(0.9f, 0.5f, 0.2f, 1));
    for (int i = 0; i < 300; ++i) {
        GameObject* p = CreatePrimitive(PrimitiveType::Capsule, "p", nullptr, body);
        p->transform()->SetPosition({(i % 20) - 10.f, 0, (i / 20) * 1.f});
        // Per-passenger colour through its own instance: still the same render state.
        if (i % 3 == 0) p->GetComponent<MeshRenderer>()->material()->color = {0.1f * (i % 10), 0.3f, 0.4f, 1};
    }
    for (int i = 0; i < 50; ++i) CreatePrimitive(PrimitiveType::Cube)->transform()->SetPosition({i * 0.5f - 12, 0, 3});
    auto glass = std::make_shared<Material>("Glass", glm::vec4(1, 1, 1, 0.4f));
    glass->transparent = true;
    CreatePrimitive(PrimitiveType::Sphere, "g1", nullptr, glass)->transform()->SetPosition({0, 1, 0});
    CreatePrimitive(PrimitiveType::Sphere, "g2", nullptr, glass)->transform()->SetPosition({0, 1, 1});

    const auto& s = Frame();
    EXPECT_EQ(s.renderers, 352);
    EXPECT_EQ(s.culled, 0);
    // Capsules, cubes, and the two transparent spheres merged as neighbours in depth order.
    EXPECT_EQ(s.meshDrawCalls, 3);
    EXPECT_EQ(s.drawCalls, 3);
    EXPECT_EQ(s.instances, 352);

    // Colours travel per instance: the batch carries each renderer's own colour.
    const CameraView& v = renderer->frame().views.at(0);
    ASSERT_EQ(v.opaque.size(), 2u);
    bool sawCustom = false;
    for (auto& inst : v.instances) sawCustom |= inst.color == glm::vec4(0.1f * 3, 0.3f, 0.4f, 1);
    EXPECT_TRUE(sawCustom);
}

TEST_F(SceneFixture, BatchesSplitByMeshStateAndMirroringAndSkipCulled) {
    auto lit = std::make_shared<Material>("Lit");
    auto unlit = std::make_shared<Material>("Unlit");
    unlit->unlit = true;
    CreatePrimitive(PrimitiveType::Cube, "a", nullptr, lit);
    CreatePrimitive(PrimitiveType::Cube, "b", nullptr, unlit);
    CreatePrimitive(PrimitiveType::Cube, "c", nullptr, lit)->transform()->SetLocalScale({-1, 1, 1});
    CreatePrimitive(PrimitiveType::Cylinder, "d", nullptr, lit);
    CreatePrimitive(PrimitiveType::Cube, "behind", nullptr, lit)->transform()->SetPosition({0, 5, -40});
    GameObject* hidden = CreatePrimitive(PrimitiveType::Cube, "hidden", nullptr, lit);
    hidden->SetActive(false);
    // A dynamic mesh of its own (a swelling body) is a batch of its own.
    GameObject* swell = CreatePrimitive(PrimitiveType::Cube, "swell", nullptr, lit);
    swell->GetComponent<MeshFilter>()->mesh()->MarkDynamic();

    const auto& s = Frame();
    EXPECT_EQ(s.culled, 1);
    EXPECT_EQ(s.renderers, 5);
    EXPECT_EQ(s.meshDrawCalls, 5);  // lit cube, unlit cube, mirrored cube, cylinder, own mesh

    // Sub-meshes draw once per material slot.
    auto two = std::make_shared<Mesh>(*Primitives::Cube());
    auto all = two->triangles();
    two->SetSubMeshCount(2);
    two->SetTriangles(std::vector<uint32_t>(all.begin(), all.begin() + 18), 0);
    two->SetTriangles(std::vector<uint32_t>(all.begin() + 18, all.end()), 1);
    GameObject* multi = GameObject::Create("multi");
    multi->AddComponent<MeshFilter>(two);
    auto* r = multi->AddComponent<MeshRenderer>(lit);
    r->sharedMaterials.push_back(unlit);
    EXPECT_EQ(Frame().meshDrawCalls, 7);
}

// Opaque draws come grouped by queue, render state, mesh, sub-mesh, mirroring and shadow casting,
// in that order of keys, and within a batch the instances keep the renderers' order: a scene
// whose renderers interleave every key.
TEST_F(SceneFixture, OpaqueBatchesComeInKeyOrderWithTheirInstancesInTheRenderersOrder) {
    auto lit = std::make_shared<Material>("Lit");
    auto unlit = std::make_shared<Material>("Unlit");
    unlit->unlit = true;
    auto late = std::make_shared<Material>("Late");
    late->renderQueue = lit->renderQueue + 50;
    const std::shared_ptr<Material> mats[] = {lit, unlit, late};
    const PrimitiveType shapes[] = {PrimitiveType::Cube, PrimitiveType::Cylinder, PrimitiveType::Sphere};
    constexpr int kCount = 90;
    for (int i = 0; i < kCount; ++i) {
        GameObject* go = CreatePrimitive(shapes[(i * 7 / 3) % 3], "r", nullptr, mats[(i * 5 + i / 4) % 3]);
        go->transform()->SetPosition({static_cast<float>(i % 10) - 4.5f, static_cast<float>(i / 10) * 0.7f, 0.f});
        go->transform()->SetLocalScale({i % 7 == 3 ? -0.3f : 0.3f, 0.3f, 0.3f});
        go->GetComponent<MeshRenderer>()->castShadows = i % 5 != 1;
    }
    Frame();
    const CameraView& v = renderer->frame().views.at(0);
    auto indexOf = [](const InstanceData& d) {  // from the place each renderer was put at
        const int col = static_cast<int>(std::lround(d.model[3].x + 4.5f));
        const int row = static_cast<int>(std::lround(d.model[3].y / 0.7f));
        return row * 10 + col;
    };
    auto key = [](const DrawBatch& b) {
        return std::make_tuple(b.material->renderQueue, b.stateKey, b.mesh->id(), b.subMesh, b.mirrored, b.castsShadows);
    };
    int seen = 0;
    for (size_t k = 0; k < v.opaque.size(); ++k) {
        const DrawBatch& b = v.opaque[k];
        if (k > 0) {
            EXPECT_LT(key(v.opaque[k - 1]), key(b)) << "batch " << k;
        }
        int previous = -1;
        for (uint32_t j = 0; j < b.instanceCount; ++j) {
            const int at = indexOf(v.instances[b.firstInstance + j]);
            EXPECT_GT(at, previous) << "batch " << k << ", instance " << j;
            previous = at;
            ++seen;
        }
    }
    EXPECT_EQ(seen, kCount);
    EXPECT_GE(v.opaque.size(), 12u);  // the keys did interleave
}

namespace {

// Three cubes side by side as three sub-meshes (no shared vertices), or with sub-mesh 1 reusing
// a vertex of sub-mesh 0.
MeshPtr ThreePartMesh(bool slots, bool shareVertex = false) {
    auto mesh = std::make_shared<Mesh>("Parts");
    std::vector<glm::vec3> v, n;
    std::vector<std::vector<uint32_t>> subs(3);
    MeshPtr cube = Primitives::Cube();
    for (int part = 0; part < 3; ++part) {
        const uint32_t base = static_cast<uint32_t>(v.size());
        for (const glm::vec3& p : cube->vertices()) v.push_back(p + glm::vec3(1.5f * static_cast<float>(part - 1), 0, 0));
        for (const glm::vec3& q : cube->normals()) n.push_back(q);
        for (uint32_t i : cube->triangles()) subs[part].push_back(base + i);
    }
    if (shareVertex) subs[1][0] = subs[0][0];
    mesh->SetVertices(std::move(v));
    mesh->SetNormals(std::move(n));
    mesh->SetSubMeshCount(3);
    for (int i = 0; i < 3; ++i) mesh->SetTriangles(std::move(subs[i]), i);
    mesh->SetSubMeshesAsColorSlots(slots);
    return mesh;
}

}  // namespace

TEST_F(SceneFixture, ColourSlotMeshesDrawAsOneWhenTheirMaterialsDifferOnlyInColour) {
    const glm::vec4 red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
    struct Case {
        const char* what;
        bool slots, shareVertex;
        void (*tweak)(Material& second);
        int draws;  // for two renderers of the mesh
    };
    const Case cases[] = {
        {"colour slots", true, false, nullptr, 1},
        {"plain sub-meshes", false, false, nullptr, 3},
        {"a vertex shared by two slots", true, true, nullptr, 3},
        {"another emission", true, false, [](Material& m) { m.emission = {0.5f, 0, 0}; }, 3},
        {"double-sided", true, false, [](Material& m) { m.doubleSided = true; }, 3},
        {"transparent", true, false, [](Material& m) { m.transparent = true; }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshPtr mesh = ThreePartMesh(c.slots, c.shareVertex);
        std::vector<GameObject*> made;
        for (int k = 0; k < 2; ++k) {
            GameObject* go = GameObject::Create("figure");
            go->transform()->SetPosition({k * 5.f - 2.5f, 0, 0});
            go->AddComponent<MeshFilter>(mesh);
            auto* r = go->AddComponent<MeshRenderer>(std::make_shared<Material>("Legs", red));
            r->sharedMaterials.push_back(std::make_shared<Material>("Body", green));
            r->sharedMaterials.push_back(std::make_shared<Material>("Head", blue));
            if (c.tweak) c.tweak(*r->sharedMaterials[1]);
            made.push_back(go);
        }
        // The second figure wears its own body colour (a per-passenger instance).
        const glm::vec4 own{0.2f, 0.4f, 0.6f, 1};
        made[1]->GetComponent<MeshRenderer>()->materials()[1]->color = own;

        const auto& s = Frame();
        EXPECT_EQ(s.meshDrawCalls, c.draws);
        EXPECT_EQ(s.renderers, 6);
        EXPECT_EQ(s.instances, 2 * c.draws);
        EXPECT_EQ(s.triangles, 2 * static_cast<int64_t>(mesh->triangleCount()));
        const CameraView& v = renderer->frame().views.at(0);
        if (c.draws == 1) {
            ASSERT_EQ(v.opaque.size(), 1u);
            EXPECT_EQ(v.opaque[0].subMesh, DrawBatch::kWholeMesh);
            ASSERT_EQ(v.instances.size(), 2u);
            for (int k = 0; k < 2; ++k) {
                const InstanceData& d = v.instances[k];
                const bool second = d.model[3].x > 0.f;
                EXPECT_EQ(d.color, red);
                EXPECT_EQ(d.color1, second ? own : green);
                EXPECT_EQ(d.color2, blue);
            }
        } else {
            // Drawn per sub-mesh, every slot of an instance carries that sub-mesh's colour.
            for (const auto* list : {&v.opaque, &v.transparent})
                for (const DrawBatch& b : *list) EXPECT_GE(b.subMesh, 0);
            for (const InstanceData& d : v.instances) {
                EXPECT_EQ(d.color1, d.color);
                EXPECT_EQ(d.color2, d.color);
            }
        }
        for (GameObject* go : made) Destroy(go);
        Frame();
    }
}

namespace {

// A static prop with a mesh of its own (each building, stop and tree is one).
GameObject* Prop(const char* name, const glm::vec3& at, const MaterialPtr& mat, glm::vec3 size = glm::vec3(1.f)) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    go->AddComponent<MeshFilter>(Primitives::Box(size));
    go->AddComponent<MeshRenderer>(mat)->staticBatching = true;
    return go;
}

// The merged scenery batch drawn with `state` in view 0 (null when none).
const DrawBatch* SceneryBatch(const Renderer& r, int nth = 0) {
    for (const DrawBatch& b : r.frame().views.at(0).opaque)
        if (b.mesh->name == "StaticBatch" && nth-- == 0) return &b;
    return nullptr;
}

bool HasColour(const Mesh& m, const glm::vec4& c) {
    for (const glm::vec4& v : m.colors())
        if (glm::all(glm::epsilonEqual(v, c, 1e-5f))) return true;
    return false;
}

}  // namespace

TEST_F(SceneFixture, StaticSceneryMergesPerCellAndRenderStateAndFollowsTheSceneGraph) {
    cam->transform()->SetPosition({60, 30, -220});  // sees both cells: x around 0 and 120
    auto red = std::make_shared<Material>("Red", glm::vec4(1, 0, 0, 1));
    auto blue = std::make_shared<Material>("Blue", glm::vec4(0, 0, 1, 1));
    auto glow = std::make_shared<Material>("Glow", glm::vec4(1, 1, 0, 1));
    glow->unlit = true;
    auto glass = std::make_shared<Material>("Glass", glm::vec4(1, 1, 1, 0.5f));
    glass->transparent = true;
    // Cell 0: five unique meshes in two materials of one state, one unlit; cell 2 (x = 120): two.
    std::vector<GameObject*> cell0;
    for (int i = 0; i < 5; ++i) cell0.push_back(Prop("house", {i * 4.f - 8.f, 0, 10}, i % 2 ? red : blue, {1, 1.f + i, 1}));
    GameObject* lamp = Prop("lamp", {0, 0, 14}, glow);
    Prop("far1", {118, 0, 10}, red);
    Prop("far2", {122, 0, 10}, blue, {2, 2, 2});
    // Not merged: a transparent prop (depth sorted) and an unflagged one.
    Prop("window", {2, 1, 8}, glass);
    CreatePrimitive(PrimitiveType::Sphere, "ball", nullptr, red)->transform()->SetPosition({-2, 1, 8});

    const auto& s = Frame();
    EXPECT_EQ(s.staticBatches, 3);  // cell 0 lit, cell 0 unlit, cell 2 lit
    EXPECT_EQ(s.meshDrawCalls, 3 + 2);
    EXPECT_EQ(s.renderers, 10);
    const DrawBatch* b = SceneryBatch(*renderer);
    ASSERT_NE(b, nullptr);
    // The material colour is in the merged vertices; the instance is white at the origin.
    const InstanceData& inst = renderer->frame().views[0].instances[b->firstInstance];
    EXPECT_EQ(inst.color, glm::vec4(1.f));
    EXPECT_EQ(inst.model, glm::mat4(1.f));

    // Cell 0's lit batch: five boxes.
    const int box = Primitives::Box()->vertexCount();
    auto cell0Lit = [&]() -> const Mesh* {
        for (int k = 0; const DrawBatch* d = SceneryBatch(*renderer, k); ++k)
            if (d->material->unlit == false && d->mesh->bounds().center.x < 60.f) return d->mesh.get();
        return nullptr;
    };
    ASSERT_NE(cell0Lit(), nullptr);
    EXPECT_EQ(cell0Lit()->vertexCount(), 5 * box);
    EXPECT_TRUE(HasColour(*cell0Lit(), {1, 0, 0, 1}));
    EXPECT_TRUE(HasColour(*cell0Lit(), {0, 0, 1, 1}));

    // Recoloured through its own material instance: the next frame shows it, still one draw.
    cell0[0]->GetComponent<MeshRenderer>()->material()->color = {0, 1, 0, 1};
    EXPECT_EQ(Frame().staticBatches, 3);
    EXPECT_TRUE(HasColour(*cell0Lit(), {0, 1, 0, 1}));
    // Hidden, then destroyed: gone from the merged mesh.
    cell0[1]->SetActive(false);
    Frame();
    EXPECT_EQ(cell0Lit()->vertexCount(), 4 * box);
    Destroy(cell0[2]);
    Frame();
    EXPECT_EQ(cell0Lit()->vertexCount(), 3 * box);
    cell0[1]->SetActive(true);
    Frame();
    EXPECT_EQ(cell0Lit()->vertexCount(), 4 * box);
    // The last unlit member hidden: its batch goes.
    lamp->SetActive(false);
    EXPECT_EQ(Frame().staticBatches, 2);
    lamp->SetActive(true);

    // Placed once after it was first drawn: merged again where it now stands.
    cell0[3]->transform()->SetPosition({-10, 0, 20});
    Frame();
    EXPECT_EQ(cell0Lit()->vertexCount(), 4 * box);
    EXPECT_GE(cell0Lit()->bounds().max().z, 20.4f);
    EXPECT_EQ(renderer->staticBatcher().evicted(), 0);
    // Moving on: it leaves batching and draws on its own, at its place.
    cell0[3]->transform()->SetPosition({-10, 0, 24});
    const auto& moved = Frame();
    EXPECT_EQ(renderer->staticBatcher().evicted(), 1);
    EXPECT_EQ(cell0Lit()->vertexCount(), 3 * box);
    EXPECT_EQ(moved.staticBatches, 3);
    EXPECT_EQ(moved.meshDrawCalls, 3 + 2 + 1);
    bool drawnAlone = false;
    for (const InstanceData& i : renderer->frame().views[0].instances) drawnAlone |= i.model[3] == glm::vec4(-10, 0, 24, 1);
    EXPECT_TRUE(drawnAlone);

    // Out of view: the whole cell is culled with its members counted.
    cam->transform()->SetPosition({120, 5, -20});
    cam->transform()->SetEulerAngles({0, 0, 0});
    const auto& far = Frame();
    EXPECT_GE(far.culled, 4);
}

TEST_F(SceneFixture, WhatTheRendererKeepsBetweenFramesFollowsTheScene) {
    // Each renderer's world box, the list of flagged scenery and each label's glyphs are kept
    // from frame to frame; every change below must show in the very next frame.
    auto grey = std::make_shared<Material>("Grey", glm::vec4(0.5f, 0.5f, 0.5f, 1));
    GameObject* cube = CreatePrimitive(PrimitiveType::Cube, "cube", nullptr, grey);
    cube->transform()->SetPosition({0, 2, 0});
    MeshPtr own = std::make_shared<Mesh>(*Primitives::Cube());
    cube->GetComponent<MeshFilter>()->SetMesh(own);
    struct Step {
        const char* what;
        std::function<void()> change;
        int culled;
    } steps[] = {
        {"in view", [] {}, 0},
        {"moved behind the camera", [&] { cube->transform()->SetPosition({0, 5, -60}); }, 1},
        {"back in view", [&] { cube->transform()->SetPosition({0, 2, 0}); }, 0},
        {"its parent moved away", [&] {
             GameObject* holder = GameObject::Create("holder");
             cube->transform()->SetParent(holder->transform(), false);
             holder->transform()->SetPosition({0, 5, -60});
         }, 1},
        {"its parent back", [&] { cube->transform()->parent()->SetPosition({0, 0, 0}); }, 0},
        // The box alone, no other change of the mesh: the cull follows the box.
        {"its mesh's box far off", [&] { own->SetBounds({{0, 0, -200}, {0.5f, 0.5f, 0.5f}}); }, 1},
        {"its mesh's box refitted", [&] { own->RecalculateBounds(); }, 0},
    };
    for (const Step& st : steps) {
        st.change();
        EXPECT_EQ(Frame().culled, st.culled) << st.what;
    }

    // Flagged after it was enabled, then unflagged: merged, then drawn on its own again.
    GameObject* house = GameObject::Create("house");
    house->transform()->SetPosition({4, 0, 10});
    house->AddComponent<MeshFilter>(Primitives::Box(glm::vec3(1.f)));
    auto* r = house->AddComponent<MeshRenderer>(grey);
    EXPECT_EQ(Frame().staticBatches, 0);
    r->staticBatching = true;
    EXPECT_EQ(Frame().staticBatches, 1);
    EXPECT_TRUE(renderer->staticBatcher().IsFullyBatched(r));
    r->staticBatching = false;
    const auto& alone = Frame();
    EXPECT_EQ(alone.staticBatches, 0);
    EXPECT_EQ(alone.renderers, 2);

    // A label's glyphs follow its text, alignment and font.
    GameObject* label = GameObject::Create("label");
    label->transform()->SetPosition({0, 3, 0});
    auto* t = label->AddComponent<TextMesh>();
    t->outlineColor.a = 0.f;  // one quad a glyph
    auto vertices = [&] {
        Frame();
        const CameraView& v = renderer->frame().views.at(0);
        return v.text.empty() ? std::vector<TextVertex>{} : v.text[0].vertices;
    };
    auto xs = [](const std::vector<TextVertex>& vs) {
        std::vector<float> out;
        for (const TextVertex& v : vs) out.push_back(v.position.x);
        return out;
    };
    auto uvs = [](const std::vector<TextVertex>& vs) {
        std::vector<glm::vec2> out;
        for (const TextVertex& v : vs) out.push_back(v.uv);
        return out;
    };
    t->text = "Ana";
    const auto ana = vertices();
    EXPECT_EQ(ana.size(), 3u * 6u);
    t->text = "Anna";
    EXPECT_EQ(vertices().size(), 4u * 6u);
    t->text = "Ana";
    EXPECT_EQ(xs(vertices()), xs(ana));
    t->alignment = TextAlignment::Left;
    const auto left = vertices();
    ASSERT_EQ(left.size(), ana.size());
    EXPECT_GT(left[0].position.x, ana[0].position.x);  // starts at the anchor instead of left of it
    t->font = Font::Load(Font::kPlainPath);
    ASSERT_NE(t->font, nullptr);
    EXPECT_NE(uvs(vertices()), uvs(left));
}

TEST_F(SceneFixture, MergedMirroredSceneryKeepsItsFrontFaces) {
    auto lit = std::make_shared<Material>("Lit");
    GameObject* a = Prop("a", {0, 0, 0}, lit);
    a->transform()->SetLocalScale({-1, 1, 1});
    Frame();
    const DrawBatch* b = SceneryBatch(*renderer);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->mirrored);
    // Every merged triangle's face normal agrees with its vertices' normals (outward).
    const Mesh& m = *b->mesh;
    const auto& t = m.GetTriangles(0);
    ASSERT_EQ(t.size(), 36u);
    for (size_t i = 0; i < t.size(); i += 3) {
        const glm::vec3 &p0 = m.vertices()[t[i]], &p1 = m.vertices()[t[i + 1]], &p2 = m.vertices()[t[i + 2]];
        EXPECT_GT(glm::dot(glm::cross(p1 - p0, p2 - p0), m.normals()[t[i]]), 0.f) << "triangle " << i / 3;
    }
}

namespace {

// Each triangle corner of `m` in order: world position and colour.
struct Corner {
    glm::vec3 p;
    glm::vec4 c;
};
std::vector<Corner> Corners(const Mesh& m) {
    std::vector<Corner> out;
    for (uint32_t i : m.GetTriangles(0)) out.push_back({m.vertices()[i], m.colors()[i]});
    return out;
}

}  // namespace

TEST_F(SceneFixture, MergedSceneryIsEachMembersUsedVerticesAndFollowsARewrittenMesh) {
    // Two sub-meshes over one vertex list, a vertex neither uses, colours per vertex; shared by
    // three props (turned and scaled, mirrored, plain), as a template's copies share theirs.
    auto mesh = std::make_shared<Mesh>("Shared");
    mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {9, 9, 9}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
    mesh->SetColors({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}});
    mesh->SetSubMeshCount(2);
    mesh->SetTriangles({2, 0, 1}, 0);
    mesh->SetTriangles({4, 6, 5, 6, 4, 5}, 1);
    mesh->RecalculateNormals();
    auto grey = std::make_shared<Material>("Grey", glm::vec4(0.5f, 0.5f, 0.5f, 1));
    auto white = std::make_shared<Material>("White");
    std::vector<MeshRenderer*> props;
    for (int i = 0; i < 3; ++i) {
        GameObject* go = GameObject::Create("prop");
        go->transform()->SetPosition({i * 3.f, 0, 10});
        if (i == 0) {
            go->transform()->SetEulerAngles({0, 30, 10});
            go->transform()->SetLocalScale({2, 1, 0.5f});
        }
        if (i == 1) go->transform()->SetLocalScale({-1, 1, 1});
        go->AddComponent<MeshFilter>(mesh);
        auto* r = go->AddComponent<MeshRenderer>(grey);
        r->sharedMaterials = {grey, white};
        r->staticBatching = true;
        props.push_back(r);
    }
    // What the merge must hold: every member's triangles in order, through its world matrix
    // (a mirrored one turned round), coloured by vertex x material.
    auto expected = [&] {
        std::vector<Corner> out;
        for (MeshRenderer* r : props)
            for (int s = 0; s < 2; ++s) {
                const glm::mat4& w = r->transform()->localToWorldMatrix();
                const bool mirrored = glm::determinant(glm::mat3(w)) < 0.f;
                const auto& t = mesh->GetTriangles(s);
                for (size_t i = 0; i < t.size(); i += 3)
                    for (size_t k : {size_t{0}, mirrored ? size_t{2} : size_t{1}, mirrored ? size_t{1} : size_t{2}})
                        out.push_back({glm::vec3(w * glm::vec4(mesh->vertices()[t[i + k]], 1.f)),
                                       mesh->colors()[t[i + k]] * r->MaterialForSubMesh(s)->color});
            }
        return out;
    };
    auto check = [&](const char* when, int verticesEach) {
        Frame();
        const DrawBatch* b = SceneryBatch(*renderer);
        ASSERT_NE(b, nullptr) << when;
        EXPECT_EQ(SceneryBatch(*renderer, 1), nullptr) << when;
        // Only the vertices each member's sub-meshes use.
        EXPECT_EQ(b->mesh->vertexCount(), 3 * verticesEach) << when;
        const std::vector<Corner> got = Corners(*b->mesh), want = expected();
        ASSERT_EQ(got.size(), want.size()) << when;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_LT(glm::distance(got[i].p, want[i].p), 1e-5f) << when << ", corner " << i;
            EXPECT_EQ(got[i].c, want[i].c) << when << ", corner " << i;
        }
    };
    check("first merge", 6);  // vertex 3 is in no triangle
    // The shared mesh rewritten (every copy changes with it), then a sub-mesh given other
    // vertices: the merge follows each time.
    std::vector<glm::vec3> moved = mesh->vertices();
    for (glm::vec3& v : moved) v += glm::vec3(0, 2, 0);
    mesh->SetVertices(moved);
    check("vertices rewritten", 6);
    mesh->SetTriangles({3, 0, 1, 2, 0, 1}, 0);
    check("triangles rewritten", 7);
}

namespace {

// Rocks of one material standing in ground cell `cell` (60 units apart in x), `n` of them.
std::vector<MeshRenderer*> Rocks(int cell, int n, const MeshPtr& mesh, const std::shared_ptr<Material>& mat) {
    std::vector<MeshRenderer*> out;
    for (int i = 0; i < n; ++i) {
        GameObject* go = GameObject::Create("rock");
        go->transform()->SetPosition({cell * 60.f + (i % 8) * 2.5f - 9.f, (i / 8) * 2.5f, 10});
        go->AddComponent<MeshFilter>(mesh);
        auto* r = go->AddComponent<MeshRenderer>(mat);
        r->staticBatching = true;
        out.push_back(r);
    }
    return out;
}

// The merged scenery's vertex counts, smallest first.
std::vector<int> BatchSizes(const Renderer& renderer);

}  // namespace

TEST_F(SceneFixture, SceneryOutOfViewWaitsForTheFramesAfterWhatIsSeenAndEndsAsAnAllAtOnceMerge) {
    // The camera sees the cell at x = 0 only; three more cells of three rocks each stand far
    // down the route.
    auto stone = std::make_shared<Material>("Stone", glm::vec4(0.6f, 0.6f, 0.6f, 1));
    const MeshPtr dense = Primitives::Sphere(1.f, 16, 8);
    const size_t rock = static_cast<size_t>(dense->vertexCount());
    // What is seen fills the frame's budget, and one more cell would pass it.
    const int inViewRocks = static_cast<int>(RenderSettings::staticBatchBudget / rock);
    ASSERT_GT(inViewRocks, 8);
    const std::vector<MeshRenderer*> seen = Rocks(0, inViewRocks, dense, stone);
    for (int cell : {1, 2, 3}) Rocks(cell, 3, dense, stone);
    ASSERT_GT(static_cast<size_t>(inViewRocks + 3) * rock, RenderSettings::staticBatchBudget);
    ASSERT_LE(9 * rock, RenderSettings::staticBatchBudget);  // the three fit in one frame
    const StaticBatcher& batcher = renderer->staticBatcher();

    const Renderer::Stats& first = Frame();
    // The cell in view is merged at once and drawn as one; the others wait.
    EXPECT_EQ(batcher.merges(), 1);
    EXPECT_EQ(first.staticBatches, 1);
    EXPECT_EQ(first.meshDrawCalls, 1);
    for (MeshRenderer* r : seen) EXPECT_TRUE(batcher.IsFullyBatched(r));
    int frames = 1;
    while (batcher.merges() < 4 && frames < 10) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(batcher.merges(), 4);  // each cell merged once
    EXPECT_EQ(frames, 2);
    // The end is what an all-at-once merge gives: one batch per cell holding all its rocks.
    cam->transform()->SetPosition({90, 40, -400});  // now sees the whole route
    const Renderer::Stats& all = Frame();
    EXPECT_EQ(batcher.merges(), 4);
    EXPECT_EQ(all.staticBatches, 4);
    const int r = dense->vertexCount();
    EXPECT_EQ(BatchSizes(*renderer), (std::vector<int>{3 * r, 3 * r, 3 * r, inViewRocks * r}));
}

namespace {
std::vector<int> BatchSizes(const Renderer& renderer) {
    std::vector<int> counts;
    for (int k = 0; const DrawBatch* b = SceneryBatch(renderer, k); ++k) counts.push_back(b->mesh->vertexCount());
    std::sort(counts.begin(), counts.end());
    return counts;
}
}  // namespace

TEST_F(SceneFixture, SceneryInViewIsMergedWithinTheFramesBudgetAndDrawnMemberByMemberUntilThen) {
    // Four cells in view, two to a frame's budget: the third is begun in the first frame and
    // finished in the second. Culling off, so a frame draws every rock whichever way, and the
    // triangles drawn say nothing is missing or drawn twice.
    renderer->frustumCulling = false;
    cam->transform()->SetPosition({90, 40, -400});
    auto stone = std::make_shared<Material>("Stone", glm::vec4(0.6f, 0.6f, 0.6f, 1));
    const MeshPtr dense = Primitives::Sphere(1.f, 16, 8);
    const size_t rock = static_cast<size_t>(dense->vertexCount());
    const int perCell = static_cast<int>(RenderSettings::staticBatchBudget / (2 * rock));
    ASSERT_GT(3 * static_cast<size_t>(perCell) * rock, RenderSettings::staticBatchBudget);
    const std::vector<MeshRenderer*> first = Rocks(0, perCell, dense, stone);
    for (int cell : {1, 2, 3}) Rocks(cell, perCell, dense, stone);
    const int64_t all = int64_t{4} * perCell * static_cast<int64_t>(dense->GetTriangles(0).size() / 3);
    const StaticBatcher& batcher = renderer->staticBatcher();
    std::vector<int> merges, batches, draws;
    for (int frame = 0; frame < 3; ++frame) {
        const Renderer::Stats& s = Frame();
        EXPECT_EQ(s.triangles, all) << "frame " << frame;
        merges.push_back(batcher.merges());
        batches.push_back(s.staticBatches);
        draws.push_back(s.meshDrawCalls);
    }
    EXPECT_EQ(merges, (std::vector<int>{2, 4, 4}));
    EXPECT_EQ(batches, (std::vector<int>{2, 4, 4}));
    // The rocks of the cells still waiting share one instanced draw; then the cells take over.
    EXPECT_EQ(draws, (std::vector<int>{3, 4, 4}));
    const int r = dense->vertexCount();
    EXPECT_EQ(BatchSizes(*renderer), (std::vector<int>(4, perCell * r)));

    // A cell whose member moves while it is half copied starts again from the new pose: a rock
    // added to cell 0 sends it back to be merged, four members a frame; its first rock, copied
    // already, then moves up.
    RenderSettings::staticBatchBudget = 4 * rock;
    GameObject* go = GameObject::Create("added rock");
    go->transform()->SetPosition({-9, 20, 10});
    go->AddComponent<MeshFilter>(dense);
    go->AddComponent<MeshRenderer>(stone)->staticBatching = true;
    Frame();
    EXPECT_EQ(batcher.merges(), 4) << "cell 0 half copied";
    first[0]->transform()->SetPosition({-9, 30, 10});
    for (int i = 0; i < 100 && batcher.merges() == 4; ++i) Frame();
    RenderSettings::staticBatchBudget = 8000;
    EXPECT_EQ(batcher.merges(), 5);
    const Mesh* cell0 = nullptr;
    for (int k = 0; const DrawBatch* b = SceneryBatch(*renderer, k); ++k)
        if (b->mesh->vertexCount() == (perCell + 1) * r) cell0 = b->mesh.get();
    ASSERT_NE(cell0, nullptr);
    float top = -1e9f;
    for (const glm::vec3& v : cell0->vertices()) top = std::max(top, v.y);
    EXPECT_FLOAT_EQ(top, 31.f);  // the moved rock where it now stands    EXPECT_FLOAT_EQ(top, 23.f);  // the moved rock's top where it now stands
}

TEST_F(SceneFixture, ParticlesTextAndUICountTheirDraws) {
    GameObject* fx = GameObject::Create("fx");
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->ApplyPreset(ParticlePreset::Confetti);
    ps->Play();
    GameObject* label = GameObject::Create("label");
    label->transform()->SetPosition({0, 2, 0});
    auto* t = label->AddComponent<TextMesh>();
    t->text = "Ana\nBo";
    GameObject* label2 = GameObject::Create("label2");
    label2->AddComponent<TextMesh>()->text = "Cy";

    UITexture atlas, sprite;
    atlas.width = atlas.height = 2;
    atlas.channels = 1;
    atlas.pixels.assign(4, 255);
    sprite = atlas;
    auto& ui = FrameUIDrawList();
    UIQuad glyph{{0, 0}, {10, 10}}, star{{0, 0}, {20, 20}};
    glyph.texture = &atlas;
    star.texture = &sprite;
    // panel, label glyph, button (solid: joins the open run), glyph, a sprite (new run), glyph.
    ui.quads = {UIQuad{{0, 0}, {100, 100}}, glyph, UIQuad{{10, 10}, {50, 50}}, glyph, star, glyph};

    const auto& s = Frame();
    EXPECT_EQ(s.particles, 60);
    EXPECT_EQ(s.textLabels, 2);
    EXPECT_EQ(s.uiQuads, 6);
    EXPECT_EQ(s.uiDrawCalls, 3);
    // One particle batch, one text batch (both labels share the font), three UI runs.
    EXPECT_EQ(s.drawCalls, 1 + 1 + 3);
    const CameraView& v = renderer->frame().views.at(0);
    ASSERT_EQ(v.text.size(), 1u);
    // "Ana", "Bo", "Cy": 7 glyphs, each quad drawn 4 times as outline and once filled.
    EXPECT_EQ(v.text[0].vertices.size(), 7u * 5u * 6u);
}

TEST_F(SceneFixture, CameraProjectionRoundTrips) {
    cam->transform()->SetEulerAngles({20, 30, 0});
    struct Case {
        glm::vec3 world;
    };
    for (Case c : {Case{{0, 0, 0}}, Case{{3, -2, 5}}, Case{{-8, 10, 40}}}) {
        glm::vec3 screen = cam->WorldToScreenPoint(c.world);
        glm::vec3 back = cam->ScreenToWorldPoint(screen);
        EXPECT_NEAR(glm::distance(back, c.world), 0.f, 1e-3f);
        Ray ray = cam->ScreenPointToRay(glm::vec2(screen));
        glm::vec3 onRay = ray.GetPoint(glm::distance(ray.origin, c.world));
        EXPECT_NEAR(glm::distance(onRay, c.world), 0.f, 1e-3f);
    }
    // A point straight ahead lands in the middle of the screen at its distance.
    glm::vec3 ahead = cam->transform()->position() + cam->transform()->forward() * 12.f;
    glm::vec3 s = cam->WorldToScreenPoint(ahead);
    EXPECT_NEAR(s.x, 270.f, 1e-2f);
    EXPECT_NEAR(s.y, 480.f, 1e-2f);
    EXPECT_NEAR(s.z, 12.f, 1e-4f);
    // Up on screen is up in the world for an unrolled camera; right is right.
    glm::vec3 up = cam->WorldToScreenPoint(ahead + glm::vec3(0, 1, 0));
    glm::vec3 right = cam->WorldToScreenPoint(ahead + cam->transform()->right());
    EXPECT_GT(up.y, s.y);
    EXPECT_GT(right.x, s.x);

    cam->orthographic = true;
    glm::vec3 o = cam->WorldToScreenPoint({1, 2, 3});
    EXPECT_NEAR(glm::distance(cam->ScreenToWorldPoint(o), glm::vec3(1, 2, 3)), 0.f, 1e-3f);
    EXPECT_EQ(Camera::main(), cam);
}

TEST_F(SceneFixture, TheRenderersListKeepsEnablingOrderThroughDisablesAndDestroys) {
    // Renderers disabled, re-enabled, deactivated with their object and destroyed, in bursts
    // (a scene unload) and one at a time between reads (play): the live list is always the
    // enabled ones in the order they were last enabled.
    const size_t before = detail::Registry<MeshRenderer>::List().size();
    std::vector<MeshRenderer*> rs;
    for (int i = 0; i < 12; ++i)
        rs.push_back(CreatePrimitive(PrimitiveType::Cube, "c" + std::to_string(i))->GetComponent<MeshRenderer>());
    std::vector<MeshRenderer*> expected = rs;
    auto check = [&](const char* what) {
        const auto& list = detail::Registry<MeshRenderer>::List();
        ASSERT_EQ(list.size(), before + expected.size()) << what;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), list.end() - static_cast<long>(expected.size()))) << what;
    };
    auto drop = [&](MeshRenderer* r) { expected.erase(std::find(expected.begin(), expected.end(), r)); };
    rs[3]->SetEnabled(false);
    drop(rs[3]);
    check("one disabled");
    for (int i : {0, 5, 6, 11}) {
        rs[i]->SetEnabled(false);
        drop(rs[i]);
    }
    rs[3]->SetEnabled(true);  // back, now the newest
    expected.push_back(rs[3]);
    check("a burst, one back");
    rs[7]->gameObject()->SetActive(false);
    drop(rs[7]);
    Destroy(rs[8]->gameObject());
    Frame();
    drop(rs[8]);
    check("deactivated and destroyed");
    rs[0]->SetEnabled(true);
    rs[7]->gameObject()->SetActive(true);
    expected.push_back(rs[0]);
    expected.push_back(rs[7]);
    check("two back");
}
