// Every button of every screen of the real game, clicked as a player does (a press and a release
// at its centre through engine::Input and the real hit test), with what each click must change:
// the state, the money, the saved keys, the window shown. Also the desktop keys and focus, fed
// through engine::Input as the window does.
#include <fmt/format.h>

#include <functional>
#include <string>

#include "content/Content.h"
#include "economy/IncrementalCanvasManager.h"
#include "economy/SkinSlot.h"
#include "economy/StarChest.h"
#include "economy/StarChestManager.h"
#include "engine/render/Animator.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/Data.h"
#include "game/TData.h"
#include "progression_fixture.h"
#include "sdk/HouseAd.h"
#include "ui/CanvasController.h"
#include "ui/StarCard.h"
#include "ui/StarChestWindow.h"
#include "ui/WinScreenCanvasController.h"
#include "ui_click.h"

using namespace progression_test;
using engine::Input;
using engine::Key;

namespace {

class Clicks : public Stage {
public:
    using Stage::Frames;
    using Stage::Seconds;
    void Boot(bool rewarded, int chestStars = 0) {
        if (chestStars) engine::Prefs::SetInt(economy::StarChestManager::c_STAR_CHEST_ID, chestStars);
        Sundrel::Configure({"", rewarded, "", true, 0.2f});
        ASSERT_TRUE(content::RegisterAllContent()) << content::LoadError();
        engine::SceneManager::LoadSceneNow("Preload");
        Frames(5);
        ASSERT_NE(GameController::Instance(), nullptr);
        ASSERT_TRUE(GameController::IsStarting());
    }
    // The active, interactable button of that name that is on top at its centre, or null.
    engine::Button* Find(const std::string& name) {
        for (engine::Button* b : engine::FindObjectsOfType<engine::Button>())
            if (b->gameObject()->name == name && b->IsInteractable() && uiclick::Reachable(b->gameObject())) return b;
        return nullptr;
    }
    // Waits (up to `seconds` of game time) for the button to be clickable, then clicks it through
    // the hit test. Fails the test when it never becomes clickable.
    void Click(const std::string& name, float seconds = 6.f) {
        engine::Button* b = nullptr;
        for (int i = 0; i < static_cast<int>(seconds * 60) && !(b = Find(name)); ++i) Frames(1);
        ASSERT_NE(b, nullptr) << name << " never became clickable";
        ASSERT_TRUE(uiclick::Click(b->gameObject(), [this] { Frames(1); })) << name;
    }
    void Key(engine::Key k) {
        Input::QueueKey(k, true);
        Frames(1);
        Input::QueueKey(k, false);
        Frames(1);
    }
    bool Active(const char* name) {
        engine::GameObject* go = engine::GameObject::Find(name);
        return go && go->activeInHierarchy();
    }
    ui::CanvasController* Canvas() { return ui::CanvasController::Main(); }
    double Money() { return economy::MoneyManager::Instance()->CurrentMoney(); }
    void Win() {
        GameController::Instance()->LevelMoney = 40;
        GameController::Instance()->LevelCompleted();
    }
    template <class F>
    bool Within(float seconds, F done) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }
};

// One row: what is on screen before the click, the button, and what the click must change.
struct Row {
    const char* screen;
    bool rewarded;
    std::function<void(Clicks&)> before;
    const char* button;
    std::function<void(Clicks&)> check;
};

}  // namespace

TEST_F(Clicks, EveryButtonOnEveryScreenDoesItsJob) {
    const Row rows[] = {
        {"home: the shop opens over the name card", false, [](Clicks&) {}, "ShopButton",
         [](Clicks& t) {
             t.Seconds(0.5f);
             EXPECT_TRUE(economy::IncrementalCanvasManager::Instance()->IsIncrementalUiShown());
             EXPECT_FALSE(t.Active("NameCard")) << "the name card steps aside for the shop";
             EXPECT_TRUE(GameController::IsStarting());
         }},
        {"home: the shop closes again", false,
         [](Clicks& t) {
             t.Click("ShopButton");
             t.Seconds(0.5f);
         },
         "ShopButton",
         [](Clicks& t) {
             t.Seconds(0.5f);
             EXPECT_FALSE(economy::IncrementalCanvasManager::Instance()->IsIncrementalUiShown());
             EXPECT_TRUE(t.Active("NameCard"));
         }},
        {"home: play starts the level and saves the name", false, [](Clicks&) {}, "PlayButton",
         [](Clicks& t) {
             EXPECT_TRUE(GameController::IsPlaying());
             EXPECT_TRUE(t.Active("PanelHud"));
             EXPECT_FALSE(t.Active("PanelName"));
             EXPECT_EQ(engine::Prefs::GetString(KeyName(Data::Name)), "Player");
         }},
        {"HUD: pause", false, [](Clicks& t) { t.Click("PlayButton"); }, "PauseButton",
         [](Clicks& t) {
             EXPECT_TRUE(GameController::IsPaused());
             EXPECT_TRUE(t.Active("PanelPaused"));
         }},
        {"pause: resume", false,
         [](Clicks& t) {
             t.Click("PlayButton");
             t.Click("PauseButton");
         },
         "ResumeButton",
         [](Clicks& t) {
             EXPECT_TRUE(GameController::IsPlaying());
             EXPECT_FALSE(t.Active("PanelPaused"));
         }},
        {"win: no, thanks goes to the next level and saves it", false,
         [](Clicks& t) {
             t.Click("PlayButton");
             t.Win();
         },
         "NoThanksButton",
         [](Clicks& t) {
             EXPECT_TRUE(t.Within(4.f, [] { return GameController::Level == 2; }));
             EXPECT_EQ(engine::Prefs::GetInt(KeyName(Data::Level)), 2);
             EXPECT_DOUBLE_EQ(t.Money(), 0.0) << "the level's money was banked while it was earned";
         }},
        {"win: claim x3 pays the level's money twice more after the video", true,
         [](Clicks& t) {
             t.Click("PlayButton");
             t.Win();
         },
         "ClaimButton",
         [](Clicks& t) {
             EXPECT_NE(engine::FindObjectOfType<HouseAd>(), nullptr) << "the video shows";
             EXPECT_TRUE(t.Within(3.f, [&] { return t.Money() >= 80.0; })) << t.Money();
             EXPECT_DOUBLE_EQ(t.Money(), 80.0);
             EXPECT_EQ(engine::Prefs::GetString(economy::MoneyManager::PLAYER_PREFS_MONEY), "80");
         }},
        {"lose: try again replays the same level", false,
         [](Clicks& t) {
             t.Click("PlayButton");
             GameController::Instance()->GameOver();
         },
         "NoThanksButton",
         [](Clicks& t) {
             EXPECT_TRUE(t.Within(3.f, [] { return GameController::IsStarting(); }));
             EXPECT_EQ(GameController::Level, 1);
             EXPECT_FALSE(t.Active("NewTutorial"));
         }},
        {"lose: skip level after the video", true,
         [](Clicks& t) {
             t.Click("PlayButton");
             EXPECT_TRUE(t.Active("NewTutorial")) << "the first level shows its hint in play";
             GameController::Instance()->GameOver();
             EXPECT_TRUE(t.Within(3.f, [&] { return t.Active("GameOverPanel"); }));
             EXPECT_FALSE(t.Active("NewTutorial")) << "the first level's hint must not show behind the lose screen";
         },
         "SkipButton",
         [](Clicks& t) {
             EXPECT_TRUE(t.Within(4.f, [] { return GameController::Level == 2; }));
             EXPECT_EQ(engine::Prefs::GetInt(KeyName(Data::Level)), 2);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.screen);
        TearDown();
        SetUp();
        Boot(row.rewarded);
        row.before(*this);
        Click(row.button);
        row.check(*this);
    }
}

// The chest window: OPEN (a video) opens the chest and turns the cards; CONTINUE grants them and
// saves the skins; "No, thanks" closes without granting. Without a video OPEN is grey and inert.
TEST_F(Clicks, ChestWindowButtons) {
    struct Case {
        bool rewarded;
        const char* button;
        bool granted;
    };
    for (const Case& c : {Case{true, "OpenButton", true}, Case{true, "NoThanksButton", false}, Case{false, "NoThanksButton", false}}) {
        SCOPED_TRACE(c.button + std::string(c.rewarded ? " with videos" : " without videos"));
        TearDown();
        SetUp();
        Boot(c.rewarded, 9);
        Click("PlayButton");
        economy::StarChestManager::Instance()->AddMultiplier(economy::EMultiplierPopUpType::PERFECT);
        Win();
        auto* window = ui::StarChestWindow::Instance();
        ASSERT_TRUE(Within(8.f, [&] { return window->m_Window->IsVisible(); }));
        auto* inv = economy::InventoryManager::instance.get();
        const size_t owned = inv->GetPlayerSkinList().size();
        engine::Button* open = nullptr;
        for (auto* b : engine::FindObjectsOfType<engine::Button>())
            if (b->gameObject()->name == "OpenButton") open = b;
        ASSERT_NE(open, nullptr);
        Seconds(0.5f);
        EXPECT_EQ(open->IsInteractable(), c.rewarded);
        const glm::vec4 tint = open->GetComponent<engine::Image>()->color;
        EXPECT_EQ(tint.a, 1.f) << "never see-through";
        if (!c.rewarded) {
            EXPECT_LT(tint.g - tint.r, 0.1f) << "grey, not green, without a video";
        }

        Click(c.button);
        if (c.granted) {
            ASSERT_TRUE(Within(2.f, [&] { return window->m_StarChest && window->m_StarChest->lidOpen(); }))
                << "the chest opens while the cards turn";
            // While the cards swell and turn, no two cards' frames touch (at least 2 px apart).
            float closest = 1e9f;
            for (int f = 0; f < 150; ++f) {
                Frames(1);
                std::vector<engine::UIRect> frames;
                for (auto& card : window->m_StarCards)
                    if (card && card->gameObject()->activeInHierarchy())
                        frames.push_back(card->GetComponent<engine::RectTransform>()->screenRect());
                for (size_t i = 0; i < frames.size(); ++i)
                    for (size_t j = i + 1; j < frames.size(); ++j) {
                        const engine::UIRect &a = frames[i], &b = frames[j];
                        float gap = std::max(std::max(b.min.x - a.max.x, a.min.x - b.max.x), std::max(b.min.y - a.max.y, a.min.y - b.max.y));
                        closest = std::min(closest, gap);
                    }
            }
            EXPECT_GE(closest, 2.f) << "cards touch while they turn";
            Click("ContinueButton", 8.f);
            Seconds(1.f);
            EXPECT_GT(inv->GetPlayerSkinList().size(), owned);
            for (const auto& s : inv->GetPlayerSkinList())
                EXPECT_TRUE(engine::Prefs::HasKey(economy::InventoryManager::UNLOCKED_SKIN + s->id)) << s->id;
        } else {
            Seconds(1.f);
            EXPECT_EQ(inv->GetPlayerSkinList().size(), owned);
        }
        EXPECT_FALSE(window->m_Window->IsVisible());
    }
}

// The shop strip: the buy button of a copied slot buys that slot's skin (the template's slot
// once took every click), and the price leaves the bank and the saved money.
TEST_F(Clicks, ShopStripBuysTheClickedSlot) {
    Boot(false);
    economy::MoneyManager::Instance()->AddMoney(1e6);
    Click("ShopButton");
    Seconds(0.5f);
    auto* shop = economy::IncrementalCanvasManager::Instance();
    auto* inv = economy::InventoryManager::instance.get();
    economy::SkinSlot* slot = nullptr;
    for (auto& s : shop->slots)
        if (s && s->skin && !s->skin->unlocked && uiclick::Reachable(s->buyOrUpgradeButton->gameObject())) {
            slot = s.get();
            break;
        }
    ASSERT_NE(slot, nullptr) << "a locked skin's buy button on screen";
    const std::string id = slot->skin->id;
    const double bank = Money();
    ASSERT_TRUE(uiclick::Click(slot->buyOrUpgradeButton->gameObject(), [this] { Frames(1); }));
    EXPECT_TRUE(inv->GetSkin(id)->unlocked);
    EXPECT_LT(Money(), bank);
    EXPECT_TRUE(engine::Prefs::HasKey(economy::InventoryManager::UNLOCKED_SKIN + id));
    EXPECT_EQ(engine::Prefs::GetString(economy::MoneyManager::PLAYER_PREFS_MONEY), fmt::format("{}", Money()));
}

// Esc backs out of what is open, or pauses; Space holds like the button; losing the focus pauses.
TEST_F(Clicks, DesktopKeysAndFocus) {
    Boot(false);
    Click("ShopButton");
    Seconds(0.5f);
    Key(Key::Escape);
    Seconds(0.5f);
    EXPECT_FALSE(economy::IncrementalCanvasManager::Instance()->IsIncrementalUiShown()) << "Esc puts the shop away";

    // Space on the home screen is a tap on the street: play starts.
    Key(Key::Space);
    EXPECT_TRUE(GameController::IsPlaying());
    Key(Key::Escape);
    EXPECT_TRUE(GameController::IsPaused());
    EXPECT_TRUE(Active("PanelPaused"));
    Key(Key::Escape);
    EXPECT_TRUE(GameController::IsPlaying());

    // Held Space holds the pointer (the vehicle reads the hold), away from every button.
    Input::QueueKey(Key::Space, true);
    Frames(2);
    EXPECT_TRUE(Input::GetMouseButton());
    EXPECT_FALSE(engine::EventSystem::IsPointerOverUIObject());
    Input::QueueKey(Key::Space, false);
    Frames(2);
    EXPECT_FALSE(Input::GetMouseButton());

    // Focus lost in play: paused, with the pause panel there on return; a held Space lets go.
    Input::QueueKey(Key::Space, true);
    Frames(2);
    Input::QueueFocus(false);
    Frames(2);
    EXPECT_TRUE(GameController::IsPaused());
    EXPECT_FALSE(Input::GetMouseButton());
    Input::QueueFocus(true);
    Input::QueueKey(Key::Space, false);
    Frames(2);
    EXPECT_TRUE(GameController::IsPaused());
    EXPECT_TRUE(Active("PanelPaused"));

    // Esc on the lose screen is its decline.
    Click("ResumeButton");
    GameController::Instance()->GameOver();
    ASSERT_TRUE(Within(4.f, [&] { return Find("NoThanksButton") != nullptr; }));
    Key(Key::Escape);
    EXPECT_TRUE(Within(3.f, [] { return GameController::IsStarting(); }));
}
