#pragma once
// TVector2: the 2D vector text form "(x, y)".
#include <glm/glm.hpp>
#include <string>

class TVector2 {
public:
    static std::string ToString(const glm::vec2& v);
    // Parse of "(x, y)" (brackets optional); a wrong part count or a bad number gives (0, 0).
    static glm::vec2 ToVector2(const std::string& str);
};
