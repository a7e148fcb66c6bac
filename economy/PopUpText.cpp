/*
 * Pops a word up with a short scale-and-rise animation and destroys it after its lifetime; the
 * derived type switches on combo extras in Init. Awake builds the animation that Start replays.
 */
#include "economy/PopUpText.h"

#include "engine/core/GameObject.h"
#include "engine/render/TextMesh.h"
#include "game/ABTestManager.h"

namespace economy {

void PopUpText::Awake() {
    m_Sequence = engine::NewSequence();
    m_Sequence.Append(engine::DOScale(transform(), glm::vec3(1.f), 0.2f).SetEase(engine::Ease::OutBack))
        .Join(engine::DOLocalMoveY(transform(), 7.f, 0.2f).SetEase(engine::Ease::OutBack))
        .SetAutoKill(false)
        .SetLink(gameObject())
        .Pause();
}

void PopUpText::Start() {
    // Set to zero before the restart, so the word grows from nothing.
    transform()->SetLocalScale(glm::vec3(0.f));
    m_Sequence.Restart();
    // A lifetime of zero or less schedules no destruction.
    if (m_LifeTime > 0.f) engine::Destroy(gameObject(), m_LifeTime);
}

void PopUpText::OnDestroy() { m_Sequence.Kill(); }

void InsanePopUpText::Init(int _ComboValue) {
    if (engine::GameObject* stars = m_StarParticles) stars->SetActive(true);
    const ABTestFlags& ab = ABTestManager::Current();
    // The stars above are already on by now, whatever the flags or the combo. A value of 2 shows
    // "X2" alone, 3 adds the confetti.
    if (ab.CounterTestingAmazingPopUp || ab.CounterVersion || _ComboValue < 2) return;
    if (engine::TextMesh* t = m_ComboTxt) {
        t->text = "X" + std::to_string(_ComboValue);
        t->gameObject()->SetActive(true);
    }
    if (_ComboValue > 2)
        if (engine::GameObject* confetti = m_ConfettisParticles) confetti->SetActive(true);
}

}  // namespace economy
