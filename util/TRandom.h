#pragma once
// TRandom: random picks from the shared generator (engine::Random), so a seed repeats them.
#include <algorithm>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"

class TRandom {
public:
    // Random float in [0, 100].
    static float Percent() { return engine::Random::Range(0.f, 100.f); }

    // A random element. Callers pass non-empty lists; an empty one is a programming error that
    // is logged and gives a value-initialised T.
    template <class T>
    static T List(const std::vector<T>& l) {
        if (l.empty()) {
            engine::Log::Error("util", "TRandom::List called with an empty list");
            return T{};
        }
        return l[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(l.size())))];
    }

    // n random elements: without repeats when l holds at least n (n = count gives a random
    // permutation), else with repeats.
    template <class T>
    static std::vector<T> List(const std::vector<T>& l, int n) {
        std::vector<T> pool = l, result;
        if (n <= 0) return result;
        result.reserve(static_cast<size_t>(n));
        if (static_cast<int>(l.size()) < n) {
            for (int i = 0; i < n; ++i) result.push_back(List(pool));
            return result;
        }
        for (int i = 0; i < n; ++i) {
            T pick = List(pool);
            result.push_back(pick);
            if (auto it = std::find(pool.begin(), pool.end(), pick); it != pool.end()) pool.erase(it);
        }
        return result;
    }
};

class TAngle {
public:
    // Random angle in [0, 360] degrees.
    static float Rand() { return engine::Random::Range(0.f, 360.f); }
};
