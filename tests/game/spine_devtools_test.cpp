// The testers' tools: the exception display's fade, and, in the real main scene, the debug menu
// opened by its key and driven by clicks through the hit test (level panel, win, clear save).
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/devgui/DevGui.h"
#include "engine/input/Input.h"
#include "engine/save/Prefs.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UIDrawList.h"
#include "game/DevTools.h"
#include "game/ExceptionHandler.h"
#include "game/GameController.h"
#include "game/GameSettings.h"
#include "main_scene.h"
#include "sdk/Sundrel.h"
#include "game/ui_click.h"

namespace {

constexpr float kDt = 1.f / 60.f;

class Thrower : public engine::Component {
    RS_COMPONENT(Thrower)
public:
    int throwAt = -1;  // frame count
    std::string what = "boom";
    void Update() override {
        if (engine::Time::frameCount() == throwAt) throw std::runtime_error(what);
    }
};

TEST(ExceptionHandler, ShowsTheLastExceptionAtFullStrengthAndFadesItOverItsTime) {
    engine::Runtime rt;
    engine::Log::SetPrintLevel(engine::LogLevel::Error);
    auto* go = engine::GameObject::Create("Tools");
    auto* handler = go->AddComponent<ExceptionHandler>();
    auto* thrower = engine::GameObject::Create("Thrower")->AddComponent<Thrower>();
    rt.Frame(kDt);
    EXPECT_TRUE(handler->error.empty());
    EXPECT_FLOAT_EQ(handler->t, 0.f) << "nothing shows before the first exception";
    EXPECT_TRUE(engine::FrameUIDrawList().meshes.empty());

    thrower->throwAt = engine::Time::frameCount() + 1;
    rt.Frame(kDt);
    EXPECT_EQ(handler->error, "Exception: boom\n  at Thrower.Update");
    EXPECT_GT(handler->t, 0.99f);
    EXPECT_FLOAT_EQ(handler->TextColor().a, handler->t);
    rt.Frame(kDt);  // an overlay window is measured in its first frame, drawn from the next
    EXPECT_FALSE(engine::FrameUIDrawList().meshes.empty()) << "the label is drawn by the overlay";

    for (int i = 0; i < 89; ++i) rt.Frame(kDt);  // 1.5 s: half way
    EXPECT_NEAR(handler->t, 0.5f, 0.05f);
    // A second exception within the time shows at full strength again.
    thrower->what = "again";
    thrower->throwAt = engine::Time::frameCount() + 1;
    rt.Frame(kDt);
    EXPECT_EQ(handler->error, "Exception: again\n  at Thrower.Update");
    EXPECT_GT(handler->t, 0.99f);
    for (int i = 0; i < 200; ++i) rt.Frame(kDt);
    EXPECT_FLOAT_EQ(handler->t, 0.f);
    EXPECT_FLOAT_EQ(handler->dt, handler->time) << "dt is kept within [0, time]";
    EXPECT_TRUE(engine::FrameUIDrawList().meshes.empty()) << "a faded label draws nothing";
    engine::Log::SetPrintLevel(engine::LogLevel::Info);
}

// The main scene with the tools on, as a player's window has them.
class DevToolsScene : public main_scene::MainScene {
protected:
    DevToolsScene() {
        settings.analytics = false;
        settings.videoSeconds = 1.f;
        settings.launch = false;
    }
    void SetUp() override {
        MainScene::SetUp();
        DevTools::enabled = true;
        Start();
    }
    // An app start on the saved data, up to its first screen.
    void Start() {
        Launch();
        Boot();
    }
    bool Click(const char* name) {
        return uiclick::Click(engine::GameObject::Find(name), [this] { Frames(1); });
    }
    void OpenMenu() {
        engine::Input::QueueKey(engine::Key::F1, true);
        engine::Input::QueueKey(engine::Key::F1, false);
        Frames(1);
    }
};

TEST_F(DevToolsScene, F1OpensTheMenuAndTheLevelPanelSetsTheLevelTheReplayPlays) {
    ASSERT_EQ(GameController::Level, 1);
    auto* tools = engine::FindObjectOfType<DevTools>();
    ASSERT_NE(tools, nullptr);
    engine::GameObject* menu = tools->menu.get();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->activeSelf());
    OpenMenu();
    ASSERT_TRUE(menu->activeSelf());
    Frames(1);
    EXPECT_FALSE(engine::FrameUIDrawList().meshes.empty()) << "the figures overlay shows with the menu";

    ASSERT_TRUE(Click("LevelPanelButton"));
    EXPECT_TRUE(GameController::IsSettings());
    auto* settings = engine::FindObjectOfType<GameSettings>();
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->inputFieldLevel->text(), "1") << "the field shows the current level";
    // Done before saving returns to the state it came from.
    ASSERT_TRUE(Click("DoneButton"));
    EXPECT_TRUE(GameController::IsStarting());
    ASSERT_TRUE(Click("LevelPanelButton"));

    // Type 12 over the 1 and save.
    ASSERT_TRUE(Click("InputFieldLevel"));
    engine::Input::QueueBackspace();
    engine::Input::QueueText("12");
    Frames(1);
    EXPECT_EQ(settings->inputFieldLevel->text(), "12");
    ASSERT_TRUE(Click("SaveButton"));
    EXPECT_EQ(GameController::Level, 12);
    EXPECT_EQ(engine::Prefs::GetInt("Level"), 12);

    ASSERT_TRUE(Click("ReplayButton"));
    Frames(10);
    EXPECT_EQ(GameController::Level, 12) << "the reloaded scene plays the saved level";
    EXPECT_FALSE(GameController::IsSettings()) << "a reload starts the level afresh";
    // The game goes on there: a tap starts play and the level's first vehicle arrives.
    engine::Input::Queue({engine::PointerAction::Press, {270.f, 560.f}});
    engine::Input::Queue({engine::PointerAction::Release, {270.f, 560.f}});
    Frames(2);
    EXPECT_TRUE(GameController::IsPlaying());
    EXPECT_GT(GameController::PeopleCount, 0);
}

TEST_F(DevToolsScene, WinEndsThePlayingLevelAndClearSaveGivesAFirstRunNextTime) {
    engine::Input::Queue({engine::PointerAction::Press, {270.f, 560.f}});
    engine::Input::Queue({engine::PointerAction::Release, {270.f, 560.f}});
    Frames(2);
    ASSERT_TRUE(GameController::IsPlaying());
    OpenMenu();
    ASSERT_TRUE(Click("WinButton"));
    EXPECT_TRUE(GameController::IsLevelCompleted());
    EXPECT_EQ(engine::Prefs::GetInt("Level"), 2);

    ASSERT_TRUE(Click("ClearSaveButton"));
    EXPECT_FALSE(engine::Prefs::HasKey("Level"));
    EXPECT_TRUE(rt->QuitRequested()) << "clearing the save ends the run";

    // The next start is a first run at level 1.
    rt.reset();
    GameController::ResetStaticState();
    Start();
    EXPECT_EQ(GameController::Level, 1);
    EXPECT_TRUE(GameController::IsStarting());
}

TEST_F(DevToolsScene, FourQuickTapsInTheTopLeftCornerOpenTheMenuAndTheToolsStayOffWhenDisabled) {
    auto* tools = engine::FindObjectOfType<DevTools>();
    ASSERT_NE(tools, nullptr);
    engine::GameObject* menu = tools->menu.get();
    ASSERT_NE(menu, nullptr);
    const glm::vec2 corner{20.f, 940.f};
    for (int i = 0; i < 3; ++i) uiclick::Click(corner, [this] { Frames(1); });
    EXPECT_FALSE(menu->activeSelf()) << "three taps are not enough";
    uiclick::Click(corner, [this] { Frames(1); });
    EXPECT_TRUE(menu->activeSelf());
    ASSERT_TRUE(Click("HideButton"));
    EXPECT_FALSE(menu->activeSelf());

    DevTools::enabled = false;
    OpenMenu();
    EXPECT_FALSE(menu->activeSelf()) << "the built-in player's runs never open the tools";
    DevTools::enabled = true;
}

}  // namespace
