#pragma once
// PopUpText: the floating rating word over a departing vehicle ("PERFECT!"). It pops up from
// nothing and rises above the vehicle, in whose space it sits, then goes after m_LifeTime.
// InsanePopUpText adds the combo count ("X2", "X3" with confetti) and the star sparkle.
#include "engine/core/Component.h"
#include "engine/tasks/Tween.h"

namespace engine {
class TextMesh;
class GameObject;
}  // namespace engine

namespace economy {

class PopUpText : public engine::Component {
    RS_COMPONENT(PopUpText)
public:
    float m_LifeTime = 1.6f;  // seconds until the word is destroyed

    // Called by the creator right after creating the word, with the combo value + 1.
    virtual void Init(int _ComboValue) {}

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

protected:
    engine::Sequence m_Sequence;  // the appear animation, built once and kept paused
};

class InsanePopUpText : public PopUpText {
    RS_COMPONENT(InsanePopUpText)
public:
    engine::Ref<engine::TextMesh> m_ComboTxt;
    engine::Ref<engine::GameObject> m_StarParticles;
    engine::Ref<engine::GameObject> m_ConfettisParticles;

    void Init(int _ComboValue) override;
};

}  // namespace economy
