// Batching and draw-call counting of the null backend (the GL backend issues the same batches),
// and the camera's conversions.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "engine/render/Renderer.h"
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
