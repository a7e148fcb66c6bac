// The main canvas's panels and the win and lose screens, on the real canvas of the main scene.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "content/Content.h"
#include "economy/MoneyManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/save/Prefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "game/ABTestManager.h"
#include "game/GameController.h"
#include "game/LevelServices.h"
#include "sdk/HouseAd.h"
#include "sdk/Sundrel.h"
#include "ui/CanvasController.h"
#include "ui/LevelBar.h"
#include "ui/LoseScreenController.h"
#include "ui/ScaleWindow.h"
#include "ui/StarProgress.h"
#include "ui/UIData.h"
#include "ui/WinScreenCanvasController.h"

using namespace engine;

namespace {

constexpr float kDt = 1.f / 60.f;

// Vehicles still to come, for the lose screen's offer.
class StubSpawner : public Component, public IVehicleSpawner {
    RS_COMPONENT(StubSpawner)
public:
    // Vehicles left after the one the level was lost on: with three in all, 2 means lost on the
    // first and 0 on the last.
    int left = 0;
    int BusListCount() const override { return left; }
};

// A global because BuildScreens is a plain function handed to the SceneManager and cannot see the
// fixture.
ABTestFlags g_flags;

// The star-chest progression as the win screen sees it: `before` stars, `gain` this level.
class StubStars : public Component, public ui::IStarChestProgress {
    RS_COMPONENT(StubStars)
public:
    int before = 0, gain = 3, size = 10;
    bool reset = false;
    int StarCountIncrement() const override { return gain; }
    // Before a reset this is the total with this level's gain: 4 + 3 = 7 of 10 in the test that
    // fills the bar.
    int CurrentStarCount() const override { return reset ? 0 : before + gain; }
    int StarChestCount() const override { return size; }
    int GetPreviousStarCount() const override { return before; }
    // The cast avoids integer division. The result may exceed 1: 8 + 3 stars of 10 give 1.1.
    float GetNormalizedStarCount() const override { return static_cast<float>(CurrentStarCount()) / size; }
    bool CheckCurrentStarCount() const override { return CurrentStarCount() >= size; }
    void ResetStarCount() override { reset = true; }
};
// When false the scene has no star progression at all, which switches the win screen's star bar
// off.
bool g_stars = false;

void BuildScreens(Scene& scene) {
    auto* ab = GameObject::Create("ABTest")->AddComponent<ABTestManager>();
    ab->flags = g_flags;
    auto* gc = GameObject::Create("GameController")->AddComponent<GameController>();
    gc->isLevel = false;
    GameObject::Create("Spawner")->AddComponent<StubSpawner>();
    if (g_stars) GameObject::Create("Stars")->AddComponent<StubStars>();
    content::BuildCanvas(scene);
}

// Gives each test a fresh runtime, empty in-memory Prefs and a reset GameController and Sundrel,
// since those hold static state that would carry over from one test to the next.
class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_flags = {};
        g_stars = false;
        // Set after the line that restores the defaults, so it holds unless a test changes it
        // before Load.
        g_flags.TestingIncrementalSkins = false;
        GameController::ResetStaticState();
        Prefs::OpenInMemory();
        Prefs::DeleteAll();
        Sundrel::Reset();
        // Fixes the size that the touch tests count on: the middle is (270, 480).
        Screen::SetSize(540, 960);
        rt = std::make_unique<Runtime>();
        SceneManager::Register("ScreensTest", BuildScreens);
    }
    void TearDown() override {
        // The runtime goes first, so the scene's objects are gone before the static state is reset
        // and Prefs is closed.
        rt.reset();
        GameController::ResetStaticState();
        Sundrel::Reset();
        Prefs::Close();
    }
    // Configures the videos, 0.2 s long when available, before the scene is built. A failed ASSERT
    // leaves only Load, not the calling test.
    void Load(bool rewarded) {
        Sundrel::Configure({"", rewarded, "", true, 0.2f});
        SceneManager::LoadSceneNow("ScreensTest");
        Frames(2);
        cc = FindObjectOfType<ui::CanvasController>();
        ASSERT_NE(cc, nullptr);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt->Frame(kDt);
    }
    // Rounds to the nearest frame, so 0.05 s is 3 frames even if the float division lands just
    // below 3.
    void Seconds(float s) { Frames(static_cast<int>(s / kDt + 0.5f)); }
    ui::WinScreenCanvasController* Win() { return cc->levelCompleted->GetComponent<ui::WinScreenCanvasController>(); }
    ui::LoseScreenController* Lose() { return cc->gameOver->GetComponent<ui::LoseScreenController>(); }
    economy::MoneyManager* Money() { return economy::MoneyManager::Instance(); }

    std::unique_ptr<Runtime> rt;
    // A plain pointer into the loaded scene; it is stale once that scene is loaded again.
    ui::CanvasController* cc = nullptr;
};

}  // namespace

// ---- pure rules ----

TEST(UiRules, ShowTimeDropsTheHours) {
    struct Case {
        float seconds;
        const char* text;
    };
    // Fractions are cut and whole hours left out, while days are kept in front: 3661 s is 1 h 1
    // min 1 s and reads 01:01, and 90061 s is one day more than that, less nothing but the hour,
    // and reads 1:01:01.
    const Case cases[] = {{0.f, "00:00"},     {65.7f, "01:05"},   {59.99f, "00:59"},
                          {3599.f, "59:59"},  {3661.f, "01:01"},  {90061.f, "1:01:01"}};
    for (const Case& c : cases) EXPECT_EQ(ui::CanvasController::FormatTime(c.seconds), c.text) << c.seconds;
}

TEST(UiRules, RankingPercentageByLevel) {
    struct Case {
        int level;
        const char* text;
    };
    // The figure climbs from 1 to 85 over the first hundred levels, with 43 half way, then from 85
    // to 99 over the next thousand, with 92 half way at level 600. Outside that range it stays at
    // 1 or 99.
    const Case cases[] = {{1, "You beat 2% of the players"},    {50, "You beat 43% of the players"},
                          {100, "You beat 85% of the players"},  {101, "You beat 85% of the players"},
                          {600, "You beat 92% of the players"},  {1100, "You beat 99% of the players"},
                          {2000, "You beat 99% of the players"}, {-3, "You beat 1% of the players"}};
    for (const Case& c : cases) EXPECT_EQ(ui::WinScreenCanvasController::RankingText(c.level), c.text) << c.level;
}

TEST(UiRules, LevelBarFillStates) {
    using S = ui::EBarState;
    struct Case {
        int idx;
        std::vector<S> states;
    };
    // Slots before the index are Done, the one at it is Selected and later ones are None. An index
    // equal to the slot count selects nothing and leaves all four Done.
    const Case cases[] = {{0, {S::Selected, S::None, S::None, S::None}},
                          {2, {S::Done, S::Done, S::Selected, S::None}},
                          {4, {S::Done, S::Done, S::Done, S::Done}}};
    for (const Case& c : cases)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(ui::LevelBar::StateFor(i, c.idx), c.states[static_cast<size_t>(i)]) << c.idx << " " << i;
}

TEST(UiRules, LeaderBoardTopThreeAndThePlayer) {
    struct Case {
        int count, player;
        std::array<int, 4> entries, places;  // entry -1: row hidden
    };
    // The player is a zero-based index, or -1 when absent, while places count from 1: entry 4 is
    // place 5.
    const Case cases[] = {
        {2, -1, {0, 1, -1, -1}, {1, 2, 0, 0}},  // too few rows: the rest hidden
        {6, 4, {0, 1, 2, 4}, {1, 2, 3, 5}},     // the player below the top three takes row 3
        {6, 1, {0, 1, 2, -1}, {1, 2, 3, 0}},    // already in the top three: row 3 hidden
        {5, -1, {0, 1, 2, 3}, {1, 2, 3, 4}},    // no player: the fourth
    };
    for (const Case& c : cases) {
        auto rows = ui::LeaderBoard1::Rows(c.count, c.player);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(rows[static_cast<size_t>(i)].entry, c.entries[static_cast<size_t>(i)]) << c.count << "/" << c.player << " row " << i;
            // The place of a hidden row is not part of the contract, so it is left unchecked.
            if (c.entries[static_cast<size_t>(i)] >= 0) {
                EXPECT_EQ(rows[static_cast<size_t>(i)].place, c.places[static_cast<size_t>(i)]);
            }
        }
    }
}

TEST(UiRules, SegmentedLevelBar) {
    using B = ui::LevelBar5::BarState;
    // Five entries for 3 segments at -2..2 spacings, the end markers a further delta out.
    const float want3[] = {-2 * 50 - 100, -50, 0, 50, 2 * 50 + 100};
    for (int j = 0; j < 5; ++j) EXPECT_FLOAT_EQ(ui::LevelBar5::EntryX(j, 3, 50, 100), want3[j]);
    // With 4 segments there are 6 entries and the middle falls between two of them, so the inner
    // ones sit at half spacings: entry 1 is 1 - 2.5 = -1.5 spacings out, or -75.
    EXPECT_FLOAT_EQ(ui::LevelBar5::EntryX(1, 4, 50, 100), -1.5f * 50);
    EXPECT_FLOAT_EQ(ui::LevelBar5::EntryX(4, 4, 50, 100), 1.5f * 50);

    // Stage 1, progress 0: one segment, selected; the next marker still to come.
    EXPECT_EQ(ui::LevelBar5::StateOf(0, 0, 1), B::Done);
    // Entry 0 is the start marker and segments count from 1, so with a fill of 0 the first segment
    // is the one in progress.
    EXPECT_EQ(ui::LevelBar5::StateOf(1, 0, 1), B::Selected);
    EXPECT_EQ(ui::LevelBar5::StateOf(2, 0, 1), B::None);
    // Stage 4, progress 0.5 (fill to 2): Done, Done, Selected, None.
    const B want4[] = {B::Done, B::Done, B::Selected, B::None};
    for (int j = 0; j < 4; ++j) EXPECT_EQ(ui::LevelBar5::StateOf(j + 1, 2, 4), want4[j]);
    // The end marker is entry 5 of a four-segment bar. By the rule for segments, one past the fill
    // would be Selected, but a full bar marks its end as Done.
    EXPECT_EQ(ui::LevelBar5::StateOf(5, 4, 4), B::Done);
    EXPECT_FLOAT_EQ(ui::LevelBar2::FillOf(0.5f), 0.5f);
    // A fill this close to the end snaps to exactly 1, so float error cannot leave the bar a
    // sliver short.
    EXPECT_FLOAT_EQ(ui::LevelBar2::FillOf(0.9995f), 1.f);
}

TEST(UiRules, ReviveOfferByCohort) {
    struct Case {
        bool all, onlyLast, notFirst, revived;
        int left, vehicles;
        bool revive;
    };
    // The flags are tried in the order all, onlyLast, notFirst, and one revive in the level rules
    // out another. For onlyLast both 0 and 1 left of three count as the last, but 2 does not.
    const Case cases[] = {
        {false, false, false, false, 0, 3, false},  // no flag: never
        {true, false, false, false, 2, 3, true},     // all the time
        {true, false, false, true, 2, 3, false},     // but once per level
        {false, true, false, false, 2, 3, false},    // only for the last: lost on the first of three
        {false, true, false, false, 0, 3, true},     // lost on the last
        {false, true, false, false, 1, 3, true},
        {false, false, true, false, 3, 3, false},    // not first: nothing done yet
        {false, false, true, false, 1, 3, true},     // a vehicle was completed
        {false, true, true, false, 2, 3, false},     // the first set flag decides
    };
    for (const Case& c : cases) {
        // Made anew for each row, so no flag carries over from the one before.
        ABTestFlags f;
        f.TestingReviveAllTime = c.all;
        f.TestingReviveOnlyForLast = c.onlyLast;
        f.TestingReviveNotFirst = c.notFirst;
        EXPECT_EQ(ui::LoseScreenController::OffersRevive(f, c.revived, c.left, c.vehicles), c.revive)
            << c.all << c.onlyLast << c.notFirst << c.revived << " " << c.left << "/" << c.vehicles;
    }
}

// ---- the canvas ----

TEST_F(ScreensTest, HomePanelShowsTheTapHintAndTheHudPopsItsSlotsIn) {
    Load(false);
    ASSERT_TRUE(cc->panelName && cc->panelTutorial && cc->panelHud);
    EXPECT_TRUE(cc->panelName->activeSelf());
    EXPECT_FALSE(cc->panelHud->activeSelf());
    auto& hints = cc->panelTutorial->transform()->children();
    // Guards the read of hints[2] below, the only hint that is active.
    ASSERT_EQ(hints.size(), 4u);
    for (size_t i = 0; i < hints.size(); ++i) EXPECT_EQ(hints[i]->gameObject()->activeSelf(), i == 2) << i;
    auto* tap = hints[2]->children()[0]->gameObject()->GetComponent<Text>();
    EXPECT_EQ(tap->text, "TAP TO PLAY");

    // The slots must be built before one can be selected, and both happen before ShowHud starts
    // their pop-in.
    cc->RebuildLevelBar(4);
    cc->FillLevelBar(0);
    cc->ShowHud();
    EXPECT_FALSE(cc->panelName->activeSelf());
    EXPECT_TRUE(cc->panelHud->activeSelf());
    ASSERT_EQ(cc->levelBar->m_Bars.size(), 4u);
    // Slot i pops in 0.2 x i + 0.1 s after the HUD shows.
    auto scale = [&](int i) { return cc->levelBar->m_Bars[static_cast<size_t>(i)]->transform()->localScale().x; };
    Seconds(0.05f);
    // 0.05 s is before even slot 0's start at 0.1 s, so the scale has to be exactly zero.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(scale(i), 0.f) << i;
    Seconds(0.2f);  // 0.25 s: slot 0 under way, slot 1 not yet
    EXPECT_GT(scale(0), 0.f);
    EXPECT_EQ(scale(1), 0.f);
    // The last slot starts at 0.2 x 3 + 0.1 = 0.7 s; by 1.75 s it has long settled.
    Seconds(1.5f);
    for (int i = 1; i < 4; ++i) EXPECT_NEAR(scale(i), 1.f, 1e-4f) << i;
    EXPECT_NEAR(scale(0), 1.2f, 1e-4f);  // the slot in service stands out
    EXPECT_EQ(cc->levelBar->m_Bars[0]->State(), ui::EBarState::Selected);

    // Pausing and resuming leaves the bar as it was.
    cc->FillLevelBar(2);
    // ShowPause and HidePause change the game state as well as the panel, so both the state and
    // the bar are checked.
    cc->ShowPause();
    EXPECT_TRUE(GameController::IsPaused());
    cc->HidePause();
    EXPECT_TRUE(GameController::IsPlaying());
    EXPECT_EQ(cc->levelBar->m_Bars[2]->State(), ui::EBarState::Selected);
    EXPECT_EQ(cc->levelBar->m_Bars[1]->State(), ui::EBarState::Done);

    cc->ShowTime(65.7f);
    EXPECT_EQ(cc->textHudTime->text, "01:05");
    // LevelBar0 is the method that writes the label; levelBar0 is the object that carries it.
    cc->LevelBar0(7);
    EXPECT_EQ(cc->levelBar0->GetComponent<ui::LevelBar1>()->textLevel->text, "LEVEL 7");
}

TEST_F(ScreensTest, LeaderBoardListShrinksOnceToItsRows) {
    Load(false);
    GameObject* go = CreateUIObject("Board", cc->transform());
    // Seven places share a height of 700, so each of the four without a player takes 100 off and
    // leaves 300.
    GetRect(go)->SetPlacement({0.5f, 0.5f}, {0, 0}, {300, 700});
    auto* board = go->AddComponent<ui::LeaderBoard2>();
    for (int i = 0; i < 7; ++i) {
        GameObject* row = CreateUIObject("Row", go->transform());
        ui::LeaderBoardUIData d;
        // The image sits on the row object itself, so hiding the image's object hides the whole
        // row.
        d.imageBg1 = row->AddComponent<Image>();
        d.textData = CreateUIObject("Text", row->transform())->AddComponent<Text>();
        board->places.push_back(d);
    }
    ui::LeaderBoardList rows;
    for (const char* n : {"Amy", "Raul", "Ida"}) rows.push_back(std::make_shared<ui::LeaderBoardData>(0.f, n, false, glm::vec4(0),
                                                                                                       glm::vec4(0), glm::vec4(1), glm::vec4(0)));
    // Puts the second entry ahead, which shows that the board orders by score and not by the order
    // given.
    rows[1]->score = 5;
    board->LeaderBoard(rows);
    // Taking off another 400 here would give -100 instead of 300.
    board->LeaderBoard(rows);  // every frame while playing: no further shrinking
    EXPECT_FLOAT_EQ(GetRect(go)->sizeDelta().y, 300.f);
    EXPECT_EQ(board->places[0].textData->text, "5pts Raul");
    // Two entries are tied at 0, and the one added first stays in front.
    EXPECT_EQ(board->places[1].textData->text, "0pts Amy");
    for (int i = 3; i < 7; ++i) EXPECT_FALSE(board->places[static_cast<size_t>(i)].imageBg1->gameObject()->activeSelf()) << i;
}

TEST_F(ScreensTest, WinScreenClaimPaysTwiceMoreOnlyWhenWatched) {
    Load(true);
    GameController::Level = 3;
    Money()->AddMoney(100);  // the level's money, paid in during play
    ui::WinScreenCanvasController* win = Win();
    ASSERT_NE(win, nullptr);
    // The panel is activated before Init and Show, which then work on a live object.
    cc->levelCompleted->Active(true);
    win->Init(100, 3);
    win->Show();
    int closes = 0;
    win->OnClose.Add([&] { ++closes; }, win);
    Frames(1);

    EXPECT_EQ(win->MoneyText->text, "100");
    EXPECT_EQ(win->PercentText->text, "You beat 4% of the players");
    EXPECT_FALSE(win->m_StarChestFillBarParent->activeSelf());  // no star progression here: bar off
    EXPECT_TRUE(win->RVButton->interactable);                   // so the claim is usable at once
    EXPECT_FALSE(win->NoThanksButton->interactable);

    win->ONRVButton();
    Seconds(0.5f);  // the 0.2 s video runs to its end
    // The 100 is already in the bank, so the claim adds twice that: 100 + 2 x 100 = 300.
    EXPECT_DOUBLE_EQ(Money()->CurrentMoney(), 300.0);
    EXPECT_FALSE(win->RVButton->gameObject()->activeSelf());
    // The bank is right as soon as the reward is paid; the label is given a little longer to reach
    // the new total.
    Seconds(0.2f);
    EXPECT_EQ(win->MoneyText->text, "300");

    // A second press of either control only raises OnClose.
    win->ONRVButton();
    win->OnNoThanksClicked(false);
    Seconds(0.5f);
    // One close from the watched claim and one from each of the two later presses. The bank stays
    // at 300, so the reward is paid once.
    EXPECT_EQ(closes, 3);
    EXPECT_DOUBLE_EQ(Money()->CurrentMoney(), 300.0);
}

TEST_F(ScreensTest, WinScreenClaimClosedEarlyGrantsNothing) {
    Load(true);
    Money()->AddMoney(100);
    ui::WinScreenCanvasController* win = Win();
    cc->levelCompleted->Active(true);
    win->Init(100, 3);
    win->Show();
    Frames(1);
    win->ONRVButton();
    // Two frames are enough for the video to open but far short of its 0.2 s, so Close comes
    // before the reward is earned.
    Frames(2);
    auto* ad = FindObjectOfType<HouseAd>();
    ASSERT_NE(ad, nullptr);
    ad->Close();
    Seconds(0.5f);
    EXPECT_DOUBLE_EQ(Money()->CurrentMoney(), 100.0);
    EXPECT_EQ(win->MoneyText->text, "100");
}

TEST_F(ScreensTest, WinScreenDeclineComesLateAndClaimWaitsForAVideo) {
    Load(false);
    ui::WinScreenCanvasController* win = Win();
    cc->levelCompleted->Active(true);
    win->Init(40, 1);
    win->Show();
    Frames(1);
    EXPECT_FALSE(win->RVButton->interactable);  // no video: not usable, and greyed
    EXPECT_EQ(win->RVButton->GetComponent<Image>()->color, win->RVNotAvailableColor);
    // With the frame above this is about 2.72 s after Show, still too early for the decline; 0.2 s
    // later, at about 2.92 s, it must be fully visible and usable.
    Seconds(2.7f);
    EXPECT_FALSE(win->NoThanksButton->interactable);
    EXPECT_LT(win->NoThanksCGroup->alpha, 1.f);
    Seconds(0.2f);
    EXPECT_TRUE(win->NoThanksButton->interactable);
    EXPECT_EQ(win->NoThanksCGroup->alpha, 1.f);
}

TEST_F(ScreensTest, LoseScreenOffersReviveOrSkipAndDeclinesLate) {
    g_flags.TestingReviveOnlyForLast = true;
    Load(true);
    GameController* gc = GameController::Instance();
    // The number of vehicles in the level, which the revive rule compares with the spawner's left.
    gc->lvlBarFillCount = 3;
    auto* spawner = FindObjectOfType<StubSpawner>();
    ui::LoseScreenController* lose = Lose();
    // True only when exactly one of the two offers is visible, and it is the expected one.
    auto shown = [&](bool revive) {
        return lose->ReviveLevelButton->gameObject()->activeSelf() == revive &&
               lose->SkipLevelButton->gameObject()->activeSelf() == !revive;
    };

    spawner->left = 2;  // lost on the first of three
    // Each call decides the offer afresh from the spawner and the controller, so one scene serves
    // all three cases.
    cc->GameOver(0.f, 0.f, 1, ui::LeaderBoardList{});
    EXPECT_TRUE(shown(false));
    EXPECT_TRUE(lose->SkipLevelButton->interactable);
    Seconds(1.9f);
    // Exactly 0 at 1.9 s and exactly 1 at 2.4 s, so the fade starts after the wait and is over
    // within 0.4 s.
    EXPECT_EQ(lose->NoThanksCGroup->alpha, 0.f);  // the decline stays invisible for 2 s
    Seconds(0.5f);
    EXPECT_EQ(lose->NoThanksCGroup->alpha, 1.f);

    spawner->left = 0;  // lost on the last
    cc->GameOver(0.f, 0.f, 1, ui::LeaderBoardList{});
    EXPECT_TRUE(shown(true));
    EXPECT_TRUE(lose->ReviveLevelButton->button()->interactable);

    // With the last vehicle lost, the offer would be a revive again; this flag alone turns it into
    // a skip.
    gc->HasAlreadyRevived = true;  // one revive per level
    cc->GameOver(0.f, 0.f, 1, ui::LeaderBoardList{});
    EXPECT_TRUE(shown(false));
}

TEST_F(ScreensTest, LoseScreenWithoutVideoShowsTheOfferGreyed) {
    g_flags.TestingReviveAllTime = true;
    Load(false);
    ui::LoseScreenController* lose = Lose();
    cc->GameOver(0.f, 0.f, 1, ui::LeaderBoardList{});
    // The cohort decides which offer is shown; a missing video only makes it unusable and does not
    // swap it for the skip.
    EXPECT_TRUE(lose->ReviveLevelButton->gameObject()->activeSelf());
    EXPECT_FALSE(lose->ReviveLevelButton->button()->interactable);
    EXPECT_EQ(lose->ReviveLevelButton->GetComponent<Image>()->color, lose->ReviveLevelButton->m_UnavailaibleColor);
    Seconds(1.f);
    EXPECT_EQ(lose->NoThanksCGroup->alpha, 0.f);  // even with no video, hidden for the first 2 s
}

TEST_F(ScreensTest, WinScreenFillsTheStarBarBeforeOfferingTheClaim) {
    g_stars = true;
    Load(true);
    auto* stars = FindObjectOfType<StubStars>();
    // Set before Init and Show, so the bar starts from 4 of 10 and ends at 4 + 3 = 7.
    stars->before = 4;
    ui::WinScreenCanvasController* win = Win();
    cc->levelCompleted->Active(true);
    win->Init(50, 2);
    win->Show();
    Frames(1);
    EXPECT_TRUE(win->m_StarChestFillBarParent->activeSelf());
    EXPECT_FLOAT_EQ(win->m_StarChestFillBar->fillAmount, 0.4f);
    EXPECT_EQ(win->m_StarChestCountTxt->text, "4 / 10");
    EXPECT_FALSE(win->RVButton->interactable);  // not while the bar has yet to fill

    // The third star lights at 0.5 + 2 x 0.4 = 1.3 s, and the bar starts at 1.5 s, so at this
    // point the stars are done and the claim is still locked.
    Seconds(1.4f);  // the stars have lit 0.4 s apart from 0.5 s
    for (auto& s : win->m_WinStars) EXPECT_TRUE(s->IsLit());
    EXPECT_FALSE(win->RVButton->interactable);
    // Seven stars take 1.05 s, so the bar is full at 2.55 s. The test stands at about 2.87 s by
    // then.
    Seconds(0.4f + 7 * 0.15f);  // from 1.5 s the bar fills for 0.15 s per star held
    EXPECT_FLOAT_EQ(win->m_StarChestFillBar->fillAmount, 0.7f);
    EXPECT_EQ(win->m_StarChestCountTxt->text, "7 / 10");
    EXPECT_TRUE(win->RVButton->interactable);
}

TEST_F(ScreensTest, AFullChestHandsOverInsteadOfTheClaim) {
    g_stars = true;
    Load(true);
    auto* stars = FindObjectOfType<StubStars>();
    // 8 + 3 = 11 reaches the chest size of 10, which turns the end of the fill into a hand-over.
    stars->before = 8;
    ui::WinScreenCanvasController* win = Win();
    int handed = 0;
    // Added before Show, so the signal cannot be missed.
    win->OnStarFillComplete.Add([&] { ++handed; }, win);
    cc->levelCompleted->Active(true);
    win->Init(50, 2);
    win->Show();
    // Even 11 stars at 0.15 s each from 1.5 s end at 3.15 s. Waiting longer also shows that the
    // hand-over is raised once and the claim does not follow.
    Seconds(4.f);
    EXPECT_EQ(handed, 1);
    EXPECT_FALSE(win->RVButton->interactable);
    EXPECT_FALSE(win->m_ScaleWindow->IsVisible());
}

TEST_F(ScreensTest, StarCounterCohortLightsTheStarsButKeepsNone) {
    g_stars = true;
    // This flag overrides the star progression that g_stars puts in the scene: the bar is off, so
    // the claim need not wait for it.
    g_flags.CounterTestingStarSystem = true;
    Load(true);
    auto* stars = FindObjectOfType<StubStars>();
    ui::WinScreenCanvasController* win = Win();
    cc->levelCompleted->Active(true);
    win->Init(50, 2);
    win->Show();
    Frames(1);
    EXPECT_FALSE(win->m_StarChestFillBarParent->activeSelf());
    EXPECT_TRUE(win->RVButton->interactable);
    Seconds(1.6f);
    for (auto& s : win->m_WinStars) EXPECT_TRUE(s->IsLit());
    // The stars are lit for show only; the progression is told to drop its count.
    EXPECT_TRUE(stars->reset);
}

TEST_F(ScreensTest, WatchedReviveRevivesAndWatchedSkipSkips) {
    g_flags.TestingReviveAllTime = true;
    Load(true);
    // The game state is set by hand, as only the panel is opened here and no level is actually
    // lost.
    GameController::SetState(GameState::GameOver);
    cc->GameOver(0.f, 0.f, 1, ui::LeaderBoardList{});
    ui::LoseScreenController* lose = Lose();
    ASSERT_TRUE(lose->ReviveLevelButton->gameObject()->activeSelf());
    cc->gameOver->Revive();
    Seconds(0.5f);  // the 0.2 s video runs to its end
    EXPECT_TRUE(GameController::Instance()->HasAlreadyRevived);
    EXPECT_TRUE(GameController::IsPlaying());
    EXPECT_FALSE(cc->gameOver->gameObject()->activeSelf());
    // The revive also empties the fill image, so the next loss starts from zero.
    EXPECT_EQ(lose->FillImage->fillAmount, 0.f);

    // Lost again in the same level: only the skip. Watched, it counts the level as won.
    GameController::Level = 4;
    GameController::SetState(GameState::GameOver);
    cc->GameOver(0.f, 0.f, 1, ui::LeaderBoardList{});
    ASSERT_TRUE(lose->SkipLevelButton->gameObject()->activeSelf());
    // The same video as before, but HasAlreadyRevived is now set, so the offer is the skip and
    // watching it moves the saved level from 4 to 5.
    lose->OnRVButton();
    Seconds(0.5f);
    EXPECT_EQ(Prefs::GetInt("Level", 0), 5);
}

TEST_F(ScreensTest, SkipClosedEarlyRestartsTheLevel) {
    Load(true);
    GameController::SetState(GameState::GameOver);
    cc->GameOver(0.f, 0.f, 1, ui::LeaderBoardList{});
    // Ref turns null when its object is destroyed. The plain cc would dangle after the reload, so
    // the checks use this and a new lookup instead.
    Ref<ui::CanvasController> before = cc;
    Lose()->OnRVButton();
    Frames(2);
    auto* ad = FindObjectOfType<HouseAd>();
    ASSERT_NE(ad, nullptr);
    ad->Close();
    Frames(10);  // interstitial (none), then the scene loads again
    EXPECT_EQ(before.get(), nullptr);
    EXPECT_NE(FindObjectOfType<ui::CanvasController>(), nullptr);
    EXPECT_EQ(Prefs::GetInt("Level", 0), 0);  // nothing counted as won
}

TEST_F(ScreensTest, EndPanelsLetTouchesThroughUntilTheyHavePoppedIn) {
    Load(true);
    const glm::vec2 centre(270.f, 480.f);
    cc->GameOver(0.f, 0.f, 1, ui::LeaderBoardList{});
    Frames(1);
    EXPECT_FALSE(EventSystem::IsPointerOverUIObject(centre));  // the dim and the growing card take nothing
    Seconds(0.5f);
    EXPECT_TRUE(EventSystem::IsPointerOverUIObject(centre));
    // Hidden before the win panel opens, so that a hit at the same point can only come from the
    // win panel.
    cc->HideGameOver();

    cc->levelCompleted->Active(true);
    // Init without Show is enough for the card to pop in and take touches.
    Win()->Init(10, 2);
    Frames(1);
    EXPECT_FALSE(EventSystem::IsPointerOverUIObject(centre));
    Seconds(0.5f);
    EXPECT_TRUE(EventSystem::IsPointerOverUIObject(centre));
}

TEST_F(ScreensTest, ClaimReportsItsVideoWithTheLevelBonus) {
    namespace fs = std::filesystem;
    // The process id keeps runs at the same time apart, and the directory is emptied first so that
    // an old log cannot add events.
    fs::path dir = fs::temp_directory_path() / ("rs_screens_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Configured here instead of through Load, which passes no directory and so would leave no log
    // to read.
    Sundrel::Configure({"", true, dir.string(), true, 0.2f});
    SceneManager::LoadSceneNow("ScreensTest");
    Frames(2);
    cc = FindObjectOfType<ui::CanvasController>();
    GameController::Level = 5;
    cc->levelCompleted->Active(true);
    Win()->Init(10, 5);
    Frames(1);
    Win()->ONRVButton();
    Seconds(0.5f);

    std::vector<nlohmann::json> rv;
    std::ifstream in(dir / "analytics.jsonl");
    for (std::string line; std::getline(in, line);) {
        auto e = nlohmann::json::parse(line);
        if (e["event"] == "RVStart" || e["event"] == "RVWatched") rv.push_back(e);
    }
    // Exactly one start and one end; it also guards the indexed reads that check their order.
    ASSERT_EQ(rv.size(), 2u);
    for (auto& e : rv) {
        EXPECT_EQ(e["props"]["RVType"], "RVClaim");
        EXPECT_EQ(e["props"]["LevelBonus"], true);  // level 5 is a multiple of 5
    }
    EXPECT_EQ(rv[0]["event"], "RVStart");
    EXPECT_EQ(rv[1]["event"], "RVWatched");
    // Sundrel lets go of its setup before the directory with its log is deleted.
    Sundrel::Reset();
    fs::remove_all(dir);
}
