#pragma once
// AnimationCurve: a curve through keys with in and out tangents, evaluated with cubic Hermite
// segments (the usual authoring curve of game engines). Used for the body swell profile.
#include <cstddef>
#include <vector>

namespace vehicles {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;   // slope arriving at the key
    float outTangent = 0;  // slope leaving the key
    bool operator==(const Keyframe&) const = default;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {}

    // Value at `t`; before the first key the first value, after the last key the last value.
    // An empty curve is 0. Inline: a bending face evaluates two curves per vertex each frame its
    // vehicle moves.
    float Evaluate(float t) const {
        const Keyframe* k = keys_.data();
        const size_t n = keys_.size();
        if (n == 0) return 0.f;
        if (t <= k[0].time) return k[0].value;
        if (t >= k[n - 1].time) return k[n - 1].value;
        for (size_t i = 0; i + 1 < n; ++i) {
            const Keyframe& a = k[i];
            const Keyframe& b = k[i + 1];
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
        return k[n - 1].value;
    }
    const std::vector<Keyframe>& keys() const { return keys_; }

    // The swell profile: 0 at both ends, 1 in the middle, leaving the ends with slope +-5.
    static AnimationCurve Bulge();

private:
    std::vector<Keyframe> keys_;
};

}  // namespace vehicles
