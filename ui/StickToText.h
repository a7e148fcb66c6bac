#pragma once
// Keeps an icon (this object) just left of a centred label's first line, `m_Gap` canvas units
// away, however wide the text is (the coin before a money amount). Runs in LateUpdate, after
// counters wrote their text.
#include "engine/core/Component.h"
#include "engine/ui/Text.h"

namespace ui {

class StickToText : public engine::Component {
    RS_COMPONENT(StickToText)
public:
    engine::Ref<engine::Text> m_Text;
    float m_Gap = 16.f;
    void LateUpdate() override;
};

}  // namespace ui
