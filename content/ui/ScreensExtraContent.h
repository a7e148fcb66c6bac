#pragma once
// The coin boost button on the HUD, the settings pop-up (with its open buttons on the home screen
// and the pause panel), the seasonal pop-up, and the small widgets on the hints.
#include <string>

namespace engine {
class Transform;
}
namespace ui {
class CanvasController;
}

namespace content {

// The settings themes ("ThemeData/...") and the screens' style asset; once per process.
void RegisterScreensExtra();
// Adds them to the main canvas `canvas`, after its panels are built.
void BuildScreensExtra(ui::CanvasController* cc, engine::Transform* canvas);

inline constexpr const char* kUIStyleAsset = "UI/Style";

}  // namespace content
