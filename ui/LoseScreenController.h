#pragma once
// LoseScreenController: the lose screen. By cohort and by how far the level got it offers either
// a rewarded revive (continue with the failed vehicle replaced; once per level) or a rewarded
// skip (count the level as won and move on), plus a decline control that fades in after 2 s.
// Only one of the two offers is visible.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/tasks/Tween.h"

class AnalyticsManager2;
class GameController;
struct ABTestFlags;

namespace engine {
class Button;
class CanvasGroup;
class Image;
}  // namespace engine

namespace ui {

class ScaleWindow;

// A rewarded-video button: usable exactly while a video is available, tinted to say so.
class RVInteractabilityButton : public engine::Component {
    RS_COMPONENT(RVInteractabilityButton)
public:
    glm::vec4 m_AvailaibleColor{0.18f, 0.78f, 0.35f, 1.f};
    glm::vec4 m_UnavailaibleColor{0.55f, 0.58f, 0.62f, 1.f};

    void ActivateButton(bool _RVValidity);
    engine::Button* button() const { return m_Button; }

    void Awake() override;

private:
    engine::Ref<engine::Button> m_Button;
};

class LoseScreenController : public engine::Component {
    RS_COMPONENT(LoseScreenController)
public:
    engine::Ref<engine::Image> FillImage;
    engine::Ref<engine::Button> SkipLevelButton;
    engine::Ref<RVInteractabilityButton> ReviveLevelButton;
    glm::vec4 RVAvailableColor{0.18f, 0.78f, 0.35f, 1.f};
    glm::vec4 RVNotAvailableColor{0.55f, 0.58f, 0.62f, 1.f};
    engine::Ref<engine::CanvasGroup> NoThanksCGroup;
    engine::Ref<ScaleWindow> m_ScaleWindow;

    // Decides the offer (revive or skip) and whether it can be used now.
    void Init();
    // The decline control fades in from 2 s to 2.3 s.
    void Show();
    // The skip button: a rewarded video ("RVSkip"); watched skips the level, else the level restarts.
    void OnRVButton();

    // Whether the revive is offered: the first set flag of TestingReviveAllTime (always),
    // TestingReviveOnlyForLast (0 or 1 vehicles left) and TestingReviveNotFirst (a vehicle of the
    // level was completed) decides; none set: never. Never after a revive in this level.
    static bool OffersRevive(const ABTestFlags& flags, bool alreadyRevived, int vehiclesLeft, int levelVehicles);
    bool RevivesOffered() const { return reviveOffered_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnRevive();
    void RVWatched(bool complete);
    void RefreshOffer();

    engine::Sequence _fillSequence;  // stopped on revive and on the skip press; nothing creates it
    engine::Sequence _noThanksSeq;
    engine::Ref<GameController> m_GameController;
    engine::Ref<AnalyticsManager2> m_AnalyticsManager;
    int reviveListener_ = 0;
    bool reviveOffered_ = false;
    bool offerLive_ = false;  // between Init and the end of the screen: keep the offer in step with the SDK
};

}  // namespace ui
