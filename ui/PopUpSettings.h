#pragma once
// The settings pop-up: rows for haptics and sound and a close button, tinted by a colour theme.
// Each row is a handler: SettingsHandler (a row that can be shown or hidden, marked by a
// ListSubElement above it), ButtonHandler (a row with a button), ToggleHandler (a row with a
// toggle). Handlers run Initialize when created and Refresh each time they are enabled, so the
// toggles show the saved "HapticActive" / "SoundActive" whenever the panel opens.
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "ui/View.h"

namespace engine {
class Button;
class Toggle;
class Image;
}  // namespace engine

namespace ui {

// Marks a row of the settings list.
class ListSubElement : public engine::Component {
    RS_COMPONENT(ListSubElement)
};

class SettingsHandler : public engine::Component {
    RS_COMPONENT(SettingsHandler)
public:
    bool IsActive() const { return m_IsActive; }
    // Shows or hides the handler's row; without a row, a warning and nothing else.
    void SetIsActive(bool on);
    ListSubElement* SubElement();
    void SetSubElement(ListSubElement* row) { m_SubElement = row; }

    virtual void Initialize() {}
    virtual void Refresh() { SetIsActive(true); }

    void Awake() override { Initialize(); }
    void OnEnable() override { Refresh(); }

protected:
    engine::Ref<ListSubElement> m_SubElement;
    bool m_IsActive = true;
};

class ButtonHandler : public SettingsHandler {
    RS_COMPONENT(ButtonHandler)
public:
    engine::Ref<engine::Button> m_Button;
    void Initialize() override;
    virtual void OnButtonClicked() {}
};

class ToggleHandler : public SettingsHandler {
    RS_COMPONENT(ToggleHandler)
public:
    engine::Ref<engine::Toggle> m_Toggle;
    void Initialize() override;
    virtual void OnButtonClicked(bool isSelected) {}
};

class HapticToggle : public ToggleHandler {
    RS_COMPONENT(HapticToggle)
public:
    void Refresh() override;
    void OnButtonClicked(bool isSelected) override;
};

class SoundToggle : public ToggleHandler {
    RS_COMPONENT(SoundToggle)
public:
    void Refresh() override;
    void OnButtonClicked(bool isSelected) override;
};

class PopUpSettings;

class CloseSettingsButton : public ButtonHandler {
    RS_COMPONENT(CloseSettingsButton)
public:
    void OnButtonClicked() override;
};

// The panel: a single view that starts closed.
class PopUpSettings : public View<PopUpSettings> {
    RS_COMPONENT(PopUpSettings)
public:
    void Start() override { Hide(); }
};

// A theme: the panel's main and secondary colours (authored assets in the folder "ThemeData").
struct SettingsThemeData {
    glm::vec4 m_MainColor{1.f};
    glm::vec4 m_SecondaryColor{1.f};
};

class SettingsColor : public engine::Component {
    RS_COMPONENT(SettingsColor)
public:
    std::vector<std::shared_ptr<SettingsThemeData>> m_ThemesData;
    std::shared_ptr<SettingsThemeData> m_ThemeData;  // the theme in use: the first found
    engine::Ref<engine::Image> m_Image;

    virtual void Initialize();
    virtual void SetColor() {}
    // Uses theme `index` of the loaded ones (a later theme for the whole panel: see UseTheme).
    void UseTheme(size_t index);

    void Awake() override {
        Initialize();
        SetColor();
    }
};

class MainSettingsColor : public SettingsColor {
    RS_COMPONENT(MainSettingsColor)
public:
    void SetColor() override;
};

class SecondarySettingsColor : public SettingsColor {
    RS_COMPONENT(SecondarySettingsColor)
public:
    void SetColor() override;
};

// Tints every SettingsColor under `root` with theme `index` (sandboxes and the theme preview).
void ApplySettingsTheme(engine::GameObject* root, size_t index);

}  // namespace ui
