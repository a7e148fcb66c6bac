// The canvas is laid out again only when something changed: these drive the real screens and
// check that every change still reaches the picture and the hit test in the same frame — a new
// money text, a panel shown and hidden, a button resized, a slot row that reflows under a click.
// (CTest runs this file, the clicks and the screens again with RS_CHECK_UI_CACHE=1, where every
// skipped layout compares itself with a full one.)
#include <string>

#include "content/Content.h"
#include "economy/IncrementalCanvasManager.h"
#include "economy/MoneyManager.h"
#include "economy/SkinSlot.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIDrawList.h"
#include "engine/ui/UISystem.h"
#include "progression_fixture.h"
#include "ui/CanvasController.h"
#include "ui_click.h"

using namespace progression_test;
using engine::Input;

namespace {

class UiLayout : public Stage {
public:
    void Boot() {
        Sundrel::Configure({"", false, "", true, 0.2f});
        ASSERT_TRUE(content::RegisterAllContent()) << content::LoadError();
        engine::SceneManager::LoadSceneNow("Preload");
        Frames(5);
        ASSERT_NE(GameController::Instance(), nullptr);
    }
    // The quads drawn this frame whose centre lies in the rectangle.
    static int QuadsIn(const engine::UIRect& r) {
        int n = 0;
        for (const engine::UIQuad& q : engine::FrameUIDrawList().quads) n += r.Contains((q.min + q.max) * 0.5f);
        return n;
    }
    static engine::GameObject* Named(const char* name) { return engine::GameObject::Find(name); }
    // Starts play with a tap on the world (the top middle of the screen holds no UI).
    void Play() {
        uiclick::Click({engine::Screen::width() * 0.5f, engine::Screen::height() * 0.75f}, [this] { Frames(1); });
        for (int i = 0; i < 60 && !GameController::IsPlaying(); ++i) Frames(1);
        ASSERT_TRUE(GameController::IsPlaying());
        Seconds(0.5f);
    }
};

}  // namespace

TEST_F(UiLayout, TheHudShowsNewTextPanelsAndSizesAtOnce) {
    Boot();
    Play();
    ui::CanvasController* cc = ui::CanvasController::Main();
    ASSERT_NE(cc, nullptr);

    // Text: the money label is drawn with the new amount in the frame the bank changes, and
    // nothing else on the HUD has to move for it.
    engine::Text* money = cc->textHudMoney.get();
    ASSERT_NE(money, nullptr);
    Frames(2);
    const engine::UIRect moneyBox = money->rectTransform()->screenRect();
    const std::string before = money->text;
    const int quadsBefore = QuadsIn(moneyBox);
    economy::MoneyManager::Instance()->AddMoney(12345);
    Frames(1);
    EXPECT_NE(money->text, before);
    EXPECT_GT(QuadsIn(moneyBox), quadsBefore) << "more digits, more glyphs: " << before << " -> " << money->text;

    // Visibility: the pause button opens the pause panel, which takes the touches at once; resuming
    // hides it and the touch goes to the world again.
    engine::GameObject* pause = Named("PauseButton");
    ASSERT_NE(pause, nullptr);
    ASSERT_TRUE(uiclick::Click(pause, [this] { Frames(1); }));
    Frames(1);
    ASSERT_TRUE(GameController::IsPaused());
    const glm::vec2 middle(engine::Screen::width() * 0.5f, engine::Screen::height() * 0.75f);
    EXPECT_TRUE(engine::EventSystem::IsPointerOverUIObject(middle)) << "the pause panel covers the world";
    Input::QueueKey(engine::Key::Escape, true);
    Frames(1);
    Input::QueueKey(engine::Key::Escape, false);
    for (int i = 0; i < 60 && !GameController::IsPlaying(); ++i) Frames(1);
    ASSERT_TRUE(GameController::IsPlaying());
    Seconds(0.5f);
    EXPECT_FALSE(engine::EventSystem::IsPointerOverUIObject(middle)) << "the hidden panel still blocks";

    // Size: the pause button made twice as wide is hit (and drawn) at a point beyond its old edge,
    // in the very frame it grew; made small again, that point reaches the world.
    auto* rt = pause->GetComponent<engine::RectTransform>();
    const engine::UIRect old = rt->screenRect();
    const glm::vec2 beyond(old.min.x - old.width() * 0.25f, old.center().y);
    ASSERT_NE(uiclick::TopAt(beyond), "PauseButton");
    const glm::vec2 size = rt->sizeDelta();
    rt->SetSizeDelta({size.x * 2.f, size.y});
    EXPECT_EQ(uiclick::TopAt(beyond), "PauseButton");
    const engine::UIRect grown{beyond - glm::vec2(2.f), beyond + glm::vec2(old.width() * 0.2f, 2.f)};
    const int drawnBefore = QuadsIn(grown);
    Frames(1);
    EXPECT_GT(QuadsIn(grown), drawnBefore) << "the grown button is drawn there";
    uiclick::Click(beyond, [this] { Frames(1); });
    Frames(1);
    EXPECT_TRUE(GameController::IsPaused()) << "a click on the grown part pauses";
    Input::QueueKey(engine::Key::Escape, true);
    Frames(1);
    Input::QueueKey(engine::Key::Escape, false);
    for (int i = 0; i < 60 && !GameController::IsPlaying(); ++i) Frames(1);
    rt->SetSizeDelta(size);
    EXPECT_NE(uiclick::TopAt(beyond), "PauseButton");
}

TEST_F(UiLayout, AClickHitsTheSlotWhereTheReflowedRowPutsIt) {
    Boot();
    economy::MoneyManager::Instance()->AddMoney(1e6);
    engine::GameObject* shopButton = Named("ShopButton");
    ASSERT_NE(shopButton, nullptr);
    ASSERT_TRUE(uiclick::Click(shopButton, [this] { Frames(1); }));
    Seconds(0.5f);
    auto* shop = economy::IncrementalCanvasManager::Instance();
    ASSERT_NE(shop, nullptr);
    // Two neighbouring locked slots, both on screen: hiding the first moves the second into its
    // place (the row is a layout group).
    economy::SkinSlot* first = nullptr;
    economy::SkinSlot* second = nullptr;
    for (size_t i = 0; i + 1 < shop->slots.size() && !second; ++i) {
        economy::SkinSlot* a = shop->slots[i].get();
        economy::SkinSlot* b = shop->slots[i + 1].get();
        if (a && b && a->skin && b->skin && !a->skin->unlocked && !b->skin->unlocked &&
            uiclick::Reachable(a->buyOrUpgradeButton->gameObject()) &&
            uiclick::Reachable(b->buyOrUpgradeButton->gameObject())) {
            first = a;
            second = b;
        }
    }
    ASSERT_NE(second, nullptr) << "two locked neighbours on the strip";
    const economy::SkinPtr firstSkin = first->skin, secondSkin = second->skin;  // shared with the inventory
    const glm::vec2 at = first->buyOrUpgradeButton->GetComponent<engine::RectTransform>()->screenRect().center();

    // Hidden between frames: the press in the next frame's hit test must already see the row
    // reflowed, with no Render in between.
    first->gameObject()->SetActive(false);
    uiclick::Click(at, [this] { Frames(1); });
    EXPECT_TRUE(secondSkin->unlocked) << "the slot now under the finger is bought";
    EXPECT_FALSE(firstSkin->unlocked) << "the hidden slot is not";

    // Shown again: it takes its place back and the same point buys it.
    first->gameObject()->SetActive(true);
    uiclick::Click(at, [this] { Frames(1); });
    EXPECT_TRUE(firstSkin->unlocked);
}
