// Dropdown, scroll view and the UI tween shortcuts.
#include <gtest/gtest.h>

#include "UITestUtil.h"
#include "engine/core/Transform.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UITweens.h"

using namespace engine;

namespace {
// Plays the widgets as a user would: a pointer event is queued, a 1/60 s frame lets the engine act
// on it, and only then is the state read. The fixture's screen is 540 x 960 pixels and shows 1080
// canvas units across, so one pixel is two units; pointer positions are in pixels, anchored
// positions in units. The tween test uses no pointer and measures time by counting frames.
class WidgetsTest : public uitest::UITest {
protected:
    // Presses at `from`, moves in equal steps with one frame each, then releases at `to`, so it
    // runs `frames` + 2 frames in all. Dragging from x 270 to 210 in 3 frames moves through 250,
    // 230 and 210.
    void Drag(glm::vec2 from, glm::vec2 to, int frames) {
        Press(from);
        for (int i = 1; i <= frames; ++i) {
            // The cast keeps the division in floating point; with integers, 1 / 5 would be 0 and
            // the whole move would fall into the last step.
            Input::Queue({PointerAction::Move, from + (to - from) * (static_cast<float>(i) / frames)});
            Frame();
        }
        Release(to);
    }
};
const glm::vec2 kCentre{270, 480};
}  // namespace

TEST_F(WidgetsTest, DropdownPicksAnOption) {
    Image* box = AddImage("dropdown", nullptr, {0.5f, 0.5f}, {0, 200}, {400, 90});
    GameObject* cap = CreateUIObject("caption", box->transform());
    GetRect(cap)->SetStretch();
    auto* caption = cap->AddComponent<Text>();
    auto* dd = box->gameObject()->AddComponent<Dropdown>();
    dd->captionText = caption;
    dd->options = {"Low", "Medium", "High"};
    dd->SetValueWithoutNotify(0);
    std::vector<int> picked;
    // Added after the starting value is set, so `picked` holds only what the taps below choose.
    dd->onValueChanged.Add([&](int v) { picked.push_back(v); });
    EXPECT_EQ(caption->text, "Low");

    glm::vec2 boxCentre = box->rectTransform()->screenRect().center();
    Press(boxCentre);
    Release(boxCentre);
    ASSERT_TRUE(dd->IsExpanded());
    // Items hang under the box, one item height (90 units = 45 px) each.
    glm::vec2 third = {boxCentre.x, box->rectTransform()->screenRect().min.y - 45 * 2.5f};
    // The items cover 0 to 1, 1 to 2 and 2 to 3 heights below the box, so 2.5 heights down is the
    // middle of the third, which is option index 2.
    Press(third);
    Release(third);
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_EQ(dd->value(), 2);
    EXPECT_EQ(caption->text, "High");
    EXPECT_EQ(picked, std::vector<int>{2});

    // A press anywhere else closes the list without a change.
    Press(boxCentre);
    Release(boxCentre);
    ASSERT_TRUE(dd->IsExpanded());
    Press({10, 10});
    Release({10, 10});
    Frame();
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_EQ(dd->value(), 2);
    EXPECT_FALSE(EventSystem::IsPointerOverUIObject({10, 10}));  // the blocker is gone
}

TEST_F(WidgetsTest, ScrollViewDragsWithinBoundsAndLetsButtonsClick) {
    // A full-width strip (1080 units) holding 2000 units of content anchored at its left.
    Image* view = AddImage("view", nullptr, {0.5f, 0.5f}, {0, 0}, {1080, 300});
    view->gameObject()->AddComponent<RectMask2D>();
    GameObject* contentGo = CreateUIObject("content", view->transform());
    RectTransform* content = GetRect(contentGo);
    // Both x anchors are at the left, so the width is the size delta, 2000; in y the content
    // stretches with the view. With the pivot on the left edge too, the anchored x is the scroll
    // offset itself: 0 at the start, 1080 - 2000 = -920 at the end.
    content->SetAnchors({0, 0}, {0, 1});
    content->SetPivot({0, 0.5f});
    content->SetSizeDelta({2000, 0});
    content->SetAnchoredPosition({0, 0});
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    scroll->content = content;
    scroll->vertical = false;
    Image* slot = AddImage("slot", contentGo->transform(), {0, 0.5f}, {100, 0}, {200, 200});
    auto* button = slot->gameObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    Frame();
    glm::vec2 slotCentre = slot->rectTransform()->screenRect().center();

    Press(slotCentre);  // a tap still clicks the button inside
    Release(slotCentre);
    EXPECT_EQ(clicks, 1);

    // Without inertia the content stays where the drag leaves it, so exact positions can be
    // checked.
    scroll->inertia = false;
    Drag(slotCentre, slotCentre + glm::vec2(-100, 0), 5);  // 100 px = 200 units to the left
    EXPECT_EQ(clicks, 1) << "a drag is not a click";
    EXPECT_NEAR(content->anchoredPosition().x, -200.f, 1e-3f);
    // The content is at -200 and 300 px would add 600 units, to +400; it has to stop at 0.
    Drag(kCentre, kCentre + glm::vec2(300, 0), 5);  // back past the start: held at it
    EXPECT_NEAR(content->anchoredPosition().x, 0.f, 1e-3f);
    Drag(kCentre, kCentre + glm::vec2(-1000, 0), 5);  // past the end: right edges meet
    EXPECT_NEAR(content->anchoredPosition().x, 1080.f - 2000.f, 1e-3f);

    // With inertia the content glides on after the release, slowing down, then stops.
    scroll->inertia = true;
    content->SetAnchoredPosition({0, 0});
    Drag(kCentre, kCentre + glm::vec2(-60, 0), 3);
    // Release has already run its own frame, so the frame after this one shows movement that no
    // pointer event caused.
    float atRelease = content->anchoredPosition().x;
    Frame();
    float next = content->anchoredPosition().x;
    EXPECT_LT(next, atRelease);
    for (int i = 0; i < 600; ++i) Frame();
    // 600 frames are 10 s. The comparison is exact: the velocity has to become zero, not just very
    // small.
    EXPECT_EQ(scroll->velocity, glm::vec2(0.f));
    EXPECT_GE(content->anchoredPosition().x, 1080.f - 2000.f - 1e-3f);
}

TEST_F(WidgetsTest, UITweensAnimateAndDieWithTheirComponent) {
    Image* img = AddImage("bar", nullptr, {0.5f, 0.5f}, {0, 0}, {100, 100});
    auto* group = img->gameObject()->AddComponent<CanvasGroup>();
    img->fillAmount = 0;
    DOFade(group, 0.f, 0.5f).SetEase(Ease::Linear);
    DOFillAmount(img, 1.f, 0.5f).SetEase(Ease::Linear);
    DOColor(img, {1, 0, 0, 1}, 0.5f);
    // The handle is kept to ask about the tween after its target is gone. At 1 s it is twice as
    // long as the others.
    Tween move = DOAnchorPos(img->rectTransform(), {100, 50}, 1.f).SetEase(Ease::Linear);
    for (int i = 0; i < 15; ++i) Frame();  // 0.25 s
    EXPECT_NEAR(group->alpha, 0.5f, 1e-4f);
    EXPECT_NEAR(img->fillAmount, 0.5f, 1e-4f);
    for (int i = 0; i < 15; ++i) Frame();
    EXPECT_EQ(group->alpha, 0.f);
    EXPECT_EQ(img->fillAmount, 1.f);
    EXPECT_EQ(img->color, glm::vec4(1, 0, 0, 1));
    // After 30 frames, 0.5 s, the linear move is halfway to 100.
    EXPECT_NEAR(img->rectTransform()->anchoredPosition().x, 50.f, 1e-3f);
    // Only about 0.53 s of the 1 s move have run when it is checked below, so it can be inactive
    // only because its component went, not because it finished.
    Destroy(img->gameObject());
    Frame();
    Frame();
    EXPECT_FALSE(move.IsActive());
}
