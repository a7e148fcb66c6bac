/*
 * Runs the offers of the lose screen. Init chooses between revive and skip, Update keeps the
 * buttons in step with video availability while offerLive_ is set, and Show fades in the decline
 * control. The skip video reports back through RVWatched and a revive arrives through the
 * controller's event; either one ends the refreshing until the next Init.
 */
#include "ui/LoseScreenController.h"

#include "engine/core/GameObject.h"
#include "game/ABTestManager.h"
#include "game/AnalyticsManager2.h"
#include "game/Constants.h"
#include "game/GameController.h"
#include "game/Sfx.h"
#include "sdk/Sundrel.h"
#include "game/RewardedVideo.h"
#include "ui/ScaleWindow.h"
#include "ui/UIData.h"
#include "ui/Widgets.h"

namespace ui {

// ---- RVInteractabilityButton ----

void RVInteractabilityButton::Awake() { m_Button = GetComponent<engine::Button>(); }

void RVInteractabilityButton::ActivateButton(bool _RVValidity) {
    // Looked up here as well, so a call that comes before Awake still finds the button.
    if (!m_Button) m_Button = GetComponent<engine::Button>();
    SetInteractable(m_Button, _RVValidity);
    SetColor(ButtonImage(m_Button), _RVValidity ? m_AvailaibleColor : m_UnavailaibleColor);
}

// ---- LoseScreenController ----

bool LoseScreenController::OffersRevive(const ABTestFlags& flags, bool alreadyRevived, int vehiclesLeft, int levelVehicles) {
    // The first set flag decides alone. With 2 of 5 vehicles left and both the only-for-last and
    // not-first flags set, the answer is false, although not-first by itself would give true.
    if (alreadyRevived) return false;
    if (flags.TestingReviveAllTime) return true;
    if (flags.TestingReviveOnlyForLast) return vehiclesLeft <= 1;
    if (flags.TestingReviveNotFirst) return vehiclesLeft < levelVehicles;
    return false;
}

void LoseScreenController::Awake() {
    m_GameController = GameController::Instance();
    m_AnalyticsManager = AnalyticsManager2::Instance();
}

void LoseScreenController::Start() {
    // The returned id is kept so that OnDestroy can remove exactly this listener; 0 means none was
    // registered.
    if (GameController* gc = m_GameController) reviveListener_ = gc->OnReviveEvent.Add([this] { OnRevive(); }, this);
}

void LoseScreenController::OnDestroy() {
    if (GameController* gc = m_GameController; gc && reviveListener_) gc->OnReviveEvent.Remove(reviveListener_);
    reviveListener_ = 0;
    _noThanksSeq.Kill();
    _fillSequence.Kill();
}

void LoseScreenController::Init() {
    if (!m_GameController) m_GameController = GameController::Instance();
    if (ScaleWindow* w = m_ScaleWindow) w->Show();
    // Skip is the default, and the revive replaces it further down, so one offer shows at a time.
    SetObjectActive(SkipLevelButton.get(), true);
    SetObjectActive(ReviveLevelButton.get(), false);
    // Set before the early return below, so Update also refreshes the skip button after a revive.
    offerLive_ = true;
    GameController* gc = m_GameController;
    reviveOffered_ = false;
    // After a revive the skip offer stands, with the state it last had.
    if (gc && gc->HasAlreadyRevived) return;

    IVehicleSpawner* spawner = gc ? gc->busSpawner() : nullptr;
    // With no spawner this is 0, which passes the only-for-last test. With no controller the
    // vehicle total is 0 too, so the not-first test, 0 < 0, fails.
    int left = spawner ? spawner->BusListCount() : 0;
    reviveOffered_ = OffersRevive(ABTestManager::Current(), false, left, gc ? gc->lvlBarFillCount : 0);
    if (reviveOffered_) {
        SetObjectActive(SkipLevelButton.get(), false);
        SetObjectActive(ReviveLevelButton.get(), true);
    }
    RefreshOffer();
    // With no video to offer, the decline control is visible at once; a Show that follows sets it
    // back to 0 and fades it in.
    SetAlpha(NoThanksCGroup, Sundrel::IsRewardedVideoAvailable() ? 0.f : 1.f);
}

void LoseScreenController::RefreshOffer() {
    bool available = Sundrel::IsRewardedVideoAvailable();
    if (RVInteractabilityButton* revive = ReviveLevelButton) revive->ActivateButton(available);
    SetInteractable(SkipLevelButton, available);
    SetColor(ButtonImage(SkipLevelButton), available ? RVAvailableColor : RVNotAvailableColor);
}

void LoseScreenController::Update() {
    // Every rewarded offer is usable exactly while a video is available.
    if (offerLive_) RefreshOffer();
}

void LoseScreenController::Show() {
    sfx::Lose();
    SetAlpha(NoThanksCGroup, 0.f);
    engine::Ref<engine::CanvasGroup> group = NoThanksCGroup;
    // Stops an earlier fade, so a repeated Show does not leave two sequences writing the same
    // alpha.
    _noThanksSeq.Kill();
    _noThanksSeq = engine::NewSequence();
    _noThanksSeq.AppendInterval(2.f)
        .Append(engine::DOTo<float>([group] { return group ? group->alpha : 1.f; },
                                    [group](float a) {
                                        if (group) group->alpha = a;
                                    },
                                    1.f, 0.3f))
        .SetUpdate(true)
        .SetLink(this);
}

void LoseScreenController::OnRVButton() {
    using namespace Constants::Tracking::RV;
    // The result may arrive after this screen is destroyed, so the callback holds a Ref and checks
    // it instead of using a bare this.
    engine::Ref<LoseScreenController> self = this;
    RewardedVideo::Show(c_RV_SKIP, [self](bool watched) {
        if (self) self->RVWatched(watched);
    });
    _fillSequence.Kill();
}

void LoseScreenController::RVWatched(bool complete) {
    // Cleared for both outcomes, so Update stops touching the buttons while the level is skipped
    // or restarted.
    offerLive_ = false;
    if (complete) {
        if (GameController* gc = m_GameController) gc->SkipLevel();
        return;
    }
    // An unfinished skip video restarts the level rather than leaving the player here.
    if (auto* panel = GetComponent<UIData>()) panel->Replay();
}

void LoseScreenController::OnRevive() {
    offerLive_ = false;
    SetFill(FillImage, 0.f);
    _fillSequence.Kill();
}

}  // namespace ui
