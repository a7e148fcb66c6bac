/*
 * Runs the win screen from the reward display to the move to the next level. Init resets the
 * widgets and schedules the stars and the chest bar, while Show brings in the confetti and, later,
 * the decline button. The claim is offered at once when stars are off, otherwise after the bar has
 * filled without completing a chest. Update then keeps the claim button in line with video
 * availability. Claiming and declining share _alreadyClicked, so only the first choice after an
 * Init moves the game on.
 */
#include "ui/WinScreenCanvasController.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "economy/Extensions.h"
#include "economy/MoneyManager.h"
#include "engine/core/GameObject.h"
#include "engine/render/Animator.h"
#include "game/ABTestManager.h"
#include "game/AnalyticsManager2.h"
#include "game/Constants.h"
#include "game/GameController.h"
#include "game/Sfx.h"
#include "sdk/Sundrel.h"
#include "game/RewardedVideo.h"
#include "ui/ScaleUIEffect.h"
#include "ui/ScaleWindow.h"
#include "ui/StarProgress.h"
#include "ui/Widgets.h"

namespace ui {

namespace {

// The interfaces are not components themselves, so the cast finds the component behind one, which
// can then be held in a Ref. Returns the first match, or null.
template <class I>
engine::Component* FindImplementer() {
    for (I* i : engine::FindObjectsOfType<I>(true))
        if (auto* c = dynamic_cast<engine::Component*>(i)) return c;
    return nullptr;
}
}  // namespace

// ---- WinStar ----

void WinStar::Awake() {
    m_Image = GetComponent<engine::Image>();
    m_Animator = GetComponent<engine::Animator>();
}

void WinStar::OnDestroy() { engine::KillTweensOf(gameObject()); }

void WinStar::DisableStar() {
    lit_ = false;
    // With a separate fill image the star's own image serves as the rim and takes the rim colour;
    // without one it is the whole star.
    SetColor(m_Image, m_Fill ? m_UnlitRimColor : m_UnlitColor);
    SetColor(m_Fill, m_UnlitColor);
}

void WinStar::LaunchStarEffect(float _Delay) {
    // Linked to the star, so a pending entry does not run on a destroyed object.
    engine::DelayedCall(_Delay, [this] { PlayEntry(); }, true).SetLink(this);
}

void WinStar::PlayEntry() {
    lit_ = true;
    SetColor(m_Image, m_Fill ? m_LitRimColor : m_LitColor);
    SetColor(m_Fill, m_LitColor);
    // The animator, when present, plays the whole entry, and the scale tween below is skipped so
    // the two do not both drive the star.
    if (engine::Animator* a = m_Animator) {
        a->Play(c_STAR_ANIM_KEY);
        return;
    }
    // Without an animator: the same pop as a tween, from small to a little over size, then rest.
    engine::Transform* tf = transform();
    tf->SetLocalScale(glm::vec3(0.4f));
    engine::NewSequence()
        .Append(engine::DOScale(tf, 1.25f, 0.18f).SetEase(engine::Ease::OutQuad))
        .Append(engine::DOScale(tf, 1.f, 0.22f).SetEase(engine::Ease::OutBack))
        .SetUpdate(true)
        .SetLink(gameObject());
}

// ---- WinScreenCanvasController ----

float WinScreenCanvasController::RankingPercentage(int level) {
    // Two linear ramps that meet at 85. Up to level 100 the value climbs from 1 to 85, so level 50
    // gives 43; beyond that it climbs to 99 at level 1100 and stays there. Negative levels give 1.
    if (level >= 101) {
        float u = static_cast<float>(level - 100) / 1000.f;
        return 85.f + 14.f * std::min(u, 1.f);
    }
    float t = static_cast<float>(level) / 100.f;
    if (t < 0.f) return 1.f;
    return 1.f + 84.f * std::min(t, 1.f);
}

std::string WinScreenCanvasController::RankingText(int level) {
    // No decimals, halves away from zero.
    return fmt::format("You beat {}% of the players", static_cast<long long>(std::round(RankingPercentage(level))));
}

// Casts back to the interface on each call. The result is null when no manager was found, so
// callers have to test it.
IStarChestProgress* WinScreenCanvasController::Stars() const {
    return dynamic_cast<IStarChestProgress*>(m_StarChestManager.get());
}

IStarChestWindow* WinScreenCanvasController::ChestWindow() const {
    return dynamic_cast<IStarChestWindow*>(m_StarChestWindow.get());
}

void WinScreenCanvasController::Awake() {
    m_AnalyticsManager = AnalyticsManager2::Instance();
    m_StarChestManager = FindImplementer<IStarChestProgress>();
    m_StarChestWindow = FindImplementer<IStarChestWindow>();
}

void WinScreenCanvasController::Start() {
    // The panel's x at this moment is where Hide later slides it back to.
    if (FullPanel) hiddenX = FullPanel->anchoredPosition().x;
    // When the panel first shows with an Init and a Show in the same frame, this first enabling
    // comes after them: it must not take back the confetti or the count they set.
    if (!initialised_) SetObjectActive(Confetti.get(), false);
    if (IStarChestProgress* s = Stars(); s && !initialised_) SetStarCountText(s->CurrentStarCount());
    // The card screen's continue takes the same path as the decline button. The handle is kept so
    // that OnDestroy can remove the listener, which captures this.
    if (IStarChestWindow* w = ChestWindow())
        starContinueListener_ = w->OnStarCardContinue().Add([this](bool success) { OnNoThanksClicked(success); }, this);
}

void WinScreenCanvasController::OnDestroy() {
    if (IStarChestWindow* w = ChestWindow(); w && starContinueListener_) w->OnStarCardContinue().Remove(starContinueListener_);
    starContinueListener_ = 0;
    engine::KillTweensOf(this);
}

void WinScreenCanvasController::SetStarCountText(int count) {
    IStarChestProgress* s = Stars();
    SetText(m_StarChestCountTxt, fmt::format("{} / {}", count, s ? s->StarChestCount() : 0));
}

// Needs a star manager, neither counter flag set, and no inventory reporting that nothing is left
// to upgrade. With no inventory in the scenes the last test passes.
bool WinScreenCanvasController::StarsOn() const {
    const ABTestFlags& ab = ABTestManager::Current();
    if (ab.CounterTestingStarSystem || ab.CounterVersion) return false;
    if (!Stars()) return false;
    for (ISkinInventory* inv : engine::FindObjectsOfType<ISkinInventory>(true))
        if (!inv->CanUpgradeSkin()) return false;
    return true;
}

void WinScreenCanvasController::Init(double moneyEarned, int level) {
    initialised_ = true;
    // Both flags must be cleared before OfferClaim can run below, since RefreshClaim does nothing
    // once a choice has been made.
    _alreadyClicked = false;
    claimOffered_ = false;
    if (ScaleWindow* w = m_ScaleWindow) w->Show();
    _moneyEarned = moneyEarned;
    SetText(MoneyText, economy::Extensions::ToShortString(moneyEarned));

    SetObjectActive(RVButton.get(), true);
    SetText(PercentText, RankingText(level));

    // Both buttons start locked. OfferClaim opens the first and the end of Show's sequence opens
    // the second.
    SetInteractable(RVButton, false);
    SetInteractable(NoThanksButton, false);
    SetAlpha(NoThanksCGroup, 0.f);

    for (auto& star : m_WinStars)
        if (WinStar* s = star) s->DisableStar();

    if (!StarsOn()) {
        SetObjectActive(m_StarChestFillBarParent.get(), false);
        OfferClaim();
    } else {
        IStarChestProgress* s = Stars();
        SetObjectActive(m_StarChestFillBarParent.get(), true);
        int size = s->StarChestCount();
        // The bar starts from the count before this level, so the later fill shows the gain: 4
        // stars of 10 start it at 0.4. A chest size of 0 gives an empty bar instead of a division
        // by zero.
        SetFill(m_StarChestFillBar, size > 0 ? static_cast<float>(s->GetPreviousStarCount()) / static_cast<float>(size) : 0.f);
        SetStarCountText(s->GetPreviousStarCount());
        engine::DelayedCall(1.5f, [this] { FillStarChestInfos(); }, true).SetLink(this);
    }
    // Scheduled whether stars are on or off, because LaunchStarEffect also does the reset for the
    // counter cohorts. At 0.5 s it comes before the bar starts to fill at 1.5 s.
    engine::DelayedCall(0.5f, [this] { LaunchStarEffect(); }, true).SetLink(this);
}

// The claim is on offer from here: usable exactly while a video is available, tinted to say so,
// and pulsing while usable.
void WinScreenCanvasController::OfferClaim() {
    claimOffered_ = true;
    RefreshClaim();
}

// Runs every frame because a video can become available, or stop being so, while the screen is up.
// pulsing_ keeps LaunchSequence from being started again on each of those frames.
void WinScreenCanvasController::RefreshClaim() {
    if (!claimOffered_ || _alreadyClicked) return;
    bool available = Sundrel::IsRewardedVideoAvailable();
    SetInteractable(RVButton, available);
    SetColor(ButtonImage(RVButton), available ? RVAvailableColor : RVNotAvailableColor);
    if (available && !pulsing_ && RVButton) {
        if (auto* pulse = RVButton->GetComponent<ScaleUIEffect>()) {
            pulse->LaunchSequence();
            pulsing_ = true;
        }
    }
}

void WinScreenCanvasController::Update() { RefreshClaim(); }

void WinScreenCanvasController::LaunchStarEffect() {
    IStarChestProgress* s = Stars();
    int lit = s ? s->StarCountIncrement() : 0;
    // Stars enter 0.4 s apart, at 0, 0.4 and 0.8 s for three, and never more than there are
    // widgets.
    for (int i = 0; i < lit && i < static_cast<int>(m_WinStars.size()); ++i)
        if (WinStar* star = m_WinStars[static_cast<size_t>(i)]) star->LaunchStarEffect(static_cast<float>(i) * 0.4f);
    const ABTestFlags& ab = ABTestManager::Current();
    // Comes last, after the increment has been read for the stars above.
    if (s && (ab.CounterTestingStarSystem || ab.CounterVersion)) s->ResetStarCount();
}

void WinScreenCanvasController::FillStarChestInfos() {
    IStarChestProgress* s = Stars();
    if (!s) return;
    float from = m_StarChestFillBar ? m_StarChestFillBar->fillAmount : 0.f;
    float to = s->GetNormalizedStarCount();
    int size = s->StarChestCount();
    // The fill lasts 0.15 s per star in the current count, so 6 stars take 0.9 s.
    engine::DOVirtual(from, to, static_cast<float>(s->CurrentStarCount()) * 0.15f,
                      [this, size](float v) {
                          SetFill(m_StarChestFillBar, v);
                          // Rounds to the nearest star, so a value a hair under a whole count,
                          // such as 5.9999, still reads as 6.
                          SetText(m_StarChestCountTxt,
                                  fmt::format("{} / {}", static_cast<int>(std::nearbyint(v * static_cast<float>(size))), size));
                      })
        .SetUpdate(true)
        .SetLink(this)
        .OnComplete([this] {
            IStarChestProgress* st = Stars();
            if (st && st->CheckCurrentStarCount()) {
                // A full chest hides this window and raises the event instead of offering the
                // claim; the flow resumes through the card screen's continue.
                if (ScaleWindow* w = m_ScaleWindow) w->Hide();
                OnStarFillComplete.Invoke();
                return;
            }
            OfferClaim();
        });
}

void WinScreenCanvasController::Show() {
    sfx::Win();
    SetObjectActive(Confetti.get(), true);
    engine::Ref<engine::CanvasGroup> group = NoThanksCGroup;
    // The decline button fades in after 2.5 s and becomes clickable only when the 0.3 s fade is
    // over, 2.8 s after Show. Init must already have set its alpha to 0 for the fade to be seen.
    engine::NewSequence()
        .AppendInterval(2.5f)
        .Append(engine::DOTo<float>([group] { return group ? group->alpha : 1.f; },
                                    [group](float a) {
                                        if (group) group->alpha = a;
                                    },
                                    1.f, 0.3f))
        .AppendCallback([this] { SetInteractable(NoThanksButton, true); })
        .SetUpdate(true)
        .SetLink(this);
}

void WinScreenCanvasController::Hide() {
    if (engine::RectTransform* rt = FullPanel) {
        engine::Ref<engine::RectTransform> ref = rt;
        engine::DOTo<glm::vec2>([ref] { return ref ? ref->anchoredPosition() : glm::vec2(0.f); },
                                [ref](glm::vec2 p) {
                                    if (ref) ref->SetAnchoredPosition(p);
                                },
                                glm::vec2(hiddenX, 0.f), 0.3f)
            .SetEase(engine::Ease::InBack)
            .SetLink(this);
    }
    SetObjectActive(Confetti.get(), false);
}

void WinScreenCanvasController::ONRVButton() {
    // Raised before the click test, so listeners hear every press, including repeated ones.
    OnClose.Invoke();
    if (_alreadyClicked) return;
    _alreadyClicked = true;
    using namespace Constants::Tracking;
    engine::Ref<WinScreenCanvasController> self = this;
    // The result may arrive after this screen is gone, so the callback goes through a Ref. The
    // level bonus flag is true on every fifth level: 10 sets it, 12 does not.
    RewardedVideo::Show(
        RV::c_RV_CLAIM,
        [self](bool completed) {
            if (self) self->RVWatched(completed);
        },
        {{c_LEVEL_BONUS, GameController::Level % 5 == 0}});
}

// An unfinished video pays nothing and goes straight to the next level. A finished one pays first
// and then plays the sequence, so the money does not depend on the animation ending.
void WinScreenCanvasController::RVWatched(bool completed) {
    GameController* gc = GameController::Instance();
    if (!completed) {
        if (gc) gc->NextLevel();
        return;
    }
    SetObjectActive(RVButton.get(), false);
    // The level's money was paid in during play; the claim pays it twice more.
    if (economy::MoneyManager* m = economy::MoneyManager::Instance()) m->AddMoney(2.0 * _moneyEarned);
    engine::Sequence seq = engine::NewSequence();
    if (engine::Text* text = MoneyText) {
        engine::Transform* tf = text->transform();
        seq.Append(engine::DOScale(tf, 1.2f, 0.1f));
        // The text shows the total, not the payment: 100 earned adds 200 here and displays 300.
        seq.AppendCallback([this] { SetText(MoneyText, economy::Extensions::ToShortString(3.0 * _moneyEarned)); });
        // The scale is already 1.2, so this step holds the enlarged text for 0.5 s. With the 0.8 s
        // interval, the next level loads 1.4 s after the video result.
        seq.Append(engine::DOScale(tf, 1.2f, 0.5f));
    }
    seq.AppendInterval(0.8f)
        .AppendCallback([] {
            if (GameController* g = GameController::Instance()) g->NextLevel();
        })
        .SetUpdate(true)
        .SetLink(this);
}

void WinScreenCanvasController::OnNoThanksClicked(bool _Success) {
    OnClose.Invoke();
    if (_alreadyClicked) return;
    _alreadyClicked = true;
    GameController* gc = GameController::Instance();
    if (!gc) return;
    // The flag only selects how the game moves on: true goes through the interstitial callback,
    // false directly to the next level.
    if (_Success) gc->OnInterstitialCallback();
    else gc->NextLevel();
}

}  // namespace ui
