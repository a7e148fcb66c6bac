// The coin boost, the settings pop-up, the seasonal pop-up and the small widgets. Screens are
// driven in the real main scene by clicks through the hit test; the boost's wall clock is moved
// by the test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "content/Content.h"
#include "economy/MoneyManager.h"
#include "economy/MultiplyCoinButton.h"
#include "economy/MultiplyStateButton.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/save/Prefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/GameController.h"
#include "game/SettingsManager.h"
#include "game/main_scene.h"
#include "game/ui_click.h"
#include "sdk/Sundrel.h"
#include "ui/HalloweenPopUp.h"
#include "ui/PopUpSettings.h"
#include "ui/SmallWidgets.h"
#include "ui/Window.h"

namespace fs = std::filesystem;
using economy::MultiplyCoinButton;

namespace {

// Checks the boost, the two pop-ups and the small widgets at two levels. The ExtraScreens tests
// boot the main scene, where Launch starts the app again on the same Prefs and Play taps through
// to gameplay, so what one launch saves can be checked in the next. Boost time comes from a clock
// the test sets, while fades and videos advance with frames. The SmallWidgets tests skip that
// scene and step a bare Runtime with one canvas, and BoostText checks the boost's text functions
// alone.
constexpr float kDt = 1.f / 60.f;

class ExtraScreens : public main_scene::MainScene {
protected:
    ExtraScreens() { settings.launch = false; }
    void SetUp() override {
        MainScene::SetUp();
        // Whole milliseconds, as the saved start keeps them.
        now_ = std::chrono::time_point_cast<std::chrono::milliseconds>(MultiplyCoinButton::Clock());
        // The lambda reads now_ at each call, so assigning now_ moves the boost's time at once;
        // running frames leaves it where it is.
        MultiplyCoinButton::Clock = [this] { return now_; };
    }
    void TearDown() override {
        MainScene::TearDown();
        // Clock is static and its test version holds a pointer to this fixture, so it must be
        // replaced before the fixture is destroyed.
        MultiplyCoinButton::Clock = [] { return std::chrono::system_clock::now(); };
    }
    // A fresh app start on the same saved data.
    void Launch(bool rewarded = true) {
        // Set before the base Launch and Boot, so that the start already runs with this choice.
        settings.rewarded = rewarded;
        MainScene::Launch();
        Boot();
    }
    void Play() {
        engine::Input::Queue({engine::PointerAction::Press, {270.f, 560.f}});
        engine::Input::Queue({engine::PointerAction::Release, {270.f, 560.f}});
        Frames(2);
        // A failed ASSERT here leaves only Play, not the test that called it, so later checks may
        // fail as a consequence.
        ASSERT_TRUE(GameController::IsPlaying());
        Frames(20);  // windows fade in
    }
    bool Click(engine::GameObject* go) { return uiclick::Click(go, [this] { Frames(1); }); }
    bool Click(const char* name) { return Click(engine::GameObject::Find(name)); }
    double Multiplier() { return economy::MoneyManager::Instance()->CurrentMultiplierValue(); }
    // Looked up anew on each call, because a pointer kept across Launch would belong to the
    // earlier scene.
    MultiplyCoinButton* Boost() { return engine::FindObjectOfType<MultiplyCoinButton>(true); }
    std::string Countdown() { return Boost()->m_OnMultiplyButton->m_MultiplyTimeTxt->text; }
    // Analytics events named `name` about the coin boost's video.
    int BoostEvents(const std::string& name) {
        // Reads the whole log from its start each time, so the result is a running total and not
        // the events since the last call. A log that cannot be opened counts as 0. Both fragments
        // must stand on the same line, written without a space after the colon.
        std::ifstream in(dir / "analytics.jsonl");
        int n = 0;
        for (std::string line; std::getline(in, line);)
            if (line.find("\"event\":\"" + name + "\"") != std::string::npos &&
                line.find("\"RVType\":\"RVBoostMultiply\"") != std::string::npos)
                ++n;
        return n;
    }

    // The time the boost sees. It moves only when a test assigns it.
    MultiplyCoinButton::TimePoint now_;
};

// The boost lasts 120 s of clock time and is saved as its start, so what is left after a restart
// is 120 s minus the time since that start.
TEST_F(ExtraScreens, ABoostBoughtWithAVideoMultipliesCountsDownAndResumesAfterARestart) {
    Launch();
    Play();
    ASSERT_NE(Boost(), nullptr);
    EXPECT_DOUBLE_EQ(Multiplier(), 1.0);
    ASSERT_TRUE(Click(Boost()->gameObject())) << "the boost button is on the HUD and takes the click";
    EXPECT_EQ(BoostEvents("RVStart"), 1);
    Frames(40);  // the 0.5 s house video runs to its end
    EXPECT_EQ(BoostEvents("RVWatched"), 1);
    EXPECT_DOUBLE_EQ(Multiplier(), 2.0);
    // All later times are set relative to this start, so they don't add up errors from the steps
    // between.
    const auto start = now_;
    ASSERT_TRUE(engine::Prefs::HasKey("RVMultiplyTimer"));
    EXPECT_EQ(MultiplyCoinButton::ParseLocal(engine::Prefs::GetString("RVMultiplyTimer")).value(),
              std::chrono::time_point_cast<std::chrono::milliseconds>(start));
    EXPECT_EQ(Countdown(), "02:00");
    // 1.5 s gone leaves 118.5 s. The fraction is dropped, hence 01:58; the frames below are needed
    // because the label changes only on a tick.
    now_ += std::chrono::milliseconds(1500);
    Frames(61);  // the countdown ticks once a second
    EXPECT_EQ(Countdown(), "01:58");
    EXPECT_TRUE(Boost()->m_OnMultiplyButton->m_Window->IsVisible());
    EXPECT_FALSE(Boost()->m_OffMultiplyButton->m_Window->IsVisible());

    // Closed 30 s in, opened again 60 s later: about 30 s left.
    now_ = start + std::chrono::seconds(90);
    Launch();
    Play();  // the HUD and its button come with play
    EXPECT_DOUBLE_EQ(Multiplier(), 2.0) << "the saved boost resumes";
    EXPECT_EQ(Countdown(), "00:30");
    // One second past the end. The label and the multiplier follow at the next tick, so frames
    // must run before the check.
    now_ = start + std::chrono::seconds(121);
    Frames(65);
    EXPECT_DOUBLE_EQ(Multiplier(), 1.0) << "the boost ends once its time is up";
    EXPECT_FALSE(Boost()->m_ShouldUpdateTimer);

    // Opened after the boost ran out while the game was closed: nothing runs.
    now_ = start + std::chrono::seconds(600);
    // 600 s after the start is far beyond the 120 s, so the saved start is still readable but must
    // not bring the boost back.
    Launch();
    Play();
    EXPECT_DOUBLE_EQ(Multiplier(), 1.0);
    EXPECT_TRUE(Boost()->m_OffMultiplyButton->m_Window->IsVisible());
}

TEST_F(ExtraScreens, AClockSetBackOrAnUnreadableSavedStartRestoresNoBoost) {
    struct Case {
        const char* what;
        std::string saved;
        bool keptAside;
    };
    // The future start parses well but has to be refused: taken at face value, an hour ahead would
    // leave 120 + 3600 = 3720 s of boost. The other two cannot be read as a time at all, month 13
    // included.
    const Case cases[] = {
        {"a start in the future", MultiplyCoinButton::FormatLocal(now_ + std::chrono::hours(1)), false},
        {"text that is no date", "soon", true},
        {"a date with a bad month", "2026-13-01 10:00:00.000", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's start and its copy under the second key. It must come before
        // SetString, which would otherwise be wiped too.
        engine::Prefs::DeleteAll();
        engine::Prefs::SetString("RVMultiplyTimer", c.saved);
        Launch();
        Play();
        EXPECT_DOUBLE_EQ(Multiplier(), 1.0);
        EXPECT_FALSE(Boost()->m_ShouldUpdateTimer);
        // Text that could not be read is kept word for word under a second key. The future start
        // was readable, so nothing is put there.
        EXPECT_EQ(engine::Prefs::GetString("RVMultiplyTimer.unreadable"), c.keptAside ? c.saved : "");
    }
    // Without rewarded videos the button is hidden and a saved boost waits.
    engine::Prefs::DeleteAll();
    // This start has its full 120 s left, so a multiplier of 1 below can only come from the
    // missing videos.
    engine::Prefs::SetString("RVMultiplyTimer", MultiplyCoinButton::FormatLocal(now_));
    Launch(false);
    Play();
    EXPECT_DOUBLE_EQ(Multiplier(), 1.0);
    EXPECT_FALSE(Boost()->m_Window->IsVisible());
}

// Fractions are cut, not rounded, and hours are dropped: 3699.99 becomes 3699 s, which is 61 min
// 39 s and shows as 01:39.
TEST(BoostText, CountdownShowsMinutesAndSecondsOfTheRemainingTime) {
    struct Case {
        double remaining;
        const char* text;
    } cases[] = {{119.98, "01:59"}, {3699.99, "01:39"}, {59.5, "00:59"}, {0.2, "00:00"}};
    for (const Case& c : cases) EXPECT_EQ(economy::OnMultiplyButton::TimeText(c.remaining), c.text) << c.remaining;
    // The saved form reads back to the same local time (to the millisecond).
    const auto t = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    // t was cut to milliseconds first, since the saved text holds no finer digits and the
    // comparison is exact.
    EXPECT_EQ(MultiplyCoinButton::ParseLocal(MultiplyCoinButton::FormatLocal(t)).value(), t);
}

TEST_F(ExtraScreens, SettingsOpenFromHomeAndPauseAndTheTogglesSaveAndShowTheirKeys) {
    Launch();
    auto* panel = ui::PopUpSettings::Instance();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->IsVisible()) << "the scene starts with the panel closed";
    ASSERT_TRUE(Click("SettingsButton"));  // the home screen's gear
    Frames(20);
    ASSERT_TRUE(panel->IsVisible());
    // These pointers stay in use to the end of the test, which works because it never launches
    // again.
    auto* haptic = engine::FindObjectOfType<ui::HapticToggle>();
    auto* sound = engine::FindObjectOfType<ui::SoundToggle>();
    EXPECT_TRUE(haptic->m_Toggle->isOn()) << "first run: both on";
    EXPECT_TRUE(sound->m_Toggle->isOn());

    ASSERT_TRUE(Click(haptic->gameObject()));
    // The default passed here is the opposite of the expected value, so a key that was never
    // written fails the check. The later check for 1 passes 0 for the same reason.
    EXPECT_EQ(engine::Prefs::GetInt("HapticActive", 1), 0);
    EXPECT_FALSE(SettingsManager::HapticOn()) << "vibrations stop at once";
    ASSERT_TRUE(Click(sound->gameObject()));
    EXPECT_EQ(engine::Prefs::GetInt("SoundActive", 1), 0);
    ASSERT_TRUE(Click("CloseSettingsButton"));
    Frames(20);
    EXPECT_FALSE(panel->IsVisible());

    // From the pause panel during play; the rows show what was saved.
    Play();
    ASSERT_TRUE(Click("PauseButton"));
    Frames(5);
    ASSERT_TRUE(GameController::IsPaused());
    // Reached by its path because the home screen's gear has the same name, and a search by name
    // alone could return that one.
    engine::GameObject* pausedGear = engine::GameObject::Find("PanelPaused")->transform()->Find("Card/SettingsButton")->gameObject();
    ASSERT_TRUE(Click(pausedGear));
    Frames(20);
    ASSERT_TRUE(panel->IsVisible());
    EXPECT_FALSE(haptic->m_Toggle->isOn());
    EXPECT_FALSE(sound->m_Toggle->isOn());
    ASSERT_TRUE(Click(haptic->gameObject()));
    EXPECT_EQ(engine::Prefs::GetInt("HapticActive", 0), 1);
    EXPECT_TRUE(SettingsManager::HapticOn());

    // Themes: the first is in use; the second tints the same parts.
    auto* head = engine::FindObjectOfType<ui::MainSettingsColor>();
    ASSERT_NE(head, nullptr);
    // Guards the two indexed reads below.
    ASSERT_EQ(head->m_ThemesData.size(), 2u);
    EXPECT_EQ(head->m_Image->color, head->m_ThemesData[0]->m_MainColor);
    ui::ApplySettingsTheme(panel->gameObject(), 1);
    EXPECT_EQ(head->m_Image->color, head->m_ThemesData[1]->m_MainColor);
}

// The panel depends on two saved values: Level must have reached 5, and HalloweenPopUp must not be
// set. Each is written before a Launch, since the choice is made as the scene starts.
TEST_F(ExtraScreens, TheSeasonalPanelGreetsReturningPlayersOnceUntilDismissed) {
    engine::Prefs::SetInt("Level", 4);
    Launch();
    auto* pop = engine::FindObjectOfType<ui::HalloweenPopUp>(true);
    ASSERT_NE(pop, nullptr);
    EXPECT_FALSE(pop->gameObject()->activeSelf()) << "new players never see it";

    engine::Prefs::SetInt("Level", 5);
    Launch();
    // The earlier pointer went with the old scene, so the panel is looked up again after every
    // Launch.
    pop = engine::FindObjectOfType<ui::HalloweenPopUp>(true);
    ASSERT_TRUE(pop->gameObject()->activeSelf());
    EXPECT_TRUE(pop->m_Window->IsVisible());
    Frames(40);  // the control has bounced in from the left
    EXPECT_NEAR(pop->m_GotItButton->localPosition().x, 0.f, 1.f);
    ASSERT_TRUE(Click("GotItButton"));
    EXPECT_EQ(engine::Prefs::GetInt("HalloweenPopUp"), 1);
    Frames(30);
    EXPECT_FALSE(pop->m_Window->IsVisible());

    // Level is still 5 here, so only the saved dismissal keeps the panel away.
    Launch();
    pop = engine::FindObjectOfType<ui::HalloweenPopUp>(true);
    EXPECT_FALSE(pop->gameObject()->activeSelf()) << "dismissed for good";
}

// ---- Widgets on a small canvas ----

struct WidgetStage {
    // Declared before canvas because members are initialised in this order, and the canvas has to
    // be created inside a running Runtime.
    engine::Runtime rt;
    engine::Canvas* canvas = engine::CreateCanvas("Canvas");
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt.Frame(kDt);
    }
};

// With a duration of 1 s and 60 frames a second, the text is gone at frame 60 and back at frame
// 120. After one frame a straight fade would stand at 1 - 1/60 = 0.983, just above the first
// limit.
TEST(SmallWidgets, BlinkTextFadesOutAndBackOverTwiceItsDuration) {
    WidgetStage s;
    auto* go = engine::CreateUIObject("Label", s.canvas->transform());
    auto* text = go->AddComponent<engine::Text>();
    auto* blink = go->AddComponent<ui::BlinkText>();
    blink->duration = 1.f;
    s.Frames(1);
    EXPECT_GT(text->color.a, 0.97f);
    s.Frames(59);
    EXPECT_LT(text->color.a, 0.03f);
    s.Frames(60);
    EXPECT_GT(text->color.a, 0.95f);
}

TEST(SmallWidgets, TheTutorialHandRunsItsCurveInALoop) {
    WidgetStage s;
    auto* points = engine::GameObject::Create("Points");
    const glm::vec3 control[] = {{0, 0, 0}, {10, 5, 0}, {20, -5, 0}, {30, 0, 0}};
    // The children's order under Points is the order of the control points along the curve.
    for (const glm::vec3& c : control) engine::GameObject::Create("P", points->transform())->transform()->SetPosition(c);
    auto* hand = engine::GameObject::Create("Hand")->AddComponent<ui::TutorialInfinityHand>();
    hand->points = points->transform();
    s.Frames(1);
    ASSERT_EQ(hand->smoothCurve.size(), 40u);
    EXPECT_EQ(hand->smoothCurve.front(), control[0]);
    EXPECT_EQ(hand->smoothCurve.back(), control[3]);
    // Taken after one frame, once the curve exists. The hand moves one of its 40 points per frame,
    // so 40 more frames bring it to the same point.
    const glm::vec3 first = hand->transform()->position();
    s.Frames(40);
    EXPECT_EQ(hand->transform()->position(), first) << "back at its start every 40 frames";
}

TEST(SmallWidgets, FlexibleUITintsByIndexAndFallsBackToTheFirstEntry) {
    WidgetStage s;
    auto style = std::make_shared<ui::FlexibleUIData>();
    style->colors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    auto* img = engine::CreateUIObject("Img", s.canvas->transform());
    img->AddComponent<engine::Image>();
    auto* f = img->AddComponent<ui::FlexibleUIType>();
    f->skinData = style;
    // Only indices 0 to 2 exist, so 5 must give the first colour, red.
    f->colorIdx = 5;
    f->OnSkinUI();
    EXPECT_EQ(img->GetComponent<engine::Image>()->color, glm::vec4(1, 0, 0, 1));
    auto* lbl = engine::CreateUIObject("Lbl", s.canvas->transform());
    auto* t = lbl->AddComponent<engine::Text>();
    t->color = {1, 1, 1, 0.25f};
    auto* g = lbl->AddComponent<ui::FlexibleUIType>();
    g->skinData = style;
    g->type = ui::FlexibleUIType::UIType::TextColor;
    g->colorIdx = 2;
    // Keeps the text's own alpha: entry 2 is opaque blue, but the 0.25 set above survives.
    g->isAplha = true;
    g->OnSkinUI();
    EXPECT_EQ(t->color, glm::vec4(0, 0, 1, 0.25f));
}

TEST(SmallWidgets, HitTestProgressBarAndTheOneTimeCoinMultiplier) {
    WidgetStage s;
    // Sundrel's setup outlives a test, so whatever an earlier one left is dropped first.
    Sundrel::Reset();
    Sundrel::Configure({"", true, "", true, 0.2f});
    auto* money = engine::GameObject::Create("MoneyManager")->AddComponent<economy::MoneyManager>();
    auto* box = engine::CreateUIObject("Offer", s.canvas->transform());
    engine::GetRect(box)->SetPlacement({0.5f, 0.5f}, {0, 0}, {300, 120});
    box->AddComponent<engine::Image>();
    box->AddComponent<engine::Button>();
    // As the box's first child this is what GetChild(0) returns below, the part that must be
    // hidden after the claim.
    auto* badge = engine::CreateUIObject("Badge", box->transform());
    (void)badge;
    auto* coins = box->AddComponent<economy::CoinMultiplierButton>();
    s.Frames(2);
    EXPECT_FALSE(ui::UIUtils::IsPointerOverUIObject({5.f, 5.f, 0.f})) << "empty screen";
    EXPECT_TRUE(ui::UIUtils::IsPointerOverUIObject({270.f, 480.f, 0.f})) << "over the image";

    money->AddMoney(50);
    const double before = money->CurrentMoney();
    ASSERT_TRUE(uiclick::Click(box, [&] { s.Frames(1); }));
    // 30 frames are 0.5 s, enough for the 0.2 s video.
    s.Frames(30);  // the video runs to its end
    EXPECT_DOUBLE_EQ(money->CurrentMoney(), before + 50 * coins->multiplier);
    EXPECT_FALSE(box->transform()->GetChild(0)->gameObject()->activeSelf()) << "the offer is gone";

    auto* vehicle = engine::GameObject::Create("Bus");
    vehicle->transform()->SetPosition({4, 0, 2});
    auto* barGo = engine::GameObject::Create("Bar");
    auto* bar = barGo->AddComponent<ui::ProgressBar>();
    bar->busTf = vehicle->transform();
    bar->fillImg = box->GetComponent<engine::Image>();
    // The test wires the vehicle and the image itself, so it also marks the bar as ready.
    bar->isInit = true;
    bar->Fill(0.4f);
    s.Frames(1);
    // The bar sits at the vehicle's position plus (0, 1, -3).
    EXPECT_EQ(barGo->transform()->position(), glm::vec3(4, 1, -1));
    EXPECT_FLOAT_EQ(box->GetComponent<engine::Image>()->fillAmount, 0.4f);
    // The bar notices the loss while frames run and removes itself, so bar and barGo must not be
    // used after this; the check goes by name.
    engine::Destroy(vehicle);
    s.Frames(2);
    EXPECT_EQ(engine::GameObject::Find("Bar"), nullptr) << "the bar goes with its vehicle";
    Sundrel::Reset();
}

}  // namespace
