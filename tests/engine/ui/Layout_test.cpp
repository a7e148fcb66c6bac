// Canvas scaling, rect transform layout, layout groups and the draw list's order.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "UITestUtil.h"
#include "engine/core/Transform.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UIDrawList.h"

using namespace engine;
using uitest::ExpectRect;

namespace {
class LayoutTest : public uitest::UITest {};
}  // namespace

TEST(CanvasScale, ScaleWithScreenSize) {
    struct Case {
        glm::vec2 screen;
        float match, expected;
    } cases[] = {
        {{1080, 1920}, 0.5f, 1.f},   {{540, 960}, 0.f, 0.5f},     {{540, 960}, 1.f, 0.5f},
        {{1080, 2400}, 0.f, 1.f},    {{1080, 2400}, 1.f, 1.25f},  {{1080, 2400}, 0.5f, 1.11803f},
        {{2160, 1920}, 0.5f, 1.41421f},
    };
    for (const auto& c : cases) EXPECT_NEAR(Canvas::ScaleFor(c.screen, {1080, 1920}, c.match), c.expected, 1e-4f);
}

TEST_F(LayoutTest, AnchorsPivotsAndOffsetsAtTwoScreenSizes) {
    // Screen rectangles in pixels at 540 x 960 (scale 0.5); at 1080 x 1920 they double.
    struct Case {
        const char* name;
        glm::vec2 anchorMin, anchorMax, pivot, pos, size;
        glm::vec2 min, max;
    } cases[] = {
        {"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {220, 455}, {320, 505}},
        {"top-left", {0, 1}, {0, 1}, {0, 1}, {20, -40}, {300, 120}, {10, 880}, {160, 940}},
        {"bottom-right", {1, 0}, {1, 0}, {1, 0}, {-10, 10}, {100, 100}, {485, 5}, {535, 55}},
        {"stretch inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -200}, {25, 50}, {515, 910}},
        {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 150}, {0, 885}, {540, 960}},
        {"half width", {0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {270, 960}},
    };
    std::vector<RectTransform*> rts;
    for (const auto& c : cases) {
        RectTransform* r = GetRect(CreateUIObject(c.name, canvas->transform()));
        r->SetAnchors(c.anchorMin, c.anchorMax);
        r->SetPivot(c.pivot);
        r->SetSizeDelta(c.size);
        r->SetAnchoredPosition(c.pos);
        rts.push_back(r);
    }
    for (float k : {1.f, 2.f}) {
        Screen::SetSize(static_cast<int>(540 * k), static_cast<int>(960 * k));
        Frame();
        EXPECT_NEAR(canvas->scaleFactor(), 0.5f * k, 1e-6f);
        for (size_t i = 0; i < rts.size(); ++i) {
            SCOPED_TRACE(std::string(cases[i].name) + " x" + std::to_string(k));
            ExpectRect(rts[i]->screenRect(), cases[i].min * k, cases[i].max * k);
        }
    }
    // offsetMin/Max of the inset rectangle, and setting them back moves only that corner.
    RectTransform* inset = rts[3];
    EXPECT_EQ(inset->offsetMin(), glm::vec2(50, 100));
    EXPECT_EQ(inset->offsetMax(), glm::vec2(-50, -100));
    inset->SetOffsetMax({0, 0});
    Frame();
    ExpectRect(inset->screenRect(), {50, 100}, {1080, 1920});
}

TEST_F(LayoutTest, ChildrenFollowParentsAndTransformMovesAreKept) {
    Image* panel = AddImage("panel", nullptr, {0.5f, 0.5f}, {0, 0}, {400, 400});
    Image* child = AddImage("child", panel->transform(), {1, 1}, {-50, -50}, {100, 100});
    Frame();
    // Anchor and pivot at the panel's top-right corner, 50 units in.
    ExpectRect(child->rectTransform()->screenRect(), {295, 505}, {345, 555});
    // A tween of the local x (as the slide-in of a panel does) moves the anchored position.
    child->transform()->SetLocalPosition({0, 150, 0});
    Frame();
    EXPECT_EQ(child->rectTransform()->anchoredPosition(), glm::vec2(-200, -50));
    ExpectRect(child->rectTransform()->screenRect(), {220, 505}, {270, 555});
    // Scale and rotation of the Transform carry the rectangle (a card flipping over).
    panel->transform()->SetLocalScale({0.5f, 0.5f, 1});
    Frame();
    ExpectRect(panel->rectTransform()->screenRect(), {220, 430}, {320, 530});
    panel->transform()->SetLocalScale({1, 1, 1});
    panel->transform()->SetLocalEulerAngles({0, 0, 90});
    Frame();
    ExpectRect(panel->rectTransform()->screenRect(), {170, 380}, {370, 580});
    ASSERT_EQ(FrameUIDrawList().quads.size(), 2u);
    EXPECT_TRUE(FrameUIDrawList().quads[0].useCorners);
}

TEST_F(LayoutTest, LocalPositionSetBeforeTheFirstLayoutIsKept) {
    GameObject* bar = CreateUIObject("bar", canvas->transform());
    GetRect(bar)->SetPlacement({0, 1}, {0, 0}, {400, 100});  // pivot at the top-left
    GameObject* go = GameObject::Create("hand", bar->transform());
    go->transform()->SetLocalPosition({100, -50, 0});
    RectTransform* rt = GetRect(go);  // added after the move
    Frame();
    EXPECT_EQ(glm::vec2(go->transform()->localPosition()), glm::vec2(100, -50));
    // Default anchors (the bar's centre, 200, -50 from its pivot): anchoredPosition is relative to them.
    EXPECT_EQ(rt->anchoredPosition(), glm::vec2(-100, 0));
}

TEST_F(LayoutTest, HorizontalAndVerticalGroups) {
    GameObject* row = CreateUIObject("row", canvas->transform());
    GetRect(row)->SetPlacement({0.5f, 0.5f}, {0, 0}, {600, 200});
    auto* h = row->AddComponent<HorizontalLayoutGroup>();
    h->padding = {10, 10, 20, 20};
    h->spacing = 20;
    h->childAlignment = TextAnchor::MiddleCenter;
    std::vector<Image*> cells;
    for (int i = 0; i < 3; ++i) cells.push_back(AddImage("cell", row->transform(), {0.5f, 0.5f}, {0, 0}, {100, 80}));
    GameObject* hidden = AddImage("hidden", row->transform(), {0.5f, 0.5f}, {0, 0}, {100, 80})->gameObject();
    hidden->SetActive(false);
    Frame();
    // Block of 3 * 100 + 2 * 20 = 340 centred in 580 inner: starts 120 from the inner left.
    // Row left edge in canvas units: 540 - 300 = 240; screen = canvas / 2.
    for (int i = 0; i < 3; ++i) {
        float left = (240 + 10 + 120 + i * 120.f) * 0.5f;
        ExpectRect(cells[i]->rectTransform()->screenRect(), {left, 460}, {left + 50, 500});
    }
    // A column that stretches its children across its width.
    GameObject* col = CreateUIObject("col", canvas->transform());
    GetRect(col)->SetPlacement({0, 1}, {0, 0}, {400, 1000});
    auto* v = col->AddComponent<VerticalLayoutGroup>();
    v->spacing = 10;
    v->childControlWidth = true;
    Image* a = AddImage("a", col->transform(), {0.5f, 0.5f}, {0, 0}, {50, 100});
    Image* b = AddImage("b", col->transform(), {0.5f, 0.5f}, {0, 0}, {50, 60});
    Frame();
    ExpectRect(a->rectTransform()->screenRect(), {0, 910}, {200, 960});
    ExpectRect(b->rectTransform()->screenRect(), {0, 875}, {200, 905});
}

TEST_F(LayoutTest, DrawListIsBackToFrontAcrossCanvasesWithEffectsAndGroupAlpha) {
    Canvas* top = CreateCanvas("Top", 10);
    Image* over = AddImage("over", top->transform(), {0.5f, 0.5f}, {0, 0}, {100, 100});
    over->color = {1, 0, 0, 1};
    Image* back = AddImage("back", nullptr, {0.5f, 0.5f}, {0, 0}, {800, 800});
    back->color = {0, 0, 1, 1};
    Image* front = AddImage("front", back->transform(), {0.5f, 0.5f}, {0, 0}, {200, 200});
    front->color = {0, 1, 0, 1};
    auto* sh = front->gameObject()->AddComponent<Shadow>();
    sh->effectDistance = {4, -4};
    auto* group = back->gameObject()->AddComponent<CanvasGroup>();
    group->alpha = 0.5f;
    Image* clear = AddImage("clear", nullptr, {0.5f, 0.5f}, {0, 0}, {10, 10});
    clear->color = {1, 1, 1, 0};  // invisible: not drawn (still hit)
    Frame();
    const auto& q = FrameUIDrawList().quads;
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0].color, glm::vec4(0, 0, 1, 0.5f));          // back, at group alpha
    EXPECT_EQ(q[1].color, glm::vec4(0, 0, 0, 0.25f));         // the shadow: 0.5 * graphic alpha * group
    ExpectRect({q[1].min, q[1].max}, {222, 428}, {322, 528});  // 4 units right and down = 2 px
    EXPECT_EQ(q[2].color, glm::vec4(0, 1, 0, 0.5f));
    EXPECT_EQ(q[3].color, glm::vec4(1, 0, 0, 1));  // the higher sorting order last
    EXPECT_TRUE(EventSystem::IsPointerOverUIObject({270, 480}));
}

// A graphic's shadows are drawn from the kept node list: shadows added, switched off, put back
// and destroyed at run time show at once, behind the graphic, in the order they were added.
TEST_F(LayoutTest, ShadowsAddedSwitchedAndDestroyedAtRunTimeShowAtOnce) {
    Image* img = AddImage("img", nullptr, {0.5f, 0.5f}, {0, 0}, {100, 100});
    img->color = {0, 1, 0, 1};
    Image* other = AddImage("other", nullptr, {0.5f, 0.5f}, {200, 0}, {50, 50});
    other->color = {1, 1, 1, 1};
    Shadow* shadow = nullptr;
    Outline* outline = nullptr;
    const glm::vec4 red{1, 0, 0, 1}, blue{0, 0, 1, 1}, green{0, 1, 0, 1}, white{1, 1, 1, 1};
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<glm::vec4> colours;  // back to front
    } steps[] = {
        {"no shadow", [] {}, {green, white}},
        {"a shadow added", [&] {
             shadow = img->gameObject()->AddComponent<Shadow>();
             shadow->effectColor = red;
         }, {red, green, white}},
        {"an outline added after it", [&] {
             outline = img->gameObject()->AddComponent<Outline>();
             outline->effectColor = blue;
         }, {red, blue, blue, blue, blue, green, white}},
        {"the shadow switched off", [&] { shadow->SetEnabled(false); }, {blue, blue, blue, blue, green, white}},
        {"the shadow back on", [&] { shadow->SetEnabled(true); }, {red, blue, blue, blue, blue, green, white}},
        {"the outline destroyed", [&] { Destroy(outline); }, {red, green, white}},
        {"the shadow destroyed", [&] { Destroy(shadow); }, {green, white}},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        st.change();
        Frame();
        std::vector<glm::vec4> colours;
        for (const UIQuad& q : FrameUIDrawList().quads) colours.push_back(q.color);
        EXPECT_EQ(colours, st.colours);
    }
}

TEST_F(LayoutTest, NestedCanvasIsPartOfItsRoot) {
    GameObject* inner = CreateUIObject("inner", canvas->transform());
    GetRect(inner)->SetPlacement({0.5f, 0.5f}, {0, 0}, {400, 400});
    inner->AddComponent<Canvas>()->sortingOrder = 99;
    Image* img = AddImage("img", inner->transform(), {0, 0}, {0, 0}, {100, 100});
    Frame();
    ASSERT_EQ(FrameUIDrawList().quads.size(), 1u);  // drawn once, by the root's walk
    ExpectRect(img->rectTransform()->screenRect(), {170, 380}, {220, 430});
}

TEST_F(LayoutTest, KeptNodesFollowEveryChangeUnderTheCanvasesAndOnlyThose) {
    // The crowd and the vehicles move the structure epoch all through play; the canvases' nodes
    // are kept through those and must still follow every change of the UI's own objects.
    auto colour = [](float r) { return glm::vec4(r, 0.f, 0.f, 1.f); };
    Image* a = AddImage("a", nullptr, {0.5f, 0.5f}, {0, 0}, {100, 100});
    a->color = colour(0.1f);
    Image* b = AddImage("b", nullptr, {0.5f, 0.5f}, {50, 0}, {100, 100});
    b->color = colour(0.2f);
    GameObject* outside = nullptr;
    Image* c = nullptr;
    auto drawn = [] {
        std::vector<float> reds;
        for (const UIQuad& q : FrameUIDrawList().quads) reds.push_back(q.color.r);
        return reds;
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<float> reds;  // back to front
        bool rebuilds;
    } steps[] = {
        {"first frame", [] {}, {0.1f, 0.2f}, true},
        {"an object outside the canvases made", [&] { outside = GameObject::Create("crowd"); }, {0.1f, 0.2f}, false},
        {"one outside deactivated", [&] { outside->SetActive(false); }, {0.1f, 0.2f}, false},
        {"an image added", [&] {
             c = AddImage("c", nullptr, {0.5f, 0.5f}, {-50, 0}, {100, 100});
             c->color = colour(0.3f);
         }, {0.1f, 0.2f, 0.3f}, true},
        {"re-ordered", [&] { c->transform()->SetAsFirstSibling(); }, {0.3f, 0.1f, 0.2f}, true},
        {"one hidden", [&] { a->gameObject()->SetActive(false); }, {0.3f, 0.2f}, true},
        {"shown again", [&] { a->gameObject()->SetActive(true); }, {0.3f, 0.1f, 0.2f}, true},
        {"moved under another", [&] { b->transform()->SetParent(c->transform()); }, {0.3f, 0.2f, 0.1f}, true},
        {"its image destroyed", [&] { Destroy(a); }, {0.3f, 0.2f}, true},
        {"one outside destroyed", [&] { Destroy(outside); }, {0.3f, 0.2f}, false},
    };
    for (const Step& s : steps) {
        const long before = UISystem::Instance()->counts().rebuilds;
        s.change();
        Frame();
        EXPECT_EQ(drawn(), s.reds) << s.what;
        EXPECT_EQ(UISystem::Instance()->counts().rebuilds > before, s.rebuilds) << s.what;
        Frame();  // what was destroyed is freed at the end of that frame
    }
}
