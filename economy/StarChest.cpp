/*
 * Starts the chest's opening sound and animation, then swaps in the opened picture after a fixed
 * delay through a tween linked to the component.
 */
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
    // Drops a swap still pending from an earlier Open, so the delay is counted from the latest
    // call.
    lid_.Kill();
    engine::Ref<StarChest> self = this;
    lid_ = engine::DelayedCall(
               kLidOpensAfter,
               [self] {
                   StarChest* c = self.get();
                   if (!c) return;
                   c->lidOpen_ = true;
                   // Without an open sprite the picture stays, yet lidOpen_ is already true by
                   // then.
                   if (engine::Image* img = c->m_Image.get(); img && c->m_OpenSprite.texture) img->sprite = c->m_OpenSprite;
               },
               true)
               .SetLink(this);
}

void StarChest::Reset() {
    if (engine::Animator* a = m_Animator.get()) a->SetEnabled(false);
}

}  // namespace economy
