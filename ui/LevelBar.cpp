/*
 * Builds a row of slots from a template and passes animation and state on to each. Create comes
 * first, since ShowBars and Fill act only on the slots it recorded.
 */
#include "ui/LevelBar.h"

#include "engine/core/GameObject.h"

namespace ui {

void LevelBar::CreateBar() {
    engine::GameObject* tpl = m_BarTemplate;
    if (!tpl) return;
    engine::GameObject* go = engine::Instantiate(tpl, m_BarParent ? m_BarParent.get() : transform());
    go->SetActive(true);
    if (auto* slot = go->GetComponent<LevelBarSlot>()) m_Bars.emplace_back(slot);
}

void LevelBar::DestroyBars() {
    for (auto& slot : m_Bars)
        if (LevelBarSlot* s = slot) engine::Destroy(s->gameObject());
    m_Bars.clear();
}

void LevelBar::Create(int n) {
    DestroyBars();
    for (int i = 0; i < n; ++i) CreateBar();
}

void LevelBar::ShowBars() {
    // Slots 0, 1 and 2 get delays of 0, 0.2 and 0.4 s.
    for (size_t i = 0; i < m_Bars.size(); ++i)
        if (LevelBarSlot* s = m_Bars[i]) s->Show(0.2f * static_cast<float>(i));
}

void LevelBar::Fill(int idx) {
    // Fill(2) on four slots gives Done, Done, Selected, None.
    for (size_t i = 0; i < m_Bars.size(); ++i)
        if (LevelBarSlot* s = m_Bars[i]) s->State(StateFor(static_cast<int>(i), idx));
}

}  // namespace ui
