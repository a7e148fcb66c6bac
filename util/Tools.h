#pragma once
// Tools: small static helpers shared by the game (index wrapping, lerp, a smooth curve, list
// append) and the game's one haptic hook.
#include <glm/glm.hpp>
#include <vector>

#include "engine/render/Haptics.h"

class Tools {
public:
    // `idx` wrapped into the range of `count`: [0, count) for count > 0, (count, 0] for
    // count < 0, 0 for count = 0. LoopIdx(7, 5) = 2, LoopIdx(-1, 5) = 4, LoopIdx(1, -5) = -4.
    static int LoopIdx(int idx, int count);
    // (1 - t) * a + b * t; t is not clamped.
    static float Lerp(float a, float b, float t) { return (1.f - t) * a + b * t; }
    // Evenly sampled Bezier curve with `arrayToCurve` as control points: count x k samples where
    // k = max(smoothness, 1) rounded half to even. First and last samples are the end points.
    static std::vector<glm::vec3> MakeSmoothCurve(const std::vector<glm::vec3>& arrayToCurve, float smoothness);
    // Appends every element of b to a, in order, and returns a.
    template <class T>
    static std::vector<T>& Add2List(std::vector<T>& a, const std::vector<T>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    // The game's single haptic request. Callers test SettingsManager::IsHapticOn first.
    static void Vibrate(engine::HapticImpact ifb) { engine::Haptics::Play(ifb); }
};
