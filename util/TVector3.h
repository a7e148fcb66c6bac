#pragma once
// TVector3: the 3D vector text form "(x, y, z)" and one-component edits.
#include <glm/glm.hpp>
#include <string>

class TVector3 {
public:
    static std::string ToString(const glm::vec3& v);
    // Parse of "(x, y, z)" (brackets optional); a wrong part count or a bad number gives zero.
    static glm::vec3 ToVector3(const std::string& str);

    // v with one component replaced.
    static glm::vec3 X(glm::vec3 v, float x) { v.x = x; return v; }
    static glm::vec3 Y(glm::vec3 v, float y) { v.y = y; return v; }
    static glm::vec3 Z(glm::vec3 v, float z) { v.z = z; return v; }
    // dot(value - a, b - a) / dot(b - a, b - a), not clamped (NaN when a = b).
    static float InverseLerp(const glm::vec3& a, const glm::vec3& b, const glm::vec3& value) {
        glm::vec3 ab = b - a;
        return glm::dot(value - a, ab) / glm::dot(ab, ab);
    }
};
