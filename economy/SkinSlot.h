#pragma once
// SkinSlot: one skin of the shop strip. It shows the skin's picture (tinted while locked), the
// money one of its passengers earns, a level bar and a buy or upgrade button with the price; both
// texts count up to new values in 0.3 s. Some purchases are offered for a rewarded video instead
// of money (every third level of the newest skin; in the "ShopRVIfNoMoney" cohort also an owned
// skin the bank cannot pay for). A skin at its maximum level shows a badge, with a celebration
// when it gets there while the slot is up.
#include <glm/glm.hpp>

#include "economy/SkinParameter.h"
#include "engine/core/Component.h"
#include "engine/tasks/Tween.h"

class AnalyticsManager2;

namespace engine {
class Button;
class Image;
class Shadow;
class Text;
}  // namespace engine

namespace economy {

class SkinSlot : public engine::Component {
    RS_COMPONENT(SkinSlot)
public:
    SkinPtr skin;
    engine::Ref<engine::Image> Background, icon;
    engine::Ref<engine::Text> rewardText;
    engine::Ref<engine::Button> buyOrUpgradeButton;
    engine::Ref<engine::Shadow> buyOrUpgradeButtonShadow;
    engine::Ref<engine::Text> buyOrUpdateButtonText;
    engine::Ref<engine::GameObject> CoinBuy, RVBuy, CoinReward, LockedReward;
    bool _isRV = false;
    glm::vec4 LockedIconColor{0.1f, 0.1f, 0.14f, 1.f};
    glm::vec4 UnlockedBackgroundColor{1.f, 1.f, 1.f, 1.f};
    glm::vec4 LockedBackgroundColor{0.75f, 0.77f, 0.82f, 1.f};
    glm::vec4 AvailableButtonColor{0.16f, 0.74f, 0.33f, 1.f};
    glm::vec4 AvailableButtonShadowColor{0.07f, 0.45f, 0.18f, 1.f};
    glm::vec4 UnvailableButtonColor{0.58f, 0.61f, 0.66f, 1.f};
    glm::vec4 UnvailableButtonShadowColor{0.36f, 0.38f, 0.42f, 1.f};
    engine::Ref<engine::Image> m_LevelBarFill;
    engine::Ref<engine::GameObject> m_LevelBarGroup;  // the bar's group (the fill's parent unless set)
    engine::Ref<engine::GameObject> m_MaxLevelPanel, m_MaxLevelCasePanel;
    glm::vec4 m_MaxLevelColor{1.f, 0.85f, 0.3f, 1.f};
    engine::Ref<engine::GameObject> m_StarParticles;
    engine::Ref<engine::GameObject> m_Reflect;

    void Init();
    void Refresh();
    void OnBuyOrUpgradeButton();
    float GetSlotWidth() const;
    bool IsInit() const { return m_IsInit; }

    void Awake() override;
    void OnDestroy() override;

private:
    void OnUnlocked();
    void OnMaxLevelReached();
    void MaxLevelRefresh();
    void CountPriceTo(double price);
    void CountRewardTo(double reward);
    void SetButtonAvailable(bool on);
    void ApplyUnlockedLook();
    void BuildCelebration();
    void Buy();

    engine::Ref<AnalyticsManager2> m_AnalyticsManager;
    bool m_IsInit = false;
    engine::Sequence m_LevelMaxSequence;
    engine::Tween m_PriceTweener, m_RewardTweener, m_FillTweener;
    int unlockedId_ = 0, maxId_ = 0;
    SkinPtr listened_;
};

}  // namespace economy
