// Sandbox scenes that open the main scene straight at one of its screens, for looking at the
// layout (rushstop --scene ScreensHud|ScreensWin|ScreensLose|ScreensPlay|ScreensSettings|ScreensSettingsSunset
// --screenshot FILE). Each drives the
// game controller through its real operations: start of play, then a win or a loss.
#include <string>

#include "content/Content.h"
#include "content/ui/CanvasContent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "game/GameController.h"
#include "ui/CanvasController.h"
#include "ui/PopUpSettings.h"

namespace content {

namespace {

enum class SandboxScreen { Hud, Win, Lose, Play, Settings, SettingsSunset };

class ScreenSandboxDriver : public engine::Component {
    RS_COMPONENT(ScreenSandboxDriver)
public:
    SandboxScreen screen = SandboxScreen::Hud;

    void Awake() override { engine::DontDestroyOnLoad(gameObject()); }

    void Update() override {
        if (done_ && screen == SandboxScreen::Play) HoldAndRelease();
        // The main scene comes back through "Preload" when opened on its own; act on the one
        // that is running once it has settled.
        GameController* gc = GameController::Instance();
        if (!gc || done_) return;
        if (!GameController::IsStarting() && !GameController::IsPlaying()) return;
        if (++frames_ < 10) return;
        done_ = true;
        if (GameController::IsStarting()) gc->StartGame();
        if (screen == SandboxScreen::Play) return;
        // Without vehicles in the scene the slot row would be empty: show four, one in service.
        if (auto* cc = dynamic_cast<ui::CanvasController*>(gc->canvas()); cc && gc->lvlBarFillCount == 0) {
            cc->RebuildLevelBar(4);
            cc->FillLevelBar(1);
            cc->ShowHud();
        }
        if (screen == SandboxScreen::Win) {
            gc->LevelMoney = 1250;
            gc->LevelCompleted();
        } else if (screen == SandboxScreen::Lose) {
            gc->GameOver();
        } else if (screen == SandboxScreen::Settings || screen == SandboxScreen::SettingsSunset) {
            if (ui::PopUpSettings* p = ui::PopUpSettings::Instance()) {
                if (screen == SandboxScreen::SettingsSunset) ui::ApplySettingsTheme(p->gameObject(), 1);
                p->Show();
            }
        }
    }

private:
    // A player's hold in the middle of the screen once the vehicle has arrived, then the release,
    // so that the departure shows its rating word and money.
    void HoldAndRelease() {
        ++played_;
        glm::vec2 mid(engine::Screen::width() * 0.5f, engine::Screen::height() * 0.5f);
        if (played_ == 150) engine::Input::Queue({engine::PointerAction::Press, mid});
        if (played_ == 150 + holdFrames) engine::Input::Queue({engine::PointerAction::Release, mid});
    }
    int played_ = 0;
    int holdFrames = 75;
    int frames_ = 0;
    bool done_ = false;
};

void BuildSandbox(engine::Scene& scene, SandboxScreen screen) {
    BuildMain(scene);
    engine::GameObject* go = engine::GameObject::Create("ScreenSandbox");
    go->AddComponent<ScreenSandboxDriver>()->screen = screen;
}

}  // namespace

void RegisterScreenSandboxes() {
    engine::SceneManager::Register("ScreensHud", [](engine::Scene& s) { BuildSandbox(s, SandboxScreen::Hud); });
    engine::SceneManager::Register("ScreensWin", [](engine::Scene& s) { BuildSandbox(s, SandboxScreen::Win); });
    engine::SceneManager::Register("ScreensLose", [](engine::Scene& s) { BuildSandbox(s, SandboxScreen::Lose); });
    engine::SceneManager::Register("ScreensPlay", [](engine::Scene& s) { BuildSandbox(s, SandboxScreen::Play); });
    engine::SceneManager::Register("ScreensSettings", [](engine::Scene& s) { BuildSandbox(s, SandboxScreen::Settings); });
    engine::SceneManager::Register("ScreensSettingsSunset",
                                   [](engine::Scene& s) { BuildSandbox(s, SandboxScreen::SettingsSunset); });
}

}  // namespace content
