#include "ui/StickToText.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace ui {

void StickToText::LateUpdate() {
    engine::Text* t = m_Text.get();
    auto* own = GetComponent<engine::RectTransform>();
    auto* label = t ? t->GetComponent<engine::RectTransform>() : nullptr;
    if (!own || !label) return;
    engine::Text::Layout l = t->CurrentLayout();
    const float width = l.lines.empty() ? 0.f : l.lines.front().width;
    // Both sit in the same parent; the label's box is centred on its anchored x.
    const float labelCentre = label->anchoredPosition().x;
    const float iconWidth = own->sizeDelta().x;
    glm::vec2 p = own->anchoredPosition();
    p.x = labelCentre - width * 0.5f - m_Gap - iconWidth * (1.f - own->pivot().x);
    if (p != own->anchoredPosition()) own->SetAnchoredPosition(p);
}

}  // namespace ui
