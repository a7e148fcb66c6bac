#pragma once
// Built-in sprites, drawn procedurally into the shared UI atlas (UIAtlas) on first use, so
// screens look finished without image files. Shapes are white (tint them with the Image colour)
// except "Coin", "Chest" and "ChestOpen", which carry their own colours.
//   White, Circle, Ring, RoundedRect, Star, Coin, Chest, ChestOpen, Arrow (points right), Lock, Play,
//   Check, Cross, Heart, Gear, Hand, Diamond
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Graphic.h"

namespace engine {

class UISprites {
public:
    // The named sprite; an unknown name logs a warning and gives "White".
    static const Sprite& Get(std::string_view name);
    static bool Has(std::string_view name);
    // The atlas page the sprites are on.
    static const UITexture& Atlas();
    static std::vector<std::string> Names();
    static constexpr int kCell = 128;  // pixels per sprite
};

}  // namespace engine
