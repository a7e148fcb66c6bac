#pragma once
// Live lists of the components the renderer draws (renderers, cameras, lights, particles, text),
// kept by OnEnable/OnDisable and the destructor so a frame never scans the whole scene.
// Order is enabling order with swap-removal; the renderer sorts what it draws, so the order
// only matters for ties.
#include <algorithm>
#include <vector>

namespace engine::detail {

template <class T>
class Registry {
public:
    static std::vector<T*>& List() {
        static std::vector<T*> list;
        return list;
    }
    static void Add(T* c) {
        auto& l = List();
        if (std::find(l.begin(), l.end(), c) == l.end()) l.push_back(c);
    }
    static void Remove(T* c) {
        auto& l = List();
        auto it = std::find(l.begin(), l.end(), c);
        if (it != l.end()) l.erase(it);  // keeps enabling order (lists are short or rarely change)
    }
};

}  // namespace engine::detail
