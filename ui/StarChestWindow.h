#pragma once
// StarChestWindow: the screen of a full star chest. It shows the chest and the drawn cards face
// down in rows of three. Watching a rewarded video opens the chest and turns the cards over; once
// the last card has revealed, a continue control leads on. Declining, or a video that does not
// finish, closes without rewards. Closing shrinks the chest away and, 0.6 s after the press,
// raises OnStarCardContinue(true when opened and continued).
//
// OpenChestWindow: the panel with the open-by-video control and the decline control that fades
// in m_NoThanksDelay seconds later.
#include <vector>

#include "economy/StarChestManager.h"
#include "engine/tasks/Tween.h"
#include "game/SingletonMB.h"
#include "ui/StarProgress.h"
#include "ui/Window.h"

class AnalyticsManager2;

namespace engine {
class Button;
}

namespace economy {
class StarChest;
}

namespace ui {

class StarCard;

class OpenChestWindow : public Window {
    RS_COMPONENT(OpenChestWindow)
public:
    engine::Ref<Window> m_NoThanksWindow;
    float m_NoThanksDelay = 2.f;  // real seconds
    engine::Ref<engine::Button> m_RVButton;
    // The open control's colour with and without a video to watch.
    glm::vec4 m_AvailableColor{0.16f, 0.74f, 0.33f, 1.f}, m_UnavailableColor{0.58f, 0.61f, 0.66f, 1.f};

    void Show() override;
    void Hide() override;
    void RefreshButton();
    void Update() override;

private:
    engine::Tween noThanks_;
};

class StarChestWindow : public SingletonMB<StarChestWindow>, public IStarChestWindow {
    RS_COMPONENT(StarChestWindow)
public:
    static constexpr int c_SKIN_CARD_COUNT = 3;

    engine::Event<bool> m_OnStarCardContinue;
    engine::Event<bool>& OnStarCardContinue() override { return m_OnStarCardContinue; }

    engine::Ref<engine::GameObject> m_CardPf;
    engine::Ref<engine::GameObject> m_ChestPf;
    engine::Ref<engine::GameObject> m_Rays;
    engine::Ref<engine::GameObject> m_SmokeParticles;
    engine::Ref<engine::Transform> m_VerticalGroup;
    engine::Ref<engine::GameObject> m_HorizontalGroup;
    engine::Ref<Window> m_ContinueButtonPanel;
    engine::Ref<OpenChestWindow> m_OpenButtonPanel;
    engine::Ref<Window> m_Window;
    engine::Ref<economy::StarChest> m_StarChest;
    std::vector<engine::Ref<StarCard>> m_StarCards;

    void OnStarChestReached(const std::vector<economy::PickedSkinData>& hand);
    void OnClaimClick();
    void OnContinueButton(bool _Success);
    void OnCardCreation();
    // Rows currently laid out under m_VerticalGroup.
    int RowCount() const;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OpenChest(bool completed);
    void OnLastCardDiscover();
    void ResetWindow(bool _Success);

    engine::Ref<economy::StarChestManager> m_StarChestManager;
    engine::Ref<AnalyticsManager2> m_AnalyticsManager;
    int reachedId_ = 0;
    bool closing_ = false;
};

}  // namespace ui
