// Rendering costs: the per-frame gather-and-batch work of the null backend for a stop full of
// passengers, and a real GL frame (offscreen, Mesa llvmpipe when no GPU) of instanced boxes,
// capsules and a canvas of widgets. Draw calls are reported as counters.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Sprites.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIDrawList.h"

using namespace engine;

namespace {

// Walks in a small circle so every frame has moved transforms, as a pouring crowd does.
struct Walker : Component {
    RS_COMPONENT(Walker)
public:
    // Angle in radians, advanced by a fixed 0.05 per update whatever the frame time, so a full
    // circle takes about 126 frames and each iteration does the same work.
    float phase = 0;
    // Centre of the circle, not the starting point: the object stays 0.3 units away from it.
    glm::vec3 home{0.f};
    void Update() override {
        phase += 0.05f;
        // Each step moves the object about 0.015 units (radius 0.3 times 0.05), small but never
        // zero, so its transform changes every frame.
        transform()->SetPosition(home + glm::vec3(std::cos(phase), 0, std::sin(phase)) * 0.3f);
    }
};

void AddCameraAndSun() {
    GameObject* c = GameObject::Create("Main Camera");
    c->tag = "MainCamera";
    c->transform()->SetPosition({0, 18, -30});
    // Pitched down 30 degrees from a height of 18, the view centre meets the ground about 31 units
    // ahead, near z = 1, at the front of the crowd.
    c->transform()->SetEulerAngles({30, 0, 0});
    c->AddComponent<Camera>();
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles({50, -30, 0});
    sun->AddComponent<Light>();
}

// 300 passengers (capsule body with its own material instance, sphere head) and 50 props.
void BuildStop() {
    AddCameraAndSun();
    auto skin = std::make_shared<Material>("Passenger", glm::vec4(0.9f, 0.6f, 0.4f, 1));
    auto head = std::make_shared<Material>("Head", glm::vec4(1.f, 0.85f, 0.7f, 1));
    for (int i = 0; i < 300; ++i) {
        GameObject* p = CreatePrimitive(PrimitiveType::Capsule, "Passenger", nullptr, skin);
        p->transform()->SetLocalScale({0.45f, 0.45f, 0.45f});
        // material() gives this body its own instance, so the colour can differ per passenger
        // without touching the shared skin: red runs from 0.2 to about 0.8. The heads keep sharing
        // one material.
        p->GetComponent<MeshRenderer>()->material()->color = {0.2f + 0.002f * i, 0.5f, 0.7f, 1};
        // The head is a child of the body, so it follows the walk and inherits the 0.45 scale: its
        // local height of 1.3 becomes about 0.585 above the body's centre.
        GameObject* h = CreatePrimitive(PrimitiveType::Sphere, "Head", p->transform(), head);
        h->transform()->SetLocalPosition({0, 1.3f, 0});
        auto* w = p->AddComponent<Walker>();
        // Integer division makes rows of 20: passenger 45 gets x = 5 - 10 = -5 and z = 2. The 300
        // passengers fill 15 rows, z from 0 to 14.
        w->home = {(i % 20) - 10.f, 0.5f, (i / 20) * 1.f};
        // A different starting angle for each passenger keeps the crowd from moving in step.
        w->phase = static_cast<float>(i);
    }
    auto prop = std::make_shared<Material>("Prop", glm::vec4(0.5f, 0.5f, 0.55f, 1));
    for (int i = 0; i < 50; ++i) {
        // Even indices are cylinders and odd ones cubes, 25 of each, all sharing one material.
        // They line up from x = -20 to 19.2, behind the last row of passengers.
        GameObject* g = CreatePrimitive(i % 2 ? PrimitiveType::Cube : PrimitiveType::Cylinder, "Prop", nullptr, prop);
        g->transform()->SetPosition({i * 0.8f - 20.f, 0.5f, 18.f});
    }
}

// The UI benchmark's canvas: 20 images (rounded, sprites, a radial timer), 10 wrapped labels, 10
// buttons with labels and shadows, roughly a win screen over the HUD.
void BuildCanvas() {
    Canvas* c = CreateCanvas("Canvas");
    // Creates a placed but empty widget under the canvas and returns it, so that the caller can
    // add the graphic it needs.
    auto add = [&](glm::vec2 pos, glm::vec2 size) {
        GameObject* go = CreateUIObject("w", c->transform());
        GetRect(go)->SetPlacement({0.5f, 0.5f}, pos, size);
        return go;
    };
    for (int i = 0; i < 20; ++i) {
        // Five columns 200 apart, four rows: image 7 lands at x = 2 * 200 - 400 = 0 and y = 200 +
        // 200 = 400. The size of 180 leaves gaps of 20.
        auto* img = add({(i % 5) * 200.f - 400.f, (i / 5) * 200.f + 200.f}, {180, 180})->AddComponent<Image>();
        // The index modulo 3 picks the look: 0 takes the star sprite, 1 takes rounded corners, 2
        // stays a plain rectangle.
        if (i % 3 == 0) img->sprite = UISprites::Get("Star");
        img->cornerRadius = i % 3 == 1 ? 30.f : 0.f;
        // 7 % 3 is 1, so the radial image also has rounded corners and no star sprite.
        if (i == 7) {
            img->type = ImageType::Filled;
            img->fillMethod = FillMethod::Radial360;
            img->fillAmount = 0.63f;
        }
    }
    for (int i = 0; i < 10; ++i) {
        auto* t = add({0, -200.f - i * 60.f}, {900, 60})->AddComponent<Text>();
        t->text = "Label number " + std::to_string(i) + " wraps when it grows too long for its line";
        t->fontSize = 28;
    }
    for (int i = 0; i < 10; ++i) {
        GameObject* b = add({(i % 2) * 500.f - 250.f, -800.f + (i / 2) * 40.f}, {400, 120});
        b->AddComponent<Image>()->cornerRadius = 40;
        b->AddComponent<Shadow>();
        b->AddComponent<Button>();
        GameObject* l = CreateUIObject("label", b->transform());
        // The label stretches with its button, so it needs no size of its own.
        GetRect(l)->SetStretch();
        auto* t = l->AddComponent<Text>();
        t->text = "CLAIM x3";
        t->alignment = TextAnchor::MiddleCenter;
    }
}

}  // namespace

// Times whole frames: the walkers' updates together with the renderer's gathering. The library may
// call this function several times with different iteration counts, so the scene is rebuilt for
// each run.
static void BM_NullFrame_StopWith300Passengers(benchmark::State& state) {
    Runtime rt;
    Screen::SetSize(540, 960);
    auto* r = rt.AddSystem<NullRenderer>();
    BuildStop();
    // One frame before the loop keeps first-frame work out of the measurement.
    rt.Frame(1.f / 60.f);
    for (auto _ : state) rt.Frame(1.f / 60.f);
    // Read after the loop, so filling the counters costs no measured time.
    state.counters["drawCalls"] = r->stats().drawCalls;
    state.counters["instances"] = r->stats().instances;
    state.counters["renderers"] = r->stats().renderers;
}
BENCHMARK(BM_NullFrame_StopWith300Passengers)->Unit(benchmark::kMicrosecond);

// Only the gather and batching step (no component updates), same scene.
static void BM_BuildFrame_StopWith300Passengers(benchmark::State& state) {
    Runtime rt;
    Screen::SetSize(540, 960);
    auto* r = rt.AddSystem<NullRenderer>();
    BuildStop();
    // The full frame lets the components run once and place the passengers; after that they stand
    // still, because the loop no longer calls Frame.
    rt.Frame(1.f / 60.f);
    // Called directly on the renderer with the same size as the screen set above.
    for (auto _ : state) r->BuildFrame(540, 960);
    state.counters["drawCalls"] = r->stats().drawCalls;
}
BENCHMARK(BM_BuildFrame_StopWith300Passengers)->Unit(benchmark::kMicrosecond);

// 500 instanced boxes, 300 capsules and a canvas of 40 widgets, drawn offscreen with GL.
static void BM_GLFrame_500Boxes300Capsules40Widgets(benchmark::State& state) {
    Runtime rt;
    // Created after the runtime and held in a local, so it is destroyed before the runtime when
    // the function ends.
    auto platform = Platform::Create({.headless = true, .width = 540, .height = 960, .offscreenScreenshots = true});
    // The cast gives null when the current renderer is not the GL one, which the check below
    // treats like a missing platform.
    auto* gl = dynamic_cast<GLRenderer*>(Renderer::Current());
    if (!platform || !gl) {
        // Marks the run as skipped with an error; the return must follow, since the call does not
        // leave the function by itself.
        state.SkipWithError("no offscreen GL context");
        return;
    }
    AddCameraAndSun();
    auto boxMat = std::make_shared<Material>("Box", glm::vec4(0.8f, 0.3f, 0.2f, 1));
    auto capMat = std::make_shared<Material>("Capsule", glm::vec4(0.2f, 0.6f, 0.9f, 1));
    // A grid of 25 by 20 boxes sharing one material: box 30 gets x = 5 - 12 = -7 and z = 1.2.
    for (int i = 0; i < 500; ++i)
        CreatePrimitive(PrimitiveType::Cube, "Box", nullptr, boxMat)
            ->transform()
            ->SetPosition({(i % 25) - 12.f, 0.5f, (i / 25) * 1.2f});
    for (int i = 0; i < 300; ++i) {
        GameObject* c = CreatePrimitive(PrimitiveType::Capsule, "Capsule", nullptr, capMat);
        c->transform()->SetPosition({(i % 20) - 10.f, 2.5f, (i / 20) * 1.5f});
        // A material instance per capsule, with blue falling from 0.9 to about 0.6, in contrast to
        // the boxes' single shared material.
        c->GetComponent<MeshRenderer>()->material()->color = {0.2f, 0.6f, 0.9f - 0.001f * i, 1};
    }
    BuildCanvas();
    rt.Frame(1.f / 60.f);
    // Drawing once here as well keeps the first draw's setup out of the timed loop.
    gl->DrawOffscreen(540, 960);
    for (auto _ : state) {
        // The frame comes first and the draw second, so each iteration measures both the update
        // and the rendering of its result.
        rt.Frame(1.f / 60.f);
        gl->DrawOffscreen(540, 960);
    }
    state.counters["uiQuads"] = gl->stats().uiQuads;
    state.counters["drawCalls"] = gl->stats().drawCalls;
    state.counters["meshDrawCalls"] = gl->stats().meshDrawCalls;
    state.counters["uiDrawCalls"] = gl->stats().uiDrawCalls;
    state.counters["instances"] = gl->stats().instances;
    // The draw list is reached through a free function, not through this runtime, so it is emptied
    // before the function ends, once the counters have been read.
    FrameUIDrawList().Clear();
}
BENCHMARK(BM_GLFrame_500Boxes300Capsules40Widgets)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
