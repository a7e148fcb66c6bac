// The progression in the real game: boot, the shop scene, passengers in owned skins, a won level
// filling the chest, the chest window, and the strip between levels.
#include "content/Content.h"
#include "content/progression/ProgressionContent.h"
#include "economy/IncrementalCanvasManager.h"
#include "economy/StarChestManager.h"
#include "engine/core/Scene.h"
#include "passengers/People.h"
#include "progression_fixture.h"
#include "ui/StarChestWindow.h"
#include "ui/WinScreenCanvasController.h"

using namespace progression_test;

namespace {
class GameFlow : public Stage {};
}  // namespace

TEST_F(GameFlow, AWonLevelFillsTheChestAndTheStripShowsBetweenLevels) {
    engine::Prefs::SetInt(economy::StarChestManager::c_STAR_CHEST_ID, 9);
    Sundrel::Configure({"", false, "", true, 0.2f});
    ASSERT_TRUE(content::RegisterAllContent()) << content::LoadError();
    engine::SceneManager::LoadSceneNow("Preload");
    Frames(5);

    ASSERT_NE(engine::SceneManager::GetSceneByName("IncrementalSkin"), nullptr);
    auto* shop = economy::IncrementalCanvasManager::Instance();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->slots.size(), content::SkinCatalogue()->skins.size());
    EXPECT_FALSE(shop->IsIncrementalUiShown());
    auto people = engine::FindObjectsOfType<passengers::People>();
    ASSERT_FALSE(people.empty());
    for (auto* p : people) EXPECT_EQ(p->skinId(), "commuter");  // the only owned skin

    // An upgrade raises what every wearer earns; an unlock re-dresses the waiting crowd.
    auto* inv = economy::InventoryManager::instance.get();
    ASSERT_NE(inv, nullptr);
    inv->UpdgradeSkin("commuter");
    for (auto* p : people) EXPECT_EQ(p->moneyValue, economy::MoneyManager::GetReward(1, 2));
    inv->UnlockSkin("student");
    Frames(1);
    int students = 0;
    for (auto* p : engine::FindObjectsOfType<passengers::People>()) students += p->skinId() == "student";
    EXPECT_GT(students, 0);

    auto* stars = economy::StarChestManager::Instance();
    ASSERT_NE(stars, nullptr);
    EXPECT_EQ(stars->CurrentStarCount(), 9);
    GameController* gc = GameController::Instance();
    ASSERT_NE(gc, nullptr);
    GameController::SetState(GameState::Playing);
    stars->AddMultiplier(economy::EMultiplierPopUpType::PERFECT);
    gc->LevelCompleted();
    EXPECT_EQ(stars->CurrentStarCount(), 10);
    EXPECT_EQ(stars->StarCountIncrement(), 1);

    // The win screen fills the bar and hands over to the chest window.
    auto* window = ui::StarChestWindow::Instance();
    ASSERT_NE(window, nullptr);
    bool opened = false;
    for (int i = 0; i < 60 * 8 && !opened; ++i) {
        Frames(1);
        opened = window->m_Window->IsVisible();
    }
    ASSERT_TRUE(opened);
    EXPECT_FALSE(window->m_StarCards.empty());
    EXPECT_EQ(stars->CurrentStarCount(), 0);  // spent at the draw

    // Declined (no video available): the next level starts and the strip comes up.
    Seconds(3.f);
    window->OnContinueButton(false);
    bool shown = false;
    for (int i = 0; i < 60 * 6 && !shown; ++i) {
        Frames(1);
        shown = shop->IsIncrementalUiShown();
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(GameController::Level, 2);
    EXPECT_FALSE(window->m_Window->IsVisible());
    EXPECT_EQ(inv->GetPlayerSkinList().size(), 2u);  // nothing granted by the declined chest
}
