#pragma once
// ListExtension: shuffling and random picks on vectors. Shuffle seeds a fresh generator from the
// shared one, so a run with a fixed seed shuffles the same way every time.
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/Random.h"

namespace economy {

struct ListExtension {
    // Fisher-Yates: for n from the size down to 2, swap element n - 1 with one drawn in [0, n).
    template <class T>
    static void Shuffle(std::vector<T>& list) {
        if (list.size() < 2) return;
        std::mt19937 rng(engine::Random::NextU32());
        for (size_t n = list.size(); n >= 2; --n) {
            std::uniform_int_distribution<size_t> pick(0, n - 1);
            size_t k = pick(rng);
            using std::swap;
            swap(list[k], list[n - 1]);
        }
    }
    template <class T>
    static T& RandomItem(std::vector<T>& list) {
        if (list.empty()) throw std::out_of_range("Cannot select a random item from an empty list");
        return list[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
    }
    template <class T>
    static T RemoveRandom(std::vector<T>& list) {
        if (list.empty()) throw std::out_of_range("Cannot remove a random item from an empty list");
        size_t i = static_cast<size_t>(engine::Random::Range(0, static_cast<int>(list.size())));
        T item = std::move(list[i]);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        return item;
    }
};

}  // namespace economy
