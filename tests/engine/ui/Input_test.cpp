// The hit test, pointer dispatch to buttons and toggles, and input-field editing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "UITestUtil.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

using namespace engine;
using uitest::ExpectRect;

namespace {
// Builds small UI trees under a canvas, feeds them pointer events or typed text, and checks the
// outcome through hit tests, callbacks, tints and the draw list. Hit tests are asked directly
// through EventSystem, while queued input is followed by a Frame before its effect is checked.
// Presses and probes are given in screen pixels, but placements are in canvas units, so the canvas
// scale lies between the two. The last test sends no input: it compares the list of live buttons
// with a walk of the scene.
class InputTest : public uitest::UITest {};
// Middle of the 540 x 960 pixel screen. The canvas scale is 0.5 there, so a 100-unit image covers
// 50 pixels around this point.
const glm::vec2 kCentre{270, 480};
}  // namespace

TEST_F(InputTest, HitTestRules) {
    // One image at the centre under a panel; each case changes one thing.
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture and get the panel and
        // image as arguments.
        void (*change)(GameObject* panel, Image* img);
        bool over;
    } cases[] = {
        {"plain", [](GameObject*, Image*) {}, true},
        {"group blocks no touches", [](GameObject* p, Image*) { p->AddComponent<CanvasGroup>()->blocksRaycasts = false; }, false},
        {"group alpha 0 still blocks", [](GameObject* p, Image*) { p->AddComponent<CanvasGroup>()->alpha = 0; }, true},
        {"group not interactable still blocks", [](GameObject* p, Image*) { p->AddComponent<CanvasGroup>()->interactable = false; }, true},
        {"inner group cannot undo an outer one",
         [](GameObject* p, Image* i) {
             p->AddComponent<CanvasGroup>()->blocksRaycasts = false;
             // The inner group keeps its default settings, yet the outer one's blocksRaycasts =
             // false still applies to the image.
             i->gameObject()->AddComponent<CanvasGroup>();
         },
         false},
        {"ignoreParentGroups restores",
         [](GameObject* p, Image* i) {
             p->AddComponent<CanvasGroup>()->blocksRaycasts = false;
             // Cuts the image off from the panel's group, so only the settings of its own group
             // count.
             i->gameObject()->AddComponent<CanvasGroup>()->ignoreParentGroups = true;
         },
         true},
        {"panel inactive", [](GameObject* p, Image*) { p->SetActive(false); }, false},
        {"image inactive", [](GameObject*, Image* i) { i->gameObject()->SetActive(false); }, false},
        {"image disabled", [](GameObject*, Image* i) { i->SetEnabled(false); }, false},
        {"not a raycast target", [](GameObject*, Image* i) { i->raycastTarget = false; }, false},
        {"transparent colour still hit", [](GameObject*, Image* i) { i->color.a = 0; }, true},
        {"masked out",
         [](GameObject* p, Image* i) {
             p->AddComponent<RectMask2D>();
             // The image now spans 250 to 350 units right of the centre while the panel ends at
             // 200, so the mask hides all of it. Its middle is 300 units, or 150 pixels, from the
             // centre.
             GetRect(i->gameObject())->SetAnchoredPosition({300, 0});  // beyond the panel's edge
         },
         false},
        {"destroyed", [](GameObject*, Image* i) { Destroy(i->gameObject()); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* panel = CreateUIObject("panel", canvas->transform());
        GetRect(panel)->SetPlacement({0.5f, 0.5f}, {0, 0}, {400, 400});
        Image* img = AddImage("img", panel->transform(), {0.5f, 0.5f}, {0, 0}, {100, 100});
        // Lays out the unchanged scene first. No frame runs between the change and the hit test,
        // so the test must see a changed flag or a destroyed object at once.
        Frame();
        c.change(panel, img);
        // Moved 150 canvas units = 75 px right when masked; probe where it now is.
        glm::vec2 probe = std::string(c.name) == "masked out" ? kCentre + glm::vec2(150, 0) : kCentre;
        EXPECT_EQ(EventSystem::IsPointerOverUIObject(probe), c.over);
        EXPECT_FALSE(EventSystem::IsPointerOverUIObject({5, 5}));  // empty screen
        // Clears the canvas for the next case. An image left over at the centre would be hit there
        // and spoil the cases that expect false.
        Destroy(panel);
        Frame();
    }
}

TEST_F(InputTest, RaycastAllIsTopmostFirst) {
    Canvas* top = CreateCanvas("Top", 5);
    Image* low = AddImage("low", nullptr, {0.5f, 0.5f}, {0, 0}, {300, 300});
    Image* high = AddImage("high", low->transform(), {0.5f, 0.5f}, {0, 0}, {100, 100});
    Image* popup = AddImage("popup", top->transform(), {0.5f, 0.5f}, {0, 0}, {50, 50});
    // All three images cover the centre. The popup wins by its canvas's sorting order, and high
    // comes before low because a child is drawn over its parent.
    auto hits = EventSystem::RaycastAll(kCentre);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].graphic, popup);
    EXPECT_EQ(hits[1].graphic, high);
    EXPECT_EQ(hits[2].graphic, low);
}

TEST_F(InputTest, ButtonClicksOnceOnPressAndReleaseInside) {
    Image* img = AddImage("button", nullptr, {0.5f, 0.5f}, {0, 0}, {200, 100});
    auto* button = img->gameObject()->AddComponent<Button>();
    button->pressedScale = 0.9f;
    // A label over the button: presses on it reach the button (its nearest handler above).
    Image* label = AddImage("label", img->transform(), {0.5f, 0.5f}, {0, 0}, {100, 50});
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });

    Press(kCentre);
    EXPECT_TRUE(button->isPressed());
    EXPECT_EQ(img->tint(), button->pressedColor);
    // Quad 0 is the button, drawn before its label. Its 200 x 100 units are 100 x 50 pixels,
    // shrunk by 0.9 to 90 x 45 around (270, 480): x from 225 to 315, y from 457.5 to 502.5.
    ExpectRect({FrameUIDrawList().quads[0].min, FrameUIDrawList().quads[0].max}, {225, 457.5f}, {315, 502.5f});
    EXPECT_EQ(clicks, 0);
    // The press landed on the label, but x = 310 is past the label's edge at 295 and within the
    // button's at 320. The click counts because both points lead to the same button.
    Release(kCentre + glm::vec2(40, 0));  // still inside
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->isPressed());
    // A further frame without input must not repeat the click.
    Frame();
    EXPECT_EQ(clicks, 1);

    Press(kCentre);
    Release({10, 10});  // dragged off before letting go: no click
    EXPECT_EQ(clicks, 1);

    Press({10, 10});  // pressed outside, released inside: no click either
    Release(kCentre);
    EXPECT_EQ(clicks, 1);

    Press(label->rectTransform()->screenRect().center());
    Release(kCentre);
    EXPECT_EQ(clicks, 2);

    // Not interactable, directly or through a group: no click, disabled tint.
    auto* group = img->gameObject()->AddComponent<CanvasGroup>();
    // The group sits on the button's own object, so a group governs its own object as well as
    // those below it.
    group->interactable = false;
    Press(kCentre);
    Release(kCentre);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(img->tint(), button->disabledColor);
    // Lifts the group's block so that the button's own flag alone stops the next click.
    group->interactable = true;
    button->interactable = false;
    Press(kCentre);
    Release(kCentre);
    EXPECT_EQ(clicks, 2);

    // Press and release within one frame still clicks.
    button->interactable = true;
    // Both events wait in the queue and are handled in order by one Frame. Looking only at the
    // pointer's state at the end of the frame would miss this click.
    Input::Queue({PointerAction::Press, kCentre});
    Input::Queue({PointerAction::Release, kCentre});
    Frame();
    EXPECT_EQ(clicks, 3);
}

TEST_F(InputTest, ButtonDestroyedByItsOwnClickIsSafe) {
    Image* img = AddImage("button", nullptr, {0.5f, 0.5f}, {0, 0}, {200, 100});
    auto* button = img->gameObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.Add([&] {
        ++clicks;
        // Destroys the button while its own onClick is still running, so the dispatch has to
        // finish on an object already marked as destroyed. The second press then finds no button,
        // and clicks stays at 1.
        Destroy(img->gameObject());
    });
    Press(kCentre);
    Release(kCentre);
    Frame();
    Press(kCentre);
    Release(kCentre);
    EXPECT_EQ(clicks, 1);
}

TEST_F(InputTest, ToggleFlipsAndShowsItsMark) {
    Image* box = AddImage("toggle", nullptr, {0.5f, 0.5f}, {0, 0}, {100, 100});
    Image* mark = AddImage("mark", box->transform(), {0.5f, 0.5f}, {0, 0}, {60, 60});
    mark->raycastTarget = false;
    auto* toggle = box->gameObject()->AddComponent<Toggle>();
    toggle->graphic = mark;
    std::vector<bool> seen;
    toggle->onValueChanged.Add([&](bool on) { seen.push_back(on); });
    Press(kCentre);
    Release(kCentre);
    // A toggle starts on, so the first click turns it off.
    EXPECT_FALSE(toggle->isOn());
    // The mark is hidden through its tint's alpha; its object stays active.
    EXPECT_EQ(mark->tint().a, 0.f);
    Press(kCentre);
    Release(kCentre);
    EXPECT_TRUE(toggle->isOn());
    toggle->SetIsOnWithoutNotify(false);
    // Only the two clicks were reported. Had SetIsOnWithoutNotify called the listeners, a third
    // entry, false, would follow.
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(InputTest, InputFieldEditing) {
    Image* bg = AddImage("field", nullptr, {0.5f, 0.5f}, {0, 0}, {600, 100});
    GameObject* textGo = CreateUIObject("Text", bg->transform());
    GetRect(textGo)->SetStretch(10);
    auto* text = textGo->AddComponent<Text>();
    GameObject* phGo = CreateUIObject("Placeholder", bg->transform());
    GetRect(phGo)->SetStretch(10);
    auto* ph = phGo->AddComponent<Text>();
    ph->text = "Your name";
    auto* field = bg->gameObject()->AddComponent<InputField>();
    field->textComponent = text;
    field->placeholder = ph;
    // The limit counts characters, not bytes. "Zoë" is three characters but four bytes in UTF-8,
    // so counting bytes would leave room for only one more letter instead of two.
    field->characterLimit = 5;
    std::vector<std::string> ended;
    field->onEndEdit.Add([&](std::string s) { ended.push_back(s); });

    Input::QueueText("ignored");  // not focused yet
    Frame();
    EXPECT_EQ(field->text(), "");
    Press(kCentre);
    Release(kCentre);
    EXPECT_TRUE(field->isFocused());
    Input::QueueText("Zoë");
    Frame();
    // Text that arrived before the focus was dropped, not held back; otherwise "ignored" would
    // show up here.
    EXPECT_EQ(field->text(), "Zoë");
    EXPECT_EQ(text->text, "Zoë");
    EXPECT_EQ(ph->tint().a, 0.f);
    Input::QueueText("Maxwell");  // 3 + 7 characters: cut at the limit of 5
    Frame();
    EXPECT_EQ(field->text(), "ZoëMa");
    Input::QueueBackspace();
    Input::QueueBackspace();
    Input::QueueBackspace();  // removes a, M and the two-byte ë
    Frame();
    EXPECT_EQ(field->text(), "Zo");
    Input::QueueText("\nx");  // a line break never enters a one-line field
    // Return is queued apart from typed text: the "\n" above is only filtered out, while this ends
    // the edit. The x of the same frame is still taken in first, so onEndEdit reports "Zox".
    Input::QueueReturn();
    Frame();
    EXPECT_EQ(field->text(), "Zox");
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"Zox"}));

    // Focus again, then a press elsewhere ends the edit.
    Press(kCentre);
    Release(kCentre);
    // One backspace more than the three characters of "Zox": the last meets an empty field and
    // must do nothing.
    for (int i = 0; i < 4; ++i) Input::QueueBackspace();
    Frame();
    EXPECT_EQ(ph->tint().a, 1.f);
    Press({5, 5});
    Release({5, 5});
    EXPECT_FALSE(field->isFocused());
    // Each edit is reported once, also when it ends through a press elsewhere and the text is
    // empty.
    EXPECT_EQ(ended, (std::vector<std::string>{"Zox", ""}));
}

TEST_F(InputTest, LiveButtonsAreTheEnabledOnesOnActiveObjects) {
    // What a scene walk finds, enabled and active, through every change a screen goes through.
    auto walk = [] {
        std::vector<Button*> out;
        for (Button* b : FindObjectsOfType<Button>(true))
            if (b->isActiveAndEnabled()) out.push_back(b);
        // Sorted by address because only membership is compared, not the order in which the two
        // sources list the buttons.
        std::sort(out.begin(), out.end());
        return out;
    };
    auto live = [] {
        std::vector<Button*> out;
        // Destroyed buttons are left out here so that the lists can be compared right after
        // Destroy, before a frame has freed the objects.
        for (Button* b : Button::Live())
            if (!b->IsDestroyed()) out.push_back(b);
        std::sort(out.begin(), out.end());
        return out;
    };
    GameObject* window = CreateUIObject("window", canvas->transform());
    std::vector<Button*> made;
    for (int i = 0; i < 3; ++i) made.push_back(CreateUIObject("b", window->transform())->AddComponent<Button>());
    GameObject* later = nullptr;
    struct Step {
        const char* what;
        // Unlike a function pointer, std::function can hold lambdas that capture. The steps share
        // window, made and later by reference and build on one another, so their order matters.
        std::function<void()> change;
        // Live buttons after the step. Showing the window again gives 2, not 3, since made[0] is
        // still switched off; destroying it at the end leaves only the button under later.
        size_t count;
    } steps[] = {
        {"made", [] {}, 3},
        {"one switched off", [&] { made[0]->SetEnabled(false); }, 2},
        {"the window hidden", [&] { window->SetActive(false); }, 0},
        {"the window shown", [&] { window->SetActive(true); }, 2},
        {"switched on again", [&] { made[0]->SetEnabled(true); }, 3},
        {"one destroyed", [&] { Destroy(made[1]->gameObject()); }, 2},
        {"one added under a hidden parent", [&] {
             later = CreateUIObject("hidden", canvas->transform());
             // Hidden before the button is added, so that button must not count as live until its
             // parent is shown.
             later->SetActive(false);
             CreateUIObject("b", later->transform())->AddComponent<Button>();
         }, 2},
        {"that parent shown", [&] { later->SetActive(true); }, 3},
        {"the window destroyed", [&] { Destroy(window); }, 1},
    };
    for (const Step& s : steps) {
        s.change();
        // Compared both before and after a frame, so the list must be right at once and stay right
        // when destroyed objects are freed.
        EXPECT_EQ(live(), walk()) << s.what;
        Frame();
        EXPECT_EQ(live(), walk()) << s.what << ", a frame later";
        // A fixed number catches the case where the list and the walk agree but are both wrong.
        EXPECT_EQ(live().size(), s.count) << s.what;
    }
}
