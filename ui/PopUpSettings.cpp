/*
 * Ties the settings rows to saved preferences and tints the panel by theme. On Awake the button
 * and toggle handlers subscribe to their widgets, and on each enable the toggles load their saved
 * value. A user's change comes back through OnButtonClicked, which writes the preference the next
 * Refresh reads. Colour components load their own theme list and can be switched by index later.
 */
#include "ui/PopUpSettings.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/save/Prefs.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/SettingsManager.h"

namespace ui {

ListSubElement* SettingsHandler::SubElement() {
    // A row found once, or set from outside, is kept; a failed search is repeated on the next
    // call.
    if (!m_SubElement) {
        // The row is the nearest ListSubElement at or above the handler.
        for (engine::Transform* t = transform(); t && !m_SubElement; t = t->parent())
            m_SubElement = t->gameObject()->GetComponent<ListSubElement>();
    }
    return m_SubElement.get();
}

void SettingsHandler::SetIsActive(bool on) {
    // Stored before the row is looked up, so IsActive reports the request even when there is no
    // row to switch.
    m_IsActive = on;
    if (ListSubElement* row = SubElement())
        row->gameObject()->SetActive(on);
    else
        engine::Log::Warning("settings", "A settingsHandler requires a listSubElement to use IsActive");
}

void ButtonHandler::Initialize() {
    // A button assigned beforehand is kept, and the component lookup only fills a gap.
    if (!m_Button) m_Button = GetComponent<engine::Button>();
    engine::Ref<ButtonHandler> self = this;
    if (engine::Button* b = m_Button.get())
        b->onClick.Add([self] {
            if (ButtonHandler* h = self.get()) h->OnButtonClicked();
        }, this);
}

void ToggleHandler::Initialize() {
    if (!m_Toggle) m_Toggle = GetComponent<engine::Toggle>();
    engine::Ref<ToggleHandler> self = this;
    if (engine::Toggle* t = m_Toggle.get())
        t->onValueChanged.Add([self](bool on) {
            if (ToggleHandler* h = self.get()) h->OnButtonClicked(on);
        }, this);
}

void HapticToggle::Refresh() {
    ToggleHandler::Refresh();
    // A missing key reads as 1, so haptics count as on until the player switches them off.
    if (engine::Toggle* t = m_Toggle.get()) t->SetIsOn(engine::Prefs::GetInt("HapticActive", 1) == 1);
}

void HapticToggle::OnButtonClicked(bool isSelected) {
    engine::Prefs::SetInt("HapticActive", isSelected ? 1 : 0);
    // The preference is already saved by now, so the choice is kept even when no manager exists to
    // apply it.
    if (SettingsManager* m = SettingsManager::Instance()) m->SetHaptic(isSelected);
}

void SoundToggle::Refresh() {
    ToggleHandler::Refresh();
    if (engine::Toggle* t = m_Toggle.get()) t->SetIsOn(engine::Prefs::GetInt("SoundActive", 1) == 1);
}

void SoundToggle::OnButtonClicked(bool isSelected) { engine::Prefs::SetInt("SoundActive", isSelected ? 1 : 0); }

void CloseSettingsButton::OnButtonClicked() {
    if (PopUpSettings* p = PopUpSettings::Instance()) p->Hide();
}

void SettingsColor::Initialize() {
    m_ThemesData = engine::Resources::LoadAllAssets<SettingsThemeData>("ThemeData");
    // With no theme assets this stays null, and SetColor then leaves the image's colour as it is.
    m_ThemeData = m_ThemesData.empty() ? nullptr : m_ThemesData.front();
    if (!m_Image) m_Image = GetComponent<engine::Image>();
}

void SettingsColor::UseTheme(size_t index) {
    // An index past the end keeps the current theme, which is simply applied again: with two
    // themes loaded, index 2 changes nothing.
    if (index < m_ThemesData.size()) m_ThemeData = m_ThemesData[index];
    SetColor();
}

void MainSettingsColor::SetColor() {
    if (m_ThemeData && m_Image) m_Image->color = m_ThemeData->m_MainColor;
}

void SecondarySettingsColor::SetColor() {
    if (m_ThemeData && m_Image) m_Image->color = m_ThemeData->m_SecondaryColor;
}

void ApplySettingsTheme(engine::GameObject* root, size_t index) {
    if (!root) return;
    // Each component picks from its own list, so Initialize must have loaded the themes before
    // this has an effect.
    for (SettingsColor* c : root->GetComponentsInChildren<SettingsColor>(true)) c->UseTheme(index);
}

}  // namespace ui
