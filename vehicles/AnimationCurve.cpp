#include "vehicles/AnimationCurve.h"

#include <cstddef>

namespace vehicles {

float AnimationCurve::Evaluate(float t) const {
    if (keys_.empty()) return 0.f;
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    for (size_t i = 0; i + 1 < keys_.size(); ++i) {
        const Keyframe& a = keys_[i];
        const Keyframe& b = keys_[i + 1];
        if (t > b.time) continue;
        float dt = b.time - a.time;
        if (dt <= 0.f) return b.value;
        float s = (t - a.time) / dt;
        float s2 = s * s, s3 = s2 * s;
        float h00 = 2 * s3 - 3 * s2 + 1;
        float h10 = s3 - 2 * s2 + s;
        float h01 = -2 * s3 + 3 * s2;
        float h11 = s3 - s2;
        return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
    }
    return keys_.back().value;
}

AnimationCurve AnimationCurve::Bulge() {
    return AnimationCurve({{0.f, 0.f, 5.f, 5.f}, {0.5f, 1.f, 0.f, 0.f}, {1.f, 0.f, -5.f, -5.f}});
}

}  // namespace vehicles
