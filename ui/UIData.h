#pragma once
// UIData: the base of the main canvas's optional template panels (level bar, leaderboard, lose,
// new best, win). The canvas only calls the six hooks; each panel design overrides what it
// shows. The base also carries the lose screen's replay and rewarded revive actions.
#include <array>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "ui/LeaderBoardData.h"

class AnalyticsManager2;

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace ui {

class UIData : public engine::Component {
    RS_COMPONENT(UIData)
public:
    engine::Ref<AnalyticsManager2> m_AnalyticsManager;  // taken when created

    virtual void GameOver(float score, float best, int level, const LeaderBoardList& datas) {}
    virtual void LevelBar(int level, float progressScore, float progressBest, const std::string& progressText, int stage) {}
    virtual void LevelCompleted(int level, const LeaderBoardList& datas) {}
    virtual void NewBest(float score, int level, const LeaderBoardList& datas) {}
    virtual void LeaderBoard(const LeaderBoardList& datas) {}
    virtual void LeaderBoardUIDataActive(int idx, bool active, int place, const std::shared_ptr<LeaderBoardData>& data) {}

    // Shows or hides the panel's object.
    void Active(bool on);
    // The main canvas's Replay: an interstitial, then the scene reloads.
    void Replay();
    // Replay after `time` seconds.
    void WaitReplay(float time);
    // The revive button: a rewarded video ("RVRevive"); only a watched one revives.
    void Revive();

    void Awake() override;

private:
    engine::Routine WaitReplayRoutine(float time);
};

// One leaderboard row's widgets.
struct LeaderBoardUIData {
    engine::Ref<engine::Image> imageBg1, imageBg2;
    engine::Ref<engine::Text> textPlace, textData;
};

// ---- Lose, win and new-best panels ----

class GameOver1 : public UIData {
    RS_COMPONENT(GameOver1)
};

class GameOver2 : public UIData {
    RS_COMPONENT(GameOver2)
public:
    engine::Ref<UIData> leaderBoard;
    void GameOver(float score, float best, int level, const LeaderBoardList& datas) override;
};

class LevelCompleted1 : public UIData {
    RS_COMPONENT(LevelCompleted1)
public:
    engine::Ref<engine::Text> textLevel;
};

class NewBest1 : public UIData {
    RS_COMPONENT(NewBest1)
public:
    engine::Ref<engine::Text> textScore;
    void NewBest(float score, int level, const LeaderBoardList& datas) override;
};

// ---- Leaderboards ----

// Which entry of the sorted list a row shows, with its place (1-based); entry -1 hides the row.
struct LeaderBoardRow {
    int entry = -1;
    int place = 0;
};

// The top three and the player, on exactly 4 rows.
class LeaderBoard1 : public UIData {
    RS_COMPONENT(LeaderBoard1)
public:
    std::vector<LeaderBoardUIData> places;
    void LeaderBoard(const LeaderBoardList& datas) override;
    void LeaderBoardUIDataActive(int idx, bool active, int place, const std::shared_ptr<LeaderBoardData>& data) override;
    // Rows for `count` sorted entries with the player at `playerIdx` (-1: none).
    static std::array<LeaderBoardRow, 4> Rows(int count, int playerIdx);
};

// A list of up to seven, on exactly 7 rows; the panel shrinks to the rows shown.
class LeaderBoard2 : public UIData {
    RS_COMPONENT(LeaderBoard2)
public:
    std::vector<LeaderBoardUIData> places;
    void LeaderBoard(const LeaderBoardList& datas) override;
    void LeaderBoardUIDataActive(int idx, bool active, int place, const std::shared_ptr<LeaderBoardData>& data) override;

private:
    float fullHeight_ = -1;  // the authored height, before any shrinking
};

// ---- Level bars ----

class LevelBar1 : public UIData {
    RS_COMPONENT(LevelBar1)
public:
    engine::Ref<engine::Text> textLevel;
    int lvl = 0;
    void LevelBar(int level, float progressScore, float progressBest, const std::string& progressText, int stage) override;
};

class LevelBar2 : public UIData {
    RS_COMPONENT(LevelBar2)
public:
    engine::Ref<engine::Image> imageScore, imageBest;
    engine::Ref<engine::Text> textLevelCurrent, textLevelNext;
    void LevelBar(int level, float progressScore, float progressBest, const std::string& progressText, int stage) override;
    // 1 from 0.999 on, else 0.2 + 0.6 x progress.
    static float FillOf(float progress) { return progress >= 0.999f ? 1.f : 0.2f + 0.6f * progress; }
};

class LevelBar3 : public UIData {
    RS_COMPONENT(LevelBar3)
public:
    engine::Ref<engine::Image> ImageLevelNext, imageScore, imageBest;
    engine::Ref<engine::Text> textLevelCurrent, textLevelNext;
    void LevelBar(int level, float progressScore, float progressBest, const std::string& progressText, int stage) override;
};

class LevelBar4 : public UIData {
    RS_COMPONENT(LevelBar4)
public:
    engine::Ref<engine::Image> imageScore, imageBest;
    engine::Ref<engine::Text> textLevel;
    void LevelBar(int level, float progressScore, float progressBest, const std::string& progressText, int stage) override;
};

// The segmented level bar: a marker for the current level, `n` segments, a marker for the next.
class LevelBar5 : public UIData {
    RS_COMPONENT(LevelBar5)
public:
    enum class BarState { Done = 0, None = 1, Selected = 2 };

    engine::Sprite spriteBorder, spriteBackground;
    glm::vec4 border1Col{1.f}, border2Col{1.f}, background1Col{1.f}, background2Col{1.f};
    int n = 3;
    float deltaSpacing = 100;  // pixels the end markers sit further out
    float spacing = 50;        // pixels between entries
    std::vector<engine::Ref<engine::GameObject>> bars;
    std::vector<engine::Ref<engine::Image>> backgroundImages, borderImages;

    void LevelBar(int level, float progressScore, float progressBest, const std::string& progressText, int stage) override;
    // Rebuilds with `count` segments.
    void Create(int count);
    // Current marker Done; segments before `idx` Done, at it Selected, after None; the next
    // marker Done once idx reaches n.
    void Fill(int idx);

    // Local x of entry j (0 = current marker ... count + 1 = next marker), pixels.
    static float EntryX(int j, int count, float spacing, float deltaSpacing);
    static BarState StateOf(int entry, int idx, int n);
    void SetState(int entry, BarState state);
};

class LevelBar6 : public LevelBar3 {
    RS_COMPONENT(LevelBar6)
public:
    engine::Ref<engine::Image> imagePointer;
    void LevelBar(int level, float progressScore, float progressBest, const std::string& progressText, int stage) override;
};

}  // namespace ui
