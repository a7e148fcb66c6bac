/*
 * Implements the index wrap and the curve sampling, both free of shared state.
 */
#include "util/Tools.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

int Tools::LoopIdx(int idx, int count) {
    if (count == 0) return 0;
    // Same result as wrapping by repeated subtraction, without the loop (idx may be large).
    const int64_t s = count > 0 ? 1 : -1;
    const int64_t m = s * count;
    // C++ remainders keep the dividend's sign, hence the correction below. For idx 1, count -5: s
    // = -1, m = 5, d = -1, then 4, and the result is -4.
    int64_t d = (s * static_cast<int64_t>(idx)) % m;
    if (d < 0) d += m;
    return static_cast<int>(s * d);
}

std::vector<glm::vec3> Tools::MakeSmoothCurve(const std::vector<glm::vec3>& points, float smoothness) {
    smoothness = std::max(smoothness, 1.f);
    const int k = static_cast<int>(std::nearbyint(smoothness));  // halves to even (default rounding)
    const int count = static_cast<int>(points.size());
    const int n = count * k;
    const int c = n - 1;
    std::vector<glm::vec3> out;
    out.reserve(static_cast<size_t>(std::max(n, 0)));
    std::vector<glm::vec3> work;
    for (int i = 0; i < n; ++i) {
        float t = c == 0 ? 0.f : std::clamp(static_cast<float>(i) / static_cast<float>(c), 0.f, 1.f);
        work = points;
        // De Casteljau's scheme: each pass blends neighbours and leaves one point fewer, until
        // work[0] is the curve point. Empty input gives n = 0 and never gets here.
        for (int j = count - 1; j > 0; --j)
            for (int p = 0; p < j; ++p) work[p] = (1.f - t) * work[p] + t * work[p + 1];
        out.push_back(work[0]);
    }
    return out;
}
