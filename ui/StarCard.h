#pragma once
// StarCard: one card of an opened star chest. Face down until ShowCard: it pops in, grows, turns
// over (the face appears at the half turn) and settles. A new skin then shows its badge; an owned
// skin shows its level bar filling from the level before the grant to the level after it (at
// 0.15 s a level), ending on "MAX LEVEL" when the grant reaches the maximum. OnDiscoverOver is
// raised when the reveal has finished.
#include <glm/glm.hpp>

#include "economy/SkinParameter.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/tasks/Tween.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace ui {

class StarCard : public engine::Component {
    RS_COMPONENT(StarCard)
public:
    static constexpr float kOpenScale = 1.08f;  // the swell while a card turns
    engine::Event<> OnDiscoverOver;

    engine::Ref<engine::Image> m_SkinCardImage;
    engine::Ref<engine::Image> m_BackgroundImage;
    engine::Ref<engine::Text> m_SkinCardCountTxt;
    engine::Ref<engine::GameObject> m_NewSkinPanel;
    engine::Ref<engine::Image> m_ProgressBar;
    engine::Ref<engine::GameObject> m_ProgressBarGroup;  // the bar's group (the fill's parent unless set)
    engine::Ref<engine::Text> m_ProgressBarTxt;
    engine::Ref<engine::GameObject> m_StarParticles, m_ConffettiParticles, m_StrokeParticles;
    engine::Ref<engine::GameObject> m_Back;  // the card's back, hidden when the face turns up
    glm::vec4 m_UnlockedColor{1.f, 1.f, 1.f, 1.f};
    glm::vec4 m_LockedColor{0.55f, 0.36f, 0.95f, 1.f};
    glm::vec4 m_MaxLevelColor{1.f, 0.82f, 0.2f, 1.f};
    int m_Count = 1;
    economy::SkinPtr m_Skin;

    void Init(int _Count, economy::SkinPtr _Skin);
    void ShowCard();
    void Reset();
    // The level text for a fill of the bar: "Level " + round(fill x max) + " / " + max.
    static std::string LevelText(float fill, int maxLevel);

    bool FaceUp() const { return faceUp_; }
    bool Revealed() const { return revealed_; }

    void OnDestroy() override;

private:
    void UpdateView();
    void BuildTweens();
    void OpenCard();
    void OnTurnOverEnd();
    void SetFaceVisible(bool on);
    void Discovered();

    engine::Sequence m_IdleSequence, m_OpenSequence;
    bool faceUp_ = false, revealed_ = false;
};

}  // namespace ui
