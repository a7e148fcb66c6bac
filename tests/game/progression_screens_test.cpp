// The skin shop strip and the star chest window on their real content.
#include <fmt/format.h>

#include "content/Content.h"
#include "content/progression/ProgressionContent.h"
#include "economy/IncrementalCanvasManager.h"
#include "economy/SkinSlot.h"
#include "economy/StarChestManager.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "progression_fixture.h"
#include "ui_click.h"
#include "sdk/HouseAd.h"
#include "ui/StarCard.h"
#include "ui/StarChestWindow.h"

using namespace engine;
using namespace progression_test;
using economy::IncrementalCanvasManager;
using economy::SkinSlot;

namespace {

// Runs the skin shop strip and the star chest window in a scene made by the content builders, and
// steps it frame by frame. The globals carry a test's flags and skins into BuildStage, a plain
// function that the scene manager calls with nothing but the scene. They must therefore be filled
// before Load, which sets up the video service, loads the stage and picks up the new shop and
// inventory. The tests then press buttons or call handlers, let time pass, and compare the widgets
// with the skins, the bank and the saved values.
ABTestFlags g_flags;
std::vector<SkinSpec> g_skins;
std::function<void(economy::InventoryManager&)> g_prepare;

// The flags are copied into the manager here, so a change to g_flags after Load does not reach the
// running stage; a test that needs another flag writes to ABTestManager::Instance() instead.
void BuildStage(Scene& scene) {
    GameObject::Create("ABTest")->AddComponent<ABTestManager>()->flags = g_flags;
    GameObject::Create("Money")->AddComponent<economy::MoneyManager>();
    auto* inv = GameObject::Create("Inventory")->AddComponent<economy::InventoryManager>();
    inv->SkinParameter = Catalogue(g_skins);
    content::BuildProgression(scene);
    content::BuildIncrementalSkin(scene);
}

class ScreensStage : public Stage {
protected:
    // The globals outlive a fixture, so they are reset for each test; otherwise one test's
    // catalogue would leak into the next.
    void SetUp() override {
        Stage::SetUp();
        g_flags = {};
        g_skins = FourSkins();
        Screen::SetSize(540, 960);
        SceneManager::Register("ProgressionStage", BuildStage);
    }
    // With rewarded set, a video is available and lasts 0.2 s, which the waits in the tests build
    // on. Calling it again replaces shop and inv, so slots or skins fetched earlier must be looked
    // up anew.
    void Load(bool rewarded) {
        Sundrel::Configure({"", rewarded, "", true, 0.2f});
        SceneManager::LoadSceneNow("ProgressionStage");
        Frames(2);
        shop = IncrementalCanvasManager::Instance();
        inv = economy::InventoryManager::instance.get();
        ASSERT_NE(shop, nullptr);
        ASSERT_NE(inv, nullptr);
        ASSERT_EQ(shop->slots.size(), g_skins.size());
    }
    // The index follows the catalogue: 0 is the default skin "a", 1 is "b". It is not
    // range-checked; Load has asserted one slot per skin.
    SkinSlot* Slot(int i) { return shop->slots[static_cast<size_t>(i)].get(); }
    economy::MoneyManager* Money() { return economy::MoneyManager::Instance(); }
    std::string PriceText(int i) { return Slot(i)->buyOrUpdateButtonText->text; }
    // A player's click on a slot's buy button (through the hit test), with the strip up.
    void ClickBuy(int i) {
        // The hit test needs the button at its final place on screen, so a hidden strip is raised
        // first and given 0.5 s, longer than its slide. The strip stays up for later clicks.
        if (!shop->IsIncrementalUiShown()) {
            shop->ShowIncrementalUI();
            Seconds(0.5f);
        }
        ASSERT_TRUE(uiclick::Click(Slot(i)->buyOrUpgradeButton->gameObject(), [this] { Frames(1); }))
            << "slot " << i << " buy button covered by " << uiclick::TopAt(Slot(i)->buyOrUpgradeButton->GetComponent<RectTransform>()->screenRect().center());
    }

    IncrementalCanvasManager* shop = nullptr;
    economy::InventoryManager* inv = nullptr;
};

}  // namespace

TEST_F(ScreensStage, BuyingAndUpgradingCostTheCurvePriceAndCountTheTextUp) {
    Load(false);
    Seconds(0.5f);
    SkinSlot* b = Slot(1);
    EXPECT_EQ(PriceText(1), "66");  // a locked skin sits at level 1: base 60 x 1.1
    EXPECT_FALSE(b->buyOrUpgradeButton->interactable);  // an empty bank
    ClickBuy(1);
    EXPECT_FALSE(inv->GetSkinList()[1]->unlocked);  // cannot pay: nothing happens

    // The 5 on top of the price is what must remain in the bank, which shows that exactly the
    // price was taken.
    const double price = economy::MoneyManager::GetPrice(60, 1);
    Money()->AddMoney(price + 5);
    Frames(1);
    EXPECT_TRUE(b->buyOrUpgradeButton->interactable);
    ClickBuy(1);
    EXPECT_TRUE(inv->GetSkinList()[1]->unlocked);
    EXPECT_EQ(Prefs::GetInt(economy::InventoryManager::UNLOCKED_SKIN + std::string("b"), 0), 1);  // saved
    EXPECT_DOUBLE_EQ(Money()->CurrentMoney(), 5.0);
    EXPECT_TRUE(b->CoinReward->activeSelf());

    // Upgrading the default skin: the price text counts from the old to the new price.
    Money()->AddMoney(1000);
    const double before = economy::MoneyManager::GetPrice(10, 1), after = economy::MoneyManager::GetPrice(10, 2);
    Seconds(0.5f);
    EXPECT_EQ(PriceText(0), fmt::format("{}", before));
    ClickBuy(0);
    EXPECT_EQ(inv->GetSkin("a")->level, 2);
    EXPECT_EQ(Prefs::GetInt(economy::InventoryManager::SKIN_LEVEL + std::string("a"), 0), 2);
    Frames(8);  // 0.15 s of a 0.3 s count (the click took one frame of it)
    // The count runs on the skin's own currentPrice, not just on the label, so halfway through it
    // holds a number between the two prices.
    const double mid = inv->GetSkin("a")->currentPrice;
    EXPECT_GT(mid, before);
    EXPECT_LT(mid, after);
    Seconds(0.3f);
    EXPECT_EQ(PriceText(0), fmt::format("{}", after));
    // The bank held 5 + 1000, and the upgrade from level 1 costs the level 1 price; the new price
    // applies to the next upgrade only.
    EXPECT_DOUBLE_EQ(Money()->CurrentMoney(), 1005.0 - before);
}

// With the flag off, the level decides: 3 and 6 give a video, 4 does not. With the flag on, level
// 4 gives one too, because the empty bank cannot pay. The bank stays empty throughout, so an
// interactable button can only come from the video offer.
TEST_F(ScreensStage, VideoPurchaseRuleByLevelAndCohort) {
    struct Case {
        bool rvIfNoMoney;
        int level;
        bool owned, expected;
    };
    // The default skin is the newest owned skin in these cases.
    const Case cases[] = {
        {false, 3, true, true}, {false, 4, true, false}, {false, 6, true, true},
        {true, 4, true, true},  // cannot pay and owned: a video
    };
    for (const Case& c : cases) {
        Load(true);
        ABTestManager::Instance()->flags.TestingRvIfNoMoney = c.rvIfNoMoney;  // the run's flags live on
        // Writing the level directly bypasses the upgrade path, so Refresh has to be called for
        // the slot to work out its offer again.
        inv->GetSkin("a")->level = c.level;
        shop->Refresh();
        EXPECT_EQ(Slot(0)->_isRV, c.expected) << c.level << " " << c.rvIfNoMoney;
        EXPECT_EQ(Slot(0)->RVBuy->activeSelf(), c.expected);
        EXPECT_EQ(Slot(0)->buyOrUpgradeButton->interactable, c.expected);  // the bank is empty
        if (c.rvIfNoMoney) {
            EXPECT_FALSE(Slot(1)->_isRV);  // a locked skin is never offered by video
        }
        // Lets go of this case's inventory before the next turn of the loop builds the stage
        // again, as Load takes its pointer from this static.
        economy::InventoryManager::instance = nullptr;
    }
}

TEST_F(ScreensStage, VideoPurchaseGrantsOnlyWhenWatched) {
    Load(true);
    // Level 3 is one that offers a video with the flag off and no money in the bank.
    inv->GetSkin("a")->level = 3;
    shop->Refresh();
    ASSERT_TRUE(Slot(0)->_isRV);
    Slot(0)->OnBuyOrUpgradeButton();
    // Two frames are enough for the video to open but far short of its 0.2 s, so the Close below
    // comes before the end.
    Frames(2);
    auto* ad = FindObjectOfType<HouseAd>();
    ASSERT_NE(ad, nullptr);
    ad->Close();  // closed early
    Seconds(0.3f);
    EXPECT_EQ(inv->GetSkin("a")->level, 3);
    Slot(0)->OnBuyOrUpgradeButton();
    Seconds(0.6f);  // watched to its end
    EXPECT_EQ(inv->GetSkin("a")->level, 4);
    EXPECT_DOUBLE_EQ(Money()->CurrentMoney(), 0.0);
}

TEST_F(ScreensStage, MaximumLevelStopsUpgradesAndShowsTheBadge) {
    Load(false);
    Money()->AddMoney(1e9);
    auto a = inv->GetSkin("a");
    a->level = 9;
    shop->Refresh();
    // Calls the handler directly, without the pointer, so the strip need not be up as it must for
    // ClickBuy.
    Slot(0)->OnBuyOrUpgradeButton();
    EXPECT_EQ(a->level, 10);
    Seconds(1.5f);  // the celebration
    EXPECT_TRUE(Slot(0)->m_MaxLevelPanel->activeSelf());
    EXPECT_FALSE(Slot(0)->buyOrUpgradeButton->interactable);
    EXPECT_FALSE(Slot(0)->CoinBuy->activeSelf());
    // Read after the last upgrade has been paid, so any later difference could only come from the
    // extra click.
    const double bank = Money()->CurrentMoney();
    Slot(0)->buyOrUpgradeButton->Click();
    EXPECT_EQ(a->level, 10);
    EXPECT_DOUBLE_EQ(Money()->CurrentMoney(), bank);
}

TEST_F(ScreensStage, StripSlidesAndScrollsPastTheMaxedSkins) {
    Load(false);
    for (const char* id : {"b", "c", "d"}) inv->UnlockSkin(id);
    // With "a", "b" and "c" at the maximum, "d" is the first skin that can still be upgraded, and
    // the strip should open on it.
    for (int i = 0; i < 3; ++i) inv->GetPlayerSkinList()[static_cast<size_t>(i)]->level = 10;
    const float hiddenY = shop->ScrollView->anchoredPosition().y;
    EXPECT_FLOAT_EQ(hiddenY, shop->UIYOffset - content::kStripHeight);

    shop->ShowIncrementalUI();
    EXPECT_TRUE(shop->IsIncrementalUiShown());
    // No frame has passed since the call, so the content jumps to its scroll position at once
    // while the strip itself slides. Three maxed skins mean three steps of a slot's width plus a
    // gap of 20.
    EXPECT_FLOAT_EQ(shop->m_Content->transform()->localPosition().x, -(content::kSlotWidth + 20.f) * 3.f);
    shop->OnHideOrShowButton();  // during the slide: ignored
    Seconds(0.4f);
    EXPECT_TRUE(shop->IsIncrementalUiShown());
    EXPECT_NEAR(shop->ScrollView->anchoredPosition().y, 0.f, 0.01f);
    EXPECT_EQ(shop->ShopButtonText->text, "CLOSE");

    shop->OnHideOrShowButton();
    EXPECT_TRUE(shop->IsIncrementalUiShown());  // until the slide ends
    Seconds(0.4f);
    EXPECT_FALSE(shop->IsIncrementalUiShown());
    EXPECT_NEAR(shop->ScrollView->anchoredPosition().y, hiddenY, 0.01f);
    EXPECT_EQ(shop->ShopButtonText->text, "SHOP");
}

namespace {

class ChestStage : public ScreensStage {
protected:
    ui::StarChestWindow* Window() { return ui::StarChestWindow::Instance(); }
    // Builds a hand in the order given, from the skins of the loaded inventory, so Load must come
    // first. A repeated id gives one card per entry; an id not in the catalogue gives none.
    std::vector<economy::PickedSkinData> Hand(const std::vector<std::pair<const char*, int>>& cards) {
        std::vector<economy::PickedSkinData> h;
        for (auto& [id, n] : cards)
            for (const auto& s : inv->GetSkinList())
                if (s->id == id) h.push_back({s, n});
        return h;
    }
};

}  // namespace

TEST_F(ChestStage, RowsOfThreeCards) {
    Load(false);
    struct Case {
        int cards;
        std::vector<int> rows;
    };
    // A row takes up to three cards and the rest start a new one: 4 cards make a row of 3 and a
    // row of 1.
    const Case cases[] = {{3, {3}}, {4, {3, 1}}, {1, {1}}};
    for (const Case& c : cases) {
        std::vector<std::pair<const char*, int>> spec(static_cast<size_t>(c.cards), {"a", 1});
        Window()->OnStarChestReached(Hand(spec));
        Frames(1);
        ASSERT_EQ(Window()->RowCount(), static_cast<int>(c.rows.size())) << c.cards;
        int r = 0;
        for (Transform* row : Window()->m_VerticalGroup->children())
            EXPECT_EQ(row->childCount(), c.rows[static_cast<size_t>(r++)]) << c.cards;
        // Closing empties the rows after a delay; without the wait the next hand would meet the
        // cards of this one.
        Window()->OnContinueButton(false);
        Seconds(0.8f);
        EXPECT_EQ(Window()->RowCount(), 0);
    }
}

TEST_F(ChestStage, OpenedChestRevealsCardsThenOffersContinueAndGrants) {
    Load(true);
    auto a = inv->GetSkin("a");
    // Level 8 plus a card of 3 would be 11, past the maximum of 10, so the card must end on its
    // full bar.
    a->level = 8;
    auto* mgr = economy::StarChestManager::Instance();
    ASSERT_NE(mgr, nullptr);
    // -1 stands for "not raised yet"; the listener stores 1 for true and 0 for false, so a report
    // of false is not mistaken for silence.
    int continued = -1;
    Window()->OnStarCardContinue().Add([&](bool ok) { continued = ok; });
    // The manager's own hand: it grants what the window reports.
    mgr->m_StarCardsData = {2, 3, 4};
    Window()->OnStarChestReached(Hand({{"a", 3}, {"b", 1}}));
    Frames(1);
    ASSERT_EQ(Window()->m_StarCards.size(), 2u);
    ui::StarCard* upgrade = Window()->m_StarCards[0].get();
    ui::StarCard* fresh = Window()->m_StarCards[1].get();
    EXPECT_TRUE(Window()->m_OpenButtonPanel->IsVisible());
    EXPECT_FALSE(Window()->m_ContinueButtonPanel->IsVisible());

    Window()->OnClaimClick();
    Seconds(0.5f);  // the video
    Seconds(3.5f);  // chest opening, turn-over, bars
    EXPECT_TRUE(upgrade->Revealed());
    EXPECT_EQ(upgrade->m_ProgressBarTxt->text, "MAX LEVEL");  // 8 of 10 granted 3
    EXPECT_FLOAT_EQ(upgrade->m_ProgressBar->fillAmount, 1.f);
    EXPECT_TRUE(fresh->m_NewSkinPanel->activeSelf());
    EXPECT_FALSE(fresh->m_ProgressBarGroup->activeSelf());
    EXPECT_TRUE(Window()->m_ContinueButtonPanel->IsVisible());
    EXPECT_EQ(a->level, 8);  // nothing granted before the window closes

    Window()->OnContinueButton(true);
    Seconds(0.3f);
    EXPECT_EQ(continued, -1);  // raised 0.6 s after the press
    Seconds(0.5f);
    EXPECT_EQ(continued, 1);
}

TEST_F(ChestStage, CardBelowTheMaximumEndsOnItsLevel) {
    Load(true);
    inv->GetSkin("a")->level = 2;
    Window()->OnStarChestReached(Hand({{"a", 1}}));
    Frames(1);
    Window()->OnClaimClick();
    // Covers the video, the chest opening, the turn-over and the bar, which then ends on 2 + 1 =
    // 3.
    Seconds(4.f);
    ui::StarCard* card = Window()->m_StarCards[0].get();
    EXPECT_TRUE(card->Revealed());
    EXPECT_EQ(card->m_ProgressBarTxt->text, "Level 3 / 10");
    EXPECT_NE(card->m_BackgroundImage->color, card->m_MaxLevelColor);
}

TEST_F(ChestStage, AVideoClosedEarlyClosesTheWindowWithoutRewards) {
    Load(true);
    int continued = -1;
    Window()->OnStarCardContinue().Add([&](bool ok) { continued = ok; });
    Window()->OnStarChestReached(Hand({{"a", 2}}));
    Frames(1);
    Window()->OnClaimClick();
    Frames(2);
    auto* ad = FindObjectOfType<HouseAd>();
    ASSERT_NE(ad, nullptr);
    ad->Close();
    // Gives the window time to report and to close after the video is cut short. The report is
    // false, and the card's 2 levels are not added.
    Seconds(1.f);
    EXPECT_EQ(continued, 0);
    EXPECT_EQ(inv->GetSkin("a")->level, 1);
    EXPECT_FALSE(Window()->m_Window->IsVisible());
}
