#pragma once
// SkinIcons: each skin's shop and card picture, painted at start from the skin's passenger look
// (the figure variant, body and head colours, the accessory), so the picture matches the
// passengers that wear it. Each is a block of the shared UI atlas, so the shop's cards draw in
// one call with their text. The locked picture is the same figure as a plain white silhouette
// (tinted by the slot's locked colour).
#include <string>
#include <string_view>

#include "economy/SkinParameter.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIAtlas.h"

namespace economy {

class SkinIcons {
public:
    static constexpr int kSize = 128;  // pixels per side
    // Paints the skin's two pictures under its icon and lockedIcon names (again: repainted).
    static void Register(const SkinParameter::Skin& skin);
    // The picture with that name; an unknown name gives the built-in "Lock" sprite.
    static const engine::Sprite& Get(std::string_view name);
    static bool Has(std::string_view name);
    // A copy of the painted pixels (for tests and tools); empty (0 x 0) when unknown.
    static engine::UITexture Pixels(std::string_view name);
};

}  // namespace economy
