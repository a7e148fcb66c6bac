#pragma once
// WinScreenCanvasController: the win screen. It shows the level's money and the player's
// ranking, lights the stars the level earned, fills the star-chest bar, and offers two ways on:
// a rewarded claim that triples the level's money, or a decline control that fades in late and
// goes to the next level. The first way taken is final; later presses only raise OnClose.
//
// Timers run in real time: stars at 0.5 s, the bar at 1.5 s, the decline control from 2.5 s
// (usable at 2.8 s). With the bar on, the claim becomes usable when the bar has filled; a full
// chest hides the screen and hands over to the star chest window instead.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/tasks/Tween.h"
#include "game/SingletonMB.h"

class AnalyticsManager2;

namespace engine {
class Animator;
class Button;
class CanvasGroup;
class GameObject;
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace ui {

class IStarChestProgress;
class IStarChestWindow;
class ScaleWindow;

// One star image of the win screen.
class WinStar : public engine::Component {
    RS_COMPONENT(WinStar)
public:
    static constexpr const char* c_STAR_ANIM_KEY = "star_entry";

    // An earned star is gold inside a dark amber rim, so it stands out on the light card; one
    // not earned is a pale grey. The image on this object is the rim, m_Fill the inside.
    engine::Ref<engine::Image> m_Fill;
    glm::vec4 m_LitColor{1.f, 0.76f, 0.1f, 1.f}, m_LitRimColor{0.6f, 0.33f, 0.f, 1.f};
    glm::vec4 m_UnlitColor{0.87f, 0.89f, 0.93f, 1.f}, m_UnlitRimColor{0.76f, 0.79f, 0.85f, 1.f};

    void DisableStar();
    // After `_Delay` real seconds: the lit colours, and the "star_entry" pop.
    void LaunchStarEffect(float _Delay);
    bool IsLit() const { return lit_; }

    void Awake() override;
    void OnDestroy() override;

private:
    void PlayEntry();
    engine::Ref<engine::Image> m_Image;
    engine::Ref<engine::Animator> m_Animator;
    bool lit_ = false;
};

class WinScreenCanvasController : public SingletonMB<WinScreenCanvasController> {
    RS_COMPONENT(WinScreenCanvasController)
public:
    engine::Event<> OnStarFillComplete;  // the star bar reached a full chest
    engine::Event<> OnClose;             // every press of claim or decline, and the chest's continue

    engine::Ref<engine::RectTransform> FullPanel;
    engine::Ref<engine::GameObject> Confetti;
    engine::Ref<engine::Button> RVButton;
    engine::Ref<engine::Button> NoThanksButton;
    engine::Ref<engine::Text> PercentText;
    engine::Ref<engine::Text> MoneyText;
    engine::Ref<engine::CanvasGroup> NoThanksCGroup;
    glm::vec4 RVAvailableColor{0.18f, 0.78f, 0.35f, 1.f};
    glm::vec4 RVNotAvailableColor{0.55f, 0.58f, 0.62f, 1.f};
    engine::Ref<ScaleWindow> m_ScaleWindow;
    std::vector<engine::Ref<WinStar>> m_WinStars;
    engine::Ref<engine::Image> m_StarChestFillBar;
    engine::Ref<engine::Text> m_StarChestCountTxt;
    engine::Ref<engine::GameObject> m_StarChestFillBarParent;
    // What the decline control passes: false shows an interstitial before the next level.
    bool m_NoThanksSkipsInterstitial = false;

    void Init(double moneyEarned, int level);
    void Show();
    void Hide();
    void ONRVButton();
    void OnNoThanksClicked(bool _Success);

    // "You beat p% of the players": 1 + 84 x level/100 up to level 100, then 85 + 14 x
    // (level - 100)/1000, capped at 99.
    static float RankingPercentage(int level);
    static std::string RankingText(int level);

    bool AlreadyClicked() const { return _alreadyClicked; }
    double MoneyEarned() const { return _moneyEarned; }
    // The claim is on offer (usable whenever a video is available).
    bool ClaimOffered() const { return claimOffered_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void LaunchStarEffect();
    void FillStarChestInfos();
    void OfferClaim();
    void RefreshClaim();
    void RVWatched(bool completed);
    void SetStarCountText(int count);
    bool StarsOn() const;

    engine::Ref<AnalyticsManager2> m_AnalyticsManager;
    // The star-chest manager and window, found when created (components implementing the
    // interfaces of ui/StarProgress.h); empty when the scene has none.
    engine::Ref<engine::Component> m_StarChestManager, m_StarChestWindow;
    float hiddenX = 0;
    double _moneyEarned = 0;
    bool _alreadyClicked = false;
    bool claimOffered_ = false;
    bool pulsing_ = false;
    bool initialised_ = false;
    int starContinueListener_ = 0;
    engine::Sequence m_NoThanksSequence;  // declared, not used

    IStarChestProgress* Stars() const;
    IStarChestWindow* ChestWindow() const;
};

}  // namespace ui
