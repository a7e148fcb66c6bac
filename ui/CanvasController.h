#pragma once
// CanvasController: the main screen. The home panel (tutorial hint and name entry) before play,
// the HUD during play, the pause panel, and the end-of-level panels the game controller asks for
// (win, lose, new best). It forwards level-bar and leaderboard updates to the optional template
// panels; every template panel may be absent, and each operation on an absent one does nothing.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/tasks/Routine.h"
#include "game/LevelServices.h"
#include "ui/LeaderBoardData.h"

namespace engine {
class GameObject;
class Text;
class InputField;
}  // namespace engine

namespace ui {

class UIData;
class LevelBar;

enum class TutorialType { TutorialLine = 0, TutorialInfinity = 1, TapToPlay = 2, Name = 3 };
enum class LevelBarType { Fill = 0, LevelFill = 1, Flag = 2, Text = 3, None = 4 };

class CanvasController : public engine::Component, public ICanvasController, public ILeaderBoardData {
    RS_COMPONENT(CanvasController)
public:
    // Raised at the end of the first enabling (the seasonal pop-up listens).
    static engine::Event<>& OnInitialization();
    // The game controller's canvas controller, else the first in the loaded scenes.
    static CanvasController* Main();

    std::string tapToPlayText = "TAP TO PLAY";
    TutorialType tutorialType = TutorialType::TapToPlay;
    bool isVideoHand = false;  // a hand picture follows the touch (for recording videos)
    engine::Ref<engine::GameObject> videoHand;
    engine::Ref<engine::GameObject> panelName;
    engine::Ref<engine::GameObject> homeCard;  // the name card of the home panel: put away while the shop is open
    engine::Ref<engine::GameObject> panelTutorial;  // one child per TutorialType, in order
    engine::Ref<engine::InputField> inputFieldNameName;
    engine::Ref<engine::GameObject> panelHud;
    engine::Ref<engine::Text> textHudScore, textHudCoin, textHudDiamond, textHudTime;
    // The bank in the short format, kept up to date during play.
    engine::Ref<engine::Text> textHudMoney;
    engine::Ref<UIData> levelBar0, leaderBoard, gameOver, newBest, levelCompleted;
    engine::Ref<engine::GameObject> panelPaused;
    engine::Ref<ui::LevelBar> levelBar;  // rebuilt by the game controller, one slot per vehicle
    engine::Ref<engine::GameObject> newTutorial;
    engine::Ref<ui::LevelBar> m_LevelBar;  // whose slots pop in when the HUD shows

    void ShowHud() override;
    void Play();
    void ShowPause();
    void HidePause() override;
    bool ResumesFromPauseAt(const glm::vec2& screenPos) const override;
    void GameOver(float score, float best, int level, const LeaderBoardList& datas);
    void NewBest(float score, int level, const LeaderBoardList& datas);
    void LevelCompleted(int level, const LeaderBoardList& datas);
    // Routines that wait `time` seconds, then call the operation of the same name; run them on
    // the caller (the game controller) with StartCoroutine.
    engine::Routine WaitGameOver(float time, float score, float best, int level, LeaderBoardList datas);
    engine::Routine WaitNewBest(float time, float score, int level, LeaderBoardList datas);
    engine::Routine WaitLevelCompleted(float time, int level, LeaderBoardList datas);
    // An interstitial, then the active scene reloads. Once per scene: a second ask while the
    // reload is on its way (a retry tapped as the skip's video ends) adds nothing, and a reload
    // whose scene is already gone is dropped.
    bool Replay() override;
    static void ReloadScene();
    void LevelBar(int level, float progressScore, float progressBest, const std::string& progressText, int stage);
    void LeaderBoard(const LeaderBoardList& datas);
    void HideGameOver();
    void HideNewBest();
    void HideLevelCompleted();
    void HideLevelBar();
    void HideLeaderBoard();
    void ShowScore(int n);
    void ShowCoin(int n);
    void ShowDiamond(int n);
    void ShowTime(float seconds);
    void ShowNewTutorial();
    void HideNewTutorial();

    // Whole seconds (rounded down) as [-][d.]hh:mm:ss without its first three characters:
    // 65.7 -> "01:05".
    static std::string FormatTime(float seconds);

    // ---- the game controller's view (game/LevelServices.h) ----
    void LevelCompleted(int level, bool leaderboard) override { LevelCompleted(level, LeaderBoardList{}); }
    void GameOver(int score, int best, int level, bool leaderboard) override {
        GameOver(static_cast<float>(score), static_cast<float>(best), level, LeaderBoardList{});
    }
    void NewBest(int score, int level, bool leaderboard) override { NewBest(static_cast<float>(score), level, LeaderBoardList{}); }
    bool IsTutorialName() const override { return tutorialType == TutorialType::Name; }
    void SetNewTutorialActive(bool on) override { on ? ShowNewTutorial() : HideNewTutorial(); }
    void SetScoreText(const std::string& text) override;
    bool LevelBar0(int level) override;
    void RebuildLevelBar(int slots) override;
    void FillLevelBar(float fill) override;
    void HideLevelCompletedPanel() override { HideLevelCompleted(); }
    void HideGameOverPanel() override { HideGameOver(); }
    void SetDatas() override;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void UpdateMoneyText();
    // The rows of the leaderboard's characters (the bots, the player's figure), which are found
    // by one scene scan a level: they are built with the scene and none come or go in play, and
    // a scan of a scene full of passengers every few frames cost about 2 ms.
    LeaderBoardList BoardDatas();
    std::vector<engine::Ref<engine::Component>> boardCharacters_;
    int boardLevel_ = -1;
    int moneyListener_ = 0;
    bool replayAsked_ = false;
};

}  // namespace ui
