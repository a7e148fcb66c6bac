#pragma once
// Screen content: the main canvas with its HUD, home, pause, win and lose panels (built in code,
// phone portrait at a 1080 x 1920 reference), the rating words over departing vehicles, the
// authored rating table, and the money and rating managers of the main scene.
#include <memory>
#include <string>

#include "economy/MultiplierPopUpData.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace content {

// Reads assets/ratings.json and registers the rating-word templates ("PopUps/BAD" ...), the
// vehicles' money label ("MoneyPopUp") and the level-bar slot ("UI/LevelBarSlot"). Returns false with `error` naming the file and what to fix
// when the rating table cannot be used (start-up then stops); the built-in table (the authored
// starting values) stays in place for tools and tests. Reads the file once per process.
bool RegisterCanvasContent(std::string& error);
// The rating table in use (authored, or the built-in one after an error).
const economy::MultiplierPopUpTable& RatingTable();

// Sandbox scenes "ScreensHud", "ScreensWin" and "ScreensLose": the main scene opened at that
// screen (registered with the canvas content).
void RegisterScreenSandboxes();

// BuildCanvas (declared in content/Content.h) builds the main canvas ("Canvas" with its
// CanvasController), "MoneyManager" and "MultiplierPopUpManager" in the scene being built.

}  // namespace content
