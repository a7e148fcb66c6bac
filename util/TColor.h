#pragma once
// TColor: colour text forms. Colours are linear RGBA in 0..1 (glm::vec4), as engine::Material.
#include <glm/glm.hpp>
#include <string>

class TColor {
public:
    // "RGBA(r, g, b, a)" with the shortest text that reads back to the same float.
    static std::string ToString(const glm::vec4& c);
    // Parse of the ToString form ("RGBA(" and ")" optional); anything else is opaque black.
    static glm::vec4 ToColor(const std::string& str);
    // "#RRGGBB" or "#RRGGBBAA" (sign optional, found anywhere in the text, any case); anything
    // else is opaque black. "#E6261F" -> (230, 38, 31) / 255, alpha 1.
    static glm::vec4 HexToColor(const std::string& str);
};
