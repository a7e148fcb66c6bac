/*
 * Pulses a control with a tween sequence whose completion handler decides what follows: a looping
 * pulse restarts itself, and StopSequence installs a handler that kills it instead.
 */
#include "ui/ScaleUIEffect.h"

#include "engine/core/GameObject.h"

namespace ui {

void ScaleUIEffect::Start() {
    if (m_StartLaunch) LaunchSequence();
}

void ScaleUIEffect::OnDestroy() { m_ScaleSequence.Kill(); }

void ScaleUIEffect::LaunchSequence() {
    engine::Sequence seq = engine::NewSequence();
    // Two yoyo loops make one grow and one shrink back. Auto-kill is off so that the finished
    // sequence can still be restarted. The target scale is absolute, not a multiple of the
    // control's current scale.
    seq.Append(engine::DOScale(transform(), glm::vec3(1.f) * m_ScaleFactor, m_Duration))
        .SetEase(engine::Ease::OutQuad)
        .SetDelay(m_Delay)
        .SetLoops(2, engine::LoopType::Yoyo)
        .SetAutoKill(false)
        .SetLink(gameObject());
    if (m_IsLooping) {
        // The completion holds only the core it restarts weakly, so the sequence does not keep
        // itself alive once killed.
        std::weak_ptr<engine::detail::TweenCore> weak = seq.core();
        seq.OnComplete([weak] {
            if (auto core = weak.lock()) engine::Sequence(core).Restart(true);
        });
    }
    // StopSequence and OnDestroy reach the newest sequence alone.
    m_ScaleSequence = seq;
}

void ScaleUIEffect::StopSequence() {
    if (!m_ScaleSequence) return;
    std::weak_ptr<engine::detail::TweenCore> weak = m_ScaleSequence.core();
    m_ScaleSequence.OnComplete([weak] {
        if (auto core = weak.lock()) engine::Sequence(core).Kill();
    });
}

}  // namespace ui
