#include "economy/StarChest.h"

#include "engine/core/GameObject.h"
#include "engine/render/Animator.h"
#include "game/Sfx.h"

namespace economy {

void StarChest::Awake() {
    if (!m_Animator) m_Animator = gameObject()->GetComponentInChildren<engine::Animator>(true);
}

void StarChest::Open() {
    sfx::ChestOpen();
    if (engine::Animator* a = m_Animator.get()) a->SetBool(s_Open, true);
}

void StarChest::Reset() {
    if (engine::Animator* a = m_Animator.get()) a->SetEnabled(false);
}

}  // namespace economy
