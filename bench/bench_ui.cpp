// UI costs: a frame of a 40-widget canvas (layout, tint, text and quads) and the hit test.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Sprites.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIDrawList.h"
#include "engine/ui/UISystem.h"

using namespace engine;

namespace {
// 20 images (rounded, sprites, a radial timer), 10 wrapped labels, 10 buttons with labels and
// shadows: roughly a win screen over the HUD.
void BuildCanvas() {
    Screen::SetSize(540, 960);
    Canvas* c = CreateCanvas("Canvas");
    auto add = [&](Transform* parent, glm::vec2 pos, glm::vec2 size) {
        // A null parent means the canvas itself.
        GameObject* go = CreateUIObject("w", parent ? parent : c->transform());
        GetRect(go)->SetPlacement({0.5f, 0.5f}, pos, size);
        return go;
    };
    for (int i = 0; i < 20; ++i) {
        // The column comes from i % 5 and the row from i / 5 in integer arithmetic: image 13 lands
        // at x = 3 * 200 - 400 = 200 and y = 2 * 200 + 200 = 600.
        auto* img = add(nullptr, {(i % 5) * 200.f - 400.f, (i / 5) * 200.f + 200.f}, {180, 180})->AddComponent<Image>();
        if (i % 3 == 0) img->sprite = UISprites::Get("Star");
        img->cornerRadius = i % 3 == 1 ? 30.f : 0.f;
        if (i == 7) {
            img->type = ImageType::Filled;
            img->fillMethod = FillMethod::Radial360;
            img->fillAmount = 0.63f;
        }
    }
    for (int i = 0; i < 10; ++i) {
        // The labels stack downwards from y = -200 to -740, each 60 high, so neighbours touch
        // without a gap.
        auto* t = add(nullptr, {0, -200.f - i * 60.f}, {900, 60})->AddComponent<Text>();
        t->text = "Label number " + std::to_string(i) + " wraps when it grows too long for its line";
        t->fontSize = 28;
    }
    for (int i = 0; i < 10; ++i) {
        // Two columns at x = -250 and 250: button 3 goes right, at y = -800 + 40 = -760.
        GameObject* b = add(nullptr, {(i % 2) * 500.f - 250.f, -800.f + (i / 2) * 40.f}, {400, 120});
        b->AddComponent<Image>()->cornerRadius = 40;
        b->AddComponent<Shadow>();
        b->AddComponent<Button>();
        GameObject* l = CreateUIObject("label", b->transform());
        GetRect(l)->SetStretch();
        auto* t = l->AddComponent<Text>();
        t->text = "CLAIM x3";
        t->alignment = TextAnchor::MiddleCenter;
    }
}
}  // namespace

static void BM_UIFrame(benchmark::State& state) {
    Runtime rt;
    BuildCanvas();
    // An untimed first frame, so the loop measures repeated frames of a canvas that already
    // exists.
    rt.Frame(1.f / 60.f);
    for (auto _ : state) {
        rt.Frame(1.f / 60.f);
        // Keeps the quad data observable, so the compiler cannot treat the result as unused.
        benchmark::DoNotOptimize(FrameUIDrawList().quads.data());
    }
    // The size of the list as the last frame left it, not a total over the iterations.
    state.counters["quads"] = static_cast<double>(FrameUIDrawList().quads.size());
}
BENCHMARK(BM_UIFrame);

static void BM_UIRaycast(benchmark::State& state) {
    Runtime rt;
    BuildCanvas();
    // The hit test is asked about widgets that have been through one frame; without it the query
    // would run on a canvas no frame has processed.
    rt.Frame(1.f / 60.f);
    // No frame runs inside the loop, so every query meets the same canvas at the same point,
    // halfway across the 540 wide screen.
    for (auto _ : state) benchmark::DoNotOptimize(EventSystem::IsPointerOverUIObject({270, 100}));
}
BENCHMARK(BM_UIRaycast);

BENCHMARK_MAIN();
