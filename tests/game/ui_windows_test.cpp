// The window contract (hidden or changing panels take no input and block no touches), the scale
// window, the pulse effect and the slide-in view.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "ui/ScaleUIEffect.h"
#include "ui/ScaleWindow.h"
#include "ui/TransitionView.h"
#include "ui/View.h"
#include "ui/Window.h"

using namespace engine;

namespace {

// Drives windows, a pulse effect and a slide-in view on a simulated 540 x 960 screen, stepping
// frames by hand so that each check falls at a known point of an animation. The fixture owns the
// runtime and a canvas, and each test hangs one object on that canvas, starts a change and
// advances time. For the windows and the view, the checks pair what is visible (alpha or scale)
// with the canvas group's input flags. Most window checks also ask the event system whether a
// touch at the screen centre would be caught.
constexpr float kDt = 1.f / 60.f;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::SetSize(540, 960);
        canvas = CreateCanvas("Canvas");
    }
    // Animations advance only through these calls, so checks made right after Show() or Hide() see
    // the state before any time has passed.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt.Frame(kDt);
    }
    // Adding 0.5 before the cast rounds to the nearest frame: 0.15 s gives 9 frames and 0.35 s
    // gives 21. Plain truncation could lose a frame to float error.
    void Seconds(float s) { Frames(static_cast<int>(s / kDt + 0.5f)); }
    // A full-screen panel that takes touches when its group lets it.
    GameObject* Panel(const char* name) {
        GameObject* go = CreateUIObject(name, canvas->transform());
        GetRect(go)->SetStretch(0.f);
        go->AddComponent<Image>();
        return go;
    }
    // Needs both flags off, so a false result proves only that at least one of them is on.
    bool Inert(CanvasGroup* g) { return !g->interactable && !g->blocksRaycasts; }
    // The point is the centre of the screen set in SetUp, which a full-screen panel always covers.
    bool TouchBlocked() { return EventSystem::IsPointerOverUIObject({270.f, 480.f}); }

    // GoogleTest builds a new fixture for each test, so no objects carry over. The runtime exists
    // before SetUp creates the canvas in it.
    Runtime rt;
    Canvas* canvas = nullptr;
};

struct Counter {
    int shows = 0, hides = 0, finished = 0;
};

}  // namespace

TEST_F(WindowTest, FadeWindowIsInertUntilItsShowHasFinished) {
    GameObject* go = Panel("Fade");
    auto* group = go->AddComponent<CanvasGroup>();
    auto* w = go->AddComponent<ui::Window>();
    w->m_Group = group;
    w->Init();  // the group is authored with the window: hidden state once it is set
    Counter c;
    // The events are reached through the class, not through w. With a single window in the test,
    // the counts can only be its own.
    ui::Window::OnShow().Add([&] { ++c.shows; }, go);
    ui::Window::OnHide().Add([&] { ++c.hides; }, go);
    ui::Window::OnTransitionFinished().Add([&] { ++c.finished; }, go);

    EXPECT_EQ(group->alpha, 0.f);
    EXPECT_TRUE(Inert(group));
    EXPECT_FALSE(TouchBlocked());

    // Hide while hidden: the event, but no fade.
    w->Hide();
    Frames(2);
    EXPECT_EQ(c.hides, 1);
    EXPECT_FALSE(w->IsInTransition());
    EXPECT_EQ(group->alpha, 0.f);

    w->Show();
    EXPECT_EQ(c.shows, 1);
    Seconds(0.15f);
    EXPECT_GT(group->alpha, 0.2f);
    EXPECT_LT(group->alpha, 0.8f);
    EXPECT_TRUE(Inert(group));
    EXPECT_FALSE(TouchBlocked());  // touches pass through while it fades in
    // With the 9 frames above this makes 21 frames since Show(), enough for the default fade to
    // end.
    Seconds(0.2f);
    EXPECT_EQ(group->alpha, 1.f);
    EXPECT_TRUE(group->interactable && group->blocksRaycasts);
    EXPECT_TRUE(TouchBlocked());
    EXPECT_EQ(c.finished, 1);

    // Show again while visible: the fade starts over from nearly 0.
    w->Show();
    Frames(1);
    EXPECT_LT(group->alpha, 0.1f);
    EXPECT_TRUE(Inert(group));
    Seconds(0.35f);

    w->Hide();
    EXPECT_TRUE(Inert(group));  // inert from the first moment of the hide
    EXPECT_FALSE(TouchBlocked());
    Seconds(0.35f);
    EXPECT_EQ(group->alpha, 0.f);
    EXPECT_TRUE(Inert(group));
    // Three finishes: the first show, the repeated show and the last hide. The early hide of the
    // hidden window added none.
    EXPECT_EQ(c.finished, 3);
}

// Even with no duration, Show() does not complete within the call: the group is still inert until
// a frame has run.
TEST_F(WindowTest, ZeroDurationCompletesOnTheNextFrame) {
    GameObject* go = Panel("Instant");
    auto* group = go->AddComponent<CanvasGroup>();
    auto* w = go->AddComponent<ui::Window>();
    w->m_Group = group;
    w->m_FadeInDuration = 0.f;
    w->m_FadeOutDuration = 0.f;
    w->Init();
    int finished = 0;
    ui::Window::OnTransitionFinished().Add([&] { ++finished; }, go);
    w->Show();
    EXPECT_TRUE(Inert(group));
    Frames(1);
    EXPECT_EQ(group->alpha, 1.f);
    EXPECT_TRUE(group->interactable);
    EXPECT_EQ(finished, 1);
    w->Hide();
    Frames(1);
    EXPECT_EQ(group->alpha, 0.f);
    EXPECT_TRUE(Inert(group));
    EXPECT_EQ(finished, 2);
}

// Unlike the fade window above, this one gets neither a group nor an Init() call from the test,
// yet is at scale zero and inert as soon as it is added. Its hide while hidden also counts as a
// finished transition.
TEST_F(WindowTest, ScaleWindowTakesInputOnlyOnceGrown) {
    GameObject* go = Panel("Pop");
    go->AddComponent<CanvasGroup>();
    auto* w = go->AddComponent<ui::ScaleWindow>();
    auto* group = go->GetComponent<CanvasGroup>();
    int finished = 0;
    ui::ScaleWindow::OnTransitionFinished().Add([&] { ++finished; }, go);

    EXPECT_EQ(go->transform()->localScale(), glm::vec3(0.f));
    EXPECT_TRUE(Inert(group));

    w->m_Delay = 0.1f;
    w->Show();
    // 15 frames, 0.1 s of them delay, so the growth is still under way. The next 15 bring the
    // total to 0.5 s, past its end.
    Seconds(0.25f);
    EXPECT_TRUE(w->IsInTransition());
    EXPECT_TRUE(Inert(group));
    EXPECT_FALSE(TouchBlocked());
    Seconds(0.25f);
    EXPECT_EQ(go->transform()->localScale(), glm::vec3(1.f));
    EXPECT_FALSE(Inert(group));
    EXPECT_TRUE(TouchBlocked());
    EXPECT_EQ(finished, 1);

    w->Hide();
    EXPECT_TRUE(Inert(group));
    Seconds(0.5f);
    EXPECT_EQ(go->transform()->localScale(), glm::vec3(0.f));
    EXPECT_EQ(finished, 2);

    // A hide on a hidden panel still shrinks and finishes, and leaves the panel inert.
    w->Hide();
    Seconds(0.5f);
    EXPECT_EQ(finished, 3);
    EXPECT_TRUE(Inert(group));
}

TEST_F(WindowTest, LoopingPulseStopsAtRestAndCanStartAgain) {
    GameObject* go = Panel("Button");
    auto* pulse = go->AddComponent<ui::ScaleUIEffect>();
    pulse->m_Duration = 0.2f;
    pulse->m_ScaleFactor = 1.5f;
    pulse->m_Delay = 0.1f;
    pulse->m_IsLooping = true;
    pulse->LaunchSequence();

    float peak = 1.f;
    for (int i = 0; i < 60; ++i) {  // two pulses of 0.5 s each
        Frames(1);
        peak = std::max(peak, go->transform()->localScale().x);
    }
    // The tolerance is there because the scale is sampled once per frame and may miss the exact
    // top.
    EXPECT_NEAR(peak, 1.5f, 0.05f);
    EXPECT_TRUE(pulse->IsPulsing());

    pulse->StopSequence();
    // Longer than one whole 0.5 s pulse (0.1 s delay plus 0.2 s each way), so it suffices wherever
    // in the cycle the stop came.
    Seconds(0.6f);  // the pulse under way finishes
    EXPECT_FALSE(pulse->IsPulsing());
    EXPECT_NEAR(go->transform()->localScale().x, 1.f, 1e-4f);
    Seconds(1.f);
    EXPECT_NEAR(go->transform()->localScale().x, 1.f, 1e-4f);  // and no further pulse

    pulse->LaunchSequence();
    Seconds(0.2f);
    EXPECT_GT(go->transform()->localScale().x, 1.1f);
}

// Nothing starts the slide explicitly; it begins with the first frame. The authored position is
// the target: x runs up to 300 while y must stay at exactly 120.
TEST_F(WindowTest, TransitionViewSlidesInFromZeroOnItsAxis) {
    GameObject* go = CreateUIObject("Slide", canvas->transform());
    GetRect(go)->SetPlacement({0.5f, 0.5f}, {300.f, 120.f}, {100.f, 100.f});
    auto* view = go->AddComponent<ui::TransitionView>();
    view->m_TransitionData.m_Duration = 0.3f;
    Frames(1);
    EXPECT_LT(GetRect(go)->anchoredPosition().x, 100.f);
    EXPECT_EQ(GetRect(go)->anchoredPosition().y, 120.f);
    Seconds(0.4f);
    EXPECT_NEAR(GetRect(go)->anchoredPosition().x, 300.f, 1e-3f);
}

namespace {
// Passing itself as the template argument gives the class its own View base, and so an Instance()
// separate from other views.
class TestView : public ui::View<TestView> {
    RS_COMPONENT(TestView)
};
}  // namespace

TEST_F(WindowTest, ViewIsTheScenesOneInstanceAndFadesLikeAWindow) {
    GameObject* go = Panel("View");
    auto* group = go->AddComponent<CanvasGroup>();
    auto* v = go->AddComponent<TestView>();
    v->m_Group = group;
    v->Init();
    EXPECT_EQ(TestView::Instance(), v);
    v->Show();
    EXPECT_TRUE(Inert(group));
    Seconds(0.35f);
    EXPECT_EQ(group->alpha, 1.f);
    EXPECT_FALSE(Inert(group));
    Destroy(go);
    // The instance is checked a frame after Destroy(), not straight after the call.
    Frames(1);
    EXPECT_EQ(TestView::Instance(), nullptr);
}
