#pragma once
// AnimationCurve: a curve through keys with in and out tangents, evaluated with cubic Hermite
// segments (the usual authoring curve of game engines). Used for the body swell profile.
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
    // An empty curve is 0.
    float Evaluate(float t) const;
    const std::vector<Keyframe>& keys() const { return keys_; }

    // The swell profile: 0 at both ends, 1 in the middle, leaving the ends with slope +-5.
    static AnimationCurve Bulge();

private:
    std::vector<Keyframe> keys_;
};

}  // namespace vehicles
