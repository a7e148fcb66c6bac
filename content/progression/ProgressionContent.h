#pragma once
// Progression content: the authored skin catalogue (assets/skins.json) with each skin's passenger
// template ("Skins/<id>") and painted icons, the skin shop scene "IncrementalSkin" (the strip of
// skin slots between levels), and, in the main scene, the skin inventory, the star-chest manager
// and the star chest window with its chest and cards. Phone portrait at 1080 x 1920.
#include <memory>
#include <string>

namespace engine {
class Scene;
}

namespace economy {
class SkinParameter;
}

namespace content {

// Reads the catalogue, registers the skins' templates and icons, the shop and chest templates and
// the scene "IncrementalSkin". Returns false with `error` naming the file and what to fix when
// the catalogue cannot be used (start-up then stops). Once per process.
bool RegisterProgression(std::string& error);
// The catalogue in use (empty before RegisterProgression or after an error).
const std::shared_ptr<economy::SkinParameter>& SkinCatalogue();

// Main scene: "InventoryManager" (kept for the run; a later copy removes itself),
// "StarChestManager" and the "StarChestCanvas" with the chest window.
void BuildProgression(engine::Scene& scene);
// The "IncrementalSkin" scene: its canvas with the strip and the IncrementalCanvasManager.
void BuildIncrementalSkin(engine::Scene& scene);

// The sandbox scenes "Sandbox/SkinShop" and "Sandbox/StarChest" (registered with the content).
void RegisterProgressionSandboxes();

// Reference sizes of the shop slot and the chest card (canvas units).
inline constexpr float kSlotWidth = 300.f, kSlotHeight = 470.f;
inline constexpr float kCardWidth = 290.f, kCardHeight = 390.f;
// Between star cards: wide enough that a card swelling as it turns (x1.08) keeps clear of the next.
inline constexpr float kCardSpacing = 50.f;
inline constexpr float kStripHeight = 660.f;

}  // namespace content
