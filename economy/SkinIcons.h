#pragma once
// SkinIcons: each skin's shop and card picture, painted at start from the skin's passenger look
// (the figure variant, body and head colours, the accessory) into a texture of its own, so the
// picture matches the passengers that wear it. The locked picture is the same figure as a plain
// white silhouette (tinted by the slot's locked colour).
#include <string>
#include <string_view>

#include "economy/SkinParameter.h"
#include "engine/ui/Graphic.h"

namespace economy {

class SkinIcons {
public:
    static constexpr int kSize = 128;  // pixels per side
    // Paints the skin's two pictures under its icon and lockedIcon names (again: repainted).
    static void Register(const SkinParameter::Skin& skin);
    // The picture with that name; an unknown name gives the built-in "Lock" sprite.
    static const engine::Sprite& Get(std::string_view name);
    static bool Has(std::string_view name);
    // The painted pixels (for tests and tools); null when unknown.
    static const engine::UITexture* Texture(std::string_view name);
};

}  // namespace economy
