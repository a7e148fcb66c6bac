/*
 * Tints and scales one slot by its state. State and Show both drive the scale through
 * m_ScaleTween, and m_Popping settles which of them owns it: during a pop, State changes only the
 * stored state and the colour.
 */
#include "ui/LevelBarSlot.h"

#include "engine/core/GameObject.h"
#include "engine/tasks/Tween.h"
#include "engine/ui/Graphic.h"

namespace ui {

glm::vec4 LevelBarSlotData::ColorOf(EBarState state) const {
    for (const auto& d : m_LevelBarSlotImageDatas)
        if (d.m_State == state) return d.m_Color;
    return glm::vec4(0.f);
}

void LevelBarSlot::OnDestroy() { engine::KillTweensOf(this); }

void LevelBarSlot::State(EBarState state) {
    m_State = state;
    // With no colour table the background fades to transparent black.
    glm::vec4 color = m_LevelBarSlotData ? m_LevelBarSlotData->ColorOf(state) : glm::vec4(0.f);
    if (engine::Image* img = m_BackgroundImage) {
        engine::Ref<engine::Image> ref = img;
        engine::DOTo<glm::vec4>([ref] { return ref ? ref->color : glm::vec4(0.f); },
                                [ref](glm::vec4 c) {
                                    if (ref) ref->color = c;
                                },
                                color, 0.2f)
            .SetLink(this);
    }
    if (!m_Popping) ScaleToState();
}

void LevelBarSlot::ScaleToState() {
    // The previous scale tween is stopped first, so two never pull the slot to different sizes.
    m_ScaleTween.Kill();
    m_ScaleTween = engine::DOScale(transform(), m_State == EBarState::Selected ? 1.2f : 1.f, 0.3f);
}

void LevelBarSlot::Show(float delay) {
    m_ScaleTween.Kill();
    transform()->SetLocalScale(glm::vec3(0.f));
    m_Popping = true;
    // A delay of 0.4 s starts the growth at 0.5 s and ends it at 0.9 s.
    m_ScaleTween = engine::DOScale(transform(), 1.f, 0.4f)
                       .SetDelay(delay + 0.1f)
                       .SetEase(engine::Ease::OutBounce)
                       .OnComplete([this] {
                           m_Popping = false;
                           // The pop already ends at scale 1, so only Selected needs a further
                           // tween.
                           if (m_State == EBarState::Selected) ScaleToState();
                       });
}

}  // namespace ui
