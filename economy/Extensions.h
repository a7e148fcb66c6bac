#pragma once
// Extensions: the short number format every money amount on screen goes through ("1,05k",
// "12,3m", "1aa"), and two small helpers kept with it.
#include <array>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

namespace economy {

struct Bounds {
    glm::vec3 min{0.f};
    glm::vec3 max{0.f};
};

class Extensions {
public:
    // Suffix per whole group of three digits: index 0 is "", 1 "k", 2 "m" ... 28 "ar".
    static const std::array<std::string_view, 29> StringUnits;

    // Up to three significant digits, cut (never rounded) after a decimal comma, then the group
    // suffix: 999 -> "999", 1050 -> "1,05k", 123456 -> "123k", 1e33 -> "1aa". 0 gives "0"; a
    // value that rounds to 0 (0.3) gives the empty text; +infinity gives "Inf". Negative amounts
    // (the game never shows any) get a leading "-".
    static std::string ToShortString(double value);

    // Two lowercase letters: 'a' + index / 26, then 'a' + index % 26 (0 -> "aa", 27 -> "bb").
    static std::string GetNewIndex(int index);

    // A random point of the box's xy face, kept `thickness` / 2 away from its edges.
    static glm::vec2 GetRandomPosition(const Bounds& bounds, float thickness);
};

}  // namespace economy
