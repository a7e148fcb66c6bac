/*
 * Scatters points at random and shapes polylines. CatmullRomSpline samples one curved segment
 * through GetCatmullRomPosition, while PntsSameDisBetPnts walks a given polyline at a fixed step.
 * The functions share no state of their own; only the scatter touches the shared random generator.
 */
#include "world/EnvironmentUtils.h"

#include "engine/core/Random.h"

namespace EnvironmentUtils {

glm::vec3 RandomPointInBox(const glm::vec3& center, const glm::vec3& size) {
    float r1 = engine::Random::Value();
    float r2 = engine::Random::Value();
    // With size.x = 10 the x offset runs from -3 to 7.
    return {center.x + (r1 - 0.3f) * size.x, center.y, center.z + (r2 - 0.3f) * size.z};
}

std::vector<glm::vec3> CatmullRomSpline(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                                        const glm::vec3& p3, int smooth, bool isStaIn, bool isEndIn) {
    std::vector<glm::vec3> out;
    if (isStaIn) out.push_back(p1);
    // smooth = 4 gives t = 0.25, 0.5 and 0.75; a smooth of 1 or less adds no inner point.
    for (int i = 1; i < smooth; ++i)
        out.push_back(GetCatmullRomPosition(p0, p1, p2, p3, static_cast<float>(i) / static_cast<float>(smooth)));
    if (isEndIn) out.push_back(p2);
    return out;
}

glm::vec3 GetCatmullRomPosition(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                                const glm::vec3& p3, float t) {
    glm::vec3 a = 2.f * p1;
    glm::vec3 b = p2 - p0;
    glm::vec3 c = 2.f * p0 - 5.f * p1 + 4.f * p2 - p3;
    glm::vec3 d = -p0 + 3.f * p1 - 3.f * p2 + p3;
    // At t = 1 the four terms sum to 2 * p2, so the half yields p2 exactly as t = 0 yields p1.
    return 0.5f * (a + b * t + c * (t * t) + d * (t * t * t));
}

std::vector<glm::vec3> PntsSameDisBetPnts(const std::vector<glm::vec3>& pnts, float dis) {
    std::vector<glm::vec3> out;
    if (pnts.empty()) return out;
    out.push_back(pnts[0]);
    if (!(dis > 0.f)) {  // a zero or negative step would never advance
        if (pnts.size() > 1) out.push_back(pnts.back());
        return out;
    }
    glm::vec3 c = pnts[0];
    size_t k = 1;
    // c is the last emitted point, not a vertex, and stays put when vertex k is within reach. From
    // x = 0 to 10 with dis = 4 the output is 0, 4, 8, then the closing 10.
    while (k < pnts.size()) {
        glm::vec3 toK = pnts[k] - c;
        float len = glm::length(toK);
        if (len > dis) {
            c += toK / len * dis;
            out.push_back(c);
        } else {
            ++k;
        }
    }
    out.push_back(pnts.back());
    return out;
}

}  // namespace EnvironmentUtils
