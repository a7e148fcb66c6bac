/*
 * Keeps one shop slot in step with its shared skin and turns button presses into purchases. Awake
 * builds the celebration sequence. Init, which needs skin to be set first, subscribes to the
 * skin's events and draws its present state. Refresh then works out the price, the kind of payment
 * and the level bar from the skin's level and the bank. A press pays with money or a video and
 * ends in Buy, which asks the InventoryManager for the change; the unlocked and maximum looks
 * follow from the skin's events, not from the press.
 */
#include "economy/SkinSlot.h"

#include "economy/Extensions.h"
#include "economy/IncrementalCanvasManager.h"
#include "economy/InventoryManager.h"
#include "economy/MoneyManager.h"
#include "engine/core/GameObject.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/UITweens.h"
#include "game/ABTestManager.h"
#include "game/AnalyticsManager2.h"
#include "game/Constants.h"
#include "game/RewardedVideo.h"
#include "ui/Widgets.h"
#include "economy/SkinIcons.h"

namespace economy {

using ui::SetObjectActive;

namespace {
// With either flag set the maximum level does not end the slot's sales: Init hides the level bar
// and adds no listener for the maximum, and Refresh goes on pricing upgrades past it.
bool CounterCohort() {
    const ABTestFlags& ab = ABTestManager::Current();
    return ab.CounterTestingStarSystem || ab.CounterVersion;
}
double Bank() {
    MoneyManager* m = MoneyManager::Instance();
    return m ? m->CurrentMoney() : 0.0;
}
// Falls back step by step: the group that was set, else the fill's parent, else the fill's own
// object when it has no parent, else null.
engine::GameObject* LevelBarGroupOf(engine::Image* fill, engine::GameObject* group) {
    if (group) return group;
    if (!fill) return nullptr;
    engine::Transform* p = fill->transform()->parent();
    return p ? p->gameObject() : fill->gameObject();
}
}  // namespace

void SkinSlot::Awake() {
    m_AnalyticsManager = AnalyticsManager2::Instance();
    BuildCelebration();
}

// The ids belong to the skin subscribed in Init, so they are removed through listened_; the public
// skin field may point at another skin by now.
void SkinSlot::OnDestroy() {
    if (listened_) {
        listened_->OnUnlocked.Remove(unlockedId_);
        listened_->OnMaxLevelReached.Remove(maxId_);
        listened_ = nullptr;
    }
    m_LevelMaxSequence.Kill();
    m_PriceTweener.Kill();
    m_RewardTweener.Kill();
    m_FillTweener.Kill();
}

// Plays in three steps: the frame swells and returns, the callback switches on the badge, colour
// and stars, then the badge swells and returns. A missing frame or badge just leaves its step out.
void SkinSlot::BuildCelebration() {
    engine::Sequence s = engine::NewSequence();
    if (engine::GameObject* frame = m_MaxLevelCasePanel.get())
        s.Append(engine::DOScale(frame->transform(), 1.15f, 0.3f).SetLoops(2, engine::LoopType::Yoyo).SetDelay(0.1f));
    s.AppendCallback([this] {
        SetObjectActive(m_MaxLevelPanel.get(), true);
        ui::SetColor(Background.get(), m_MaxLevelColor);
        if (engine::GameObject* fx = m_StarParticles.get()) {
            fx->SetActive(true);
            float life = 1.f;
            if (auto* ps = fx->GetComponent<engine::ParticleSystem>()) {
                ps->Play();
                life = ps->duration;
            }
            // Held as a Ref because the object may be gone when the delay ends. The delay is the
            // particle system's duration, or 1 second without one.
            engine::Ref<engine::GameObject> ref = fx;
            engine::DelayedCall(life, [ref] { SetObjectActive(ref.get(), false); }, true).SetLink(this);
        }
    });
    if (engine::GameObject* badge = m_MaxLevelPanel.get())
        s.Append(engine::DOScale(badge->transform(), 1.1f, 0.3f).SetLoops(2, engine::LoopType::Yoyo));
    // Built once and left paused; without SetAutoKill(false) a finished run would be discarded and
    // OnMaxLevelReached could not restart it.
    s.SetUpdate(true).SetAutoKill(false).SetLink(this).Pause();
    m_LevelMaxSequence = s;
}

// Call once per slot: a second call would add the listeners again and overwrite the ids that
// OnDestroy needs to remove them.
void SkinSlot::Init() {
    if (!skin) return;
    listened_ = skin;
    unlockedId_ = skin->OnUnlocked.Add([this] { OnUnlocked(); }, this);
    // Draws an already owned skin through the same path as a fresh unlock. The event is shared, so
    // its other listeners run too.
    if (skin->unlocked) skin->OnUnlocked.Invoke();
    if (CounterCohort()) {
        SetObjectActive(LevelBarGroupOf(m_LevelBarFill.get(), m_LevelBarGroup.get()), false);
    } else {
        maxId_ = skin->OnMaxLevelReached.Add([this] { OnMaxLevelReached(); }, this);
        if (skin->level >= skin->maxLevel) skin->CheckMaxLevelReached();
    }
    Refresh();
    // Set last, so a maximum raised during Init shows the badge at once, and only one reached
    // later plays the celebration.
    m_IsInit = true;
}

float SkinSlot::GetSlotWidth() const {
    auto* rt = gameObject()->GetComponent<engine::RectTransform>();
    return rt ? rt->sizeDelta().x : 0.f;
}

// Counts upward only; a lower price is ignored. Each step writes the shared currentPrice, so a
// count cut short carries on from where it stood: killed at 27 on the way from 20 to 30, a new
// count to 40 starts at 27.
void SkinSlot::CountPriceTo(double price) {
    if (!skin || price < skin->currentPrice) return;
    m_PriceTweener.Kill();
    SkinPtr s = skin;
    engine::Ref<engine::Text> label = buyOrUpdateButtonText;
    m_PriceTweener = engine::DOVirtual(s->currentPrice, price, 0.3f, [s, label](double v) {
                         s->currentPrice = v;
                         ui::SetText(label.get(), Extensions::ToShortString(v));
                     }).SetUpdate(true).SetLink(this);
}

// Works as CountPriceTo does, on the shared currentReward; both the normal and the maximum-level
// refresh end here.
void SkinSlot::CountRewardTo(double reward) {
    if (!skin || reward < skin->currentReward) return;
    m_RewardTweener.Kill();
    SkinPtr s = skin;
    engine::Ref<engine::Text> label = rewardText;
    m_RewardTweener = engine::DOVirtual(s->currentReward, reward, 0.3f, [s, label](double v) {
                          s->currentReward = v;
                          ui::SetText(label.get(), Extensions::ToShortString(v));
                      }).SetUpdate(true).SetLink(this);
}

void SkinSlot::SetButtonAvailable(bool on) {
    ui::SetInteractable(buyOrUpgradeButton.get(), on);
    ui::SetColor(ui::ButtonImage(buyOrUpgradeButton.get()), on ? AvailableButtonColor : UnvailableButtonColor);
    if (engine::Shadow* sh = buyOrUpgradeButtonShadow.get())
        sh->effectColor = on ? AvailableButtonShadowColor : UnvailableButtonShadowColor;
}

void SkinSlot::Refresh() {
    if (!skin) return;
    // At the maximum only the reward is updated. Returning here keeps the button and the hidden
    // coin and video groups as OnMaxLevelReached left them.
    if (!CounterCohort() && skin->level >= skin->maxLevel) {
        MaxLevelRefresh();
        return;
    }
    const double price = MoneyManager::GetPrice(skin->basePrice, skin->level);
    CountPriceTo(price);

    InventoryManager* inv = InventoryManager::instance.get();
    const bool video = Sundrel::IsRewardedVideoAvailable();
    // Levels 3, 6, 9 and so on of the last skin qualify. The test for a level above 0 is needed
    // because 0 % 3 is also 0.
    _isRV = skin->level > 0 && skin->level % 3 == 0 && video && inv && inv->IsSkinLast(skin->id);
    // Can only add a video offer, never withdraw one: with 50 in the bank and a price of 80, an
    // owned skin turns to video, while a locked one keeps its money price.
    if (ABTestManager::Current().TestingRvIfNoMoney && Bank() < price && skin->unlocked && video) _isRV = true;
    SetObjectActive(CoinBuy.get(), !_isRV);
    SetObjectActive(RVBuy.get(), _isRV);
    SetButtonAvailable(Bank() >= price || _isRV);

    // Only the locked look is painted here; the owned look comes from ApplyUnlockedLook when
    // OnUnlocked is raised.
    if (!skin->unlocked) {
        ui::SetColor(icon.get(), LockedIconColor);
        if (engine::Image* i = icon.get()) i->sprite = SkinIcons::Get(skin->lockedIcon);
        ui::SetColor(Background.get(), LockedBackgroundColor);
        SetObjectActive(CoinReward.get(), false);
        SetObjectActive(LockedReward.get(), true);
    }
    m_FillTweener.Kill();
    if (engine::Image* fill = m_LevelBarFill.get()) {
        // Level 3 of 10 fills 0.3 of the bar. The casts prevent an integer division, which would
        // give 0 below the maximum; a maximum of 0 counts as full.
        const float to = skin->maxLevel > 0 ? static_cast<float>(skin->level) / static_cast<float>(skin->maxLevel) : 1.f;
        m_FillTweener = engine::DOFillAmount(fill, to, 0.2f).SetUpdate(true).SetLink(this);
    }
    CountRewardTo(MoneyManager::GetReward(skin->baseReward, skin->level));
}

void SkinSlot::MaxLevelRefresh() { CountRewardTo(MoneyManager::GetMaxLevelReward(skin->id)); }

void SkinSlot::ApplyUnlockedLook() {
    ui::SetColor(icon.get(), glm::vec4(1.f));
    if (engine::Image* i = icon.get()) i->sprite = SkinIcons::Get(skin->icon);
    SetObjectActive(rewardText.get(), true);
    ui::SetColor(Background.get(), UnlockedBackgroundColor);
    SetObjectActive(CoinReward.get(), true);
    SetObjectActive(LockedReward.get(), false);
}

void SkinSlot::OnUnlocked() {
    if (skin) ApplyUnlockedLook();
}

void SkinSlot::OnMaxLevelReached() {
    SetObjectActive(CoinBuy.get(), false);
    SetObjectActive(RVBuy.get(), false);
    SetObjectActive(LevelBarGroupOf(m_LevelBarFill.get(), m_LevelBarGroup.get()), false);
    SetObjectActive(m_Reflect.get(), true);
    SetButtonAvailable(false);
    if (m_IsInit) {
        m_LevelMaxSequence.Restart();
    } else {
        SetObjectActive(m_MaxLevelPanel.get(), true);
        ui::SetColor(Background.get(), m_MaxLevelColor);
    }
}

// Takes no payment itself, so callers must have charged the bank or had the video watched first.
// The unlocked flag decides between a level and a first unlock.
void SkinSlot::Buy() {
    InventoryManager* inv = InventoryManager::instance.get();
    if (!inv || !skin) return;
    if (skin->unlocked)
        inv->UpdgradeSkin(skin->id);
    else
        inv->UnlockSkin(skin->id);
}

void SkinSlot::OnBuyOrUpgradeButton() {
    if (!skin) return;
    if (_isRV) {
        // The slot may be destroyed while the video runs, so the callback holds a Ref and gives up
        // when it is empty.
        engine::Ref<SkinSlot> self = this;
        RewardedVideo::Show(Constants::Tracking::RV::c_RV_SKIN_LAST, [self](bool watched) {
            SkinSlot* s = self.get();
            if (!s) return;
            if (watched) {
                s->Buy();
            } else if (auto* shop = IncrementalCanvasManager::Instance()) {
                shop->Refresh();
            }
        });
        return;
    }
    // Computed afresh from the level, because currentPrice may still be counting toward its new
    // value. A refused Pay leaves the skin untouched.
    const double price = MoneyManager::GetPrice(skin->basePrice, skin->level);
    MoneyManager* bank = MoneyManager::Instance();
    if (!bank || !bank->Pay(price)) return;
    Buy();
}

}  // namespace economy
