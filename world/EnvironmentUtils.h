#pragma once
// Static geometry helpers of the world builder: the biased random scatter box of the props and
// the Catmull-Rom smoothing and fixed-step resampling of the route polyline.
#include <glm/glm.hpp>
#include <vector>

namespace EnvironmentUtils {

// A random point in the box: 0.3 of the size below the centre and 0.7 above it on x and z; y is
// the centre's. Draws two floats in [0, 1] from the shared generator, x first.
glm::vec3 RandomPointInBox(const glm::vec3& center, const glm::vec3& size);

// Points of the uniform Catmull-Rom segment between p1 and p2: p1 first when isStaIn, the
// smooth - 1 inner points at t = i / smooth, p2 last when isEndIn.
std::vector<glm::vec3> CatmullRomSpline(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                                        const glm::vec3& p3, int smooth, bool isStaIn, bool isEndIn);

glm::vec3 GetCatmullRomPosition(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                                const glm::vec3& p3, float t);

// The polyline walked from its first point in steps of `dis` world units; the last input point
// closes the list. Consecutive output points are exactly `dis` apart except the last.
std::vector<glm::vec3> PntsSameDisBetPnts(const std::vector<glm::vec3>& pnts, float dis);

}  // namespace EnvironmentUtils
