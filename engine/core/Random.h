#pragma once
// The one shared random generator. Every random choice of the game goes through it so that a
// seed makes a run repeatable. Integer ranges exclude the top; float ranges include both ends.
#include <cstdint>
#include <glm/glm.hpp>

namespace engine {

class Random {
public:
    static void InitState(uint64_t seed);
    static uint64_t Seed();

    // [minInclusive, maxExclusive); returns min when max <= min.
    static int Range(int minInclusive, int maxExclusive);
    // [min, max], both ends included.
    static float Range(float min, float max);
    // [0, 1] inclusive.
    static float Value();
    static glm::vec3 InsideUnitSphere();
    static glm::vec3 OnUnitSphere();
    static glm::vec2 InsideUnitCircle();
    static uint32_t NextU32();

    // The raw state, so that tools can save and restore a generator position.
    struct State { uint64_t s[2]; };
    static State GetState();
    static void SetState(const State& st);
};

}  // namespace engine
