/*
 * Produces the game's random numbers from one shared 128-bit state. Next64 advances that state,
 * and the integer, float and vector helpers all draw from it, so a result depends on the earlier
 * draws as well as on the seed. Until InitState or SetState is called, a fixed starting state is
 * used.
 */
#include "engine/core/Random.h"

#include <cmath>

namespace engine {
namespace {
// xorshift128+, seeded through splitmix64: small, fast and the same on every platform
// (std:: distributions differ between standard libraries, which would break --seed).
struct Gen {
    uint64_t s[2] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull};
    uint64_t seed = 0;
};
Gen& G() {
    static Gen g;
    return g;
}
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
uint64_t Next64() {
    Gen& g = G();
    uint64_t s1 = g.s[0];
    const uint64_t s0 = g.s[1];
    const uint64_t result = s0 + s1;
    g.s[0] = s0;
    s1 ^= s1 << 23;
    g.s[1] = s1 ^ s0 ^ (s1 >> 18) ^ (s0 >> 5);
    return result;
}
}  // namespace

void Random::InitState(uint64_t seed) {
    Gen& g = G();
    g.seed = seed;
    uint64_t x = seed;
    g.s[0] = SplitMix(x);
    g.s[1] = SplitMix(x);
    // An all-zero state would only ever produce zeros, since the step uses nothing but xors and
    // shifts.
    if (g.s[0] == 0 && g.s[1] == 0) g.s[1] = 1;
}
uint64_t Random::Seed() { return G().seed; }
uint32_t Random::NextU32() { return static_cast<uint32_t>(Next64() >> 32); }

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // 64-bit arithmetic keeps the widest int ranges from overflowing. Range(-2, 3) has span 5, so
    // offsets 0 to 4 give -2 to 2.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(minInclusive + static_cast<int64_t>(Next64() % span));
}
float Random::Value() {
    // 24 random bits over 2^24 - 1 so that both 0 and 1 can come out.
    return static_cast<float>(NextU32() >> 8) / 16777215.0f;
}
float Random::Range(float min, float max) { return min + (max - min) * Value(); }

glm::vec3 Random::InsideUnitSphere() {
    // Points of the cube outside the sphere are redrawn, which keeps the density even; the number
    // of draws used therefore varies.
    for (;;) {
        glm::vec3 p(Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f));
        if (glm::dot(p, p) <= 1.f) return p;
    }
}
glm::vec3 Random::OnUnitSphere() {
    for (;;) {
        glm::vec3 p = InsideUnitSphere();
        float l = glm::length(p);
        // Near-zero vectors are redrawn, as their length is a poor divisor.
        if (l > 1e-4f) return p / l;
    }
}
glm::vec2 Random::InsideUnitCircle() {
    for (;;) {
        glm::vec2 p(Range(-1.f, 1.f), Range(-1.f, 1.f));
        if (glm::dot(p, p) <= 1.f) return p;
    }
}
Random::State Random::GetState() { return State{{G().s[0], G().s[1]}}; }
void Random::SetState(const State& st) {
    G().s[0] = st.s[0];
    G().s[1] = st.s[1];
}

}  // namespace engine
