#pragma once
// Live lists of the components the renderer draws (renderers, cameras, lights, particles, text),
// kept by OnEnable/OnDisable and the destructor so a frame never scans the whole scene.
// Order is enabling order (removal keeps it); the renderer sorts what it draws, so the order
// only matters for ties.
#include <algorithm>
#include <cstdint>
#include <unordered_set>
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
        if (!Members().insert(c).second) return;
        List().push_back(c);
        ++Version();
    }
    // A renderer is taken off when disabled and again (for nothing, usually) when freed: the
    // member set answers that second call without a pass over the list.
    static void Remove(T* c) {
        if (!Members().erase(c)) return;
        auto& l = List();
        auto it = std::find(l.begin(), l.end(), c);
        if (it != l.end()) l.erase(it);  // keeps enabling order (lists are short or rarely change)
        ++Version();
    }
    // Moves on whenever the list changes, so a user can keep what it derived from the list (the
    // static batcher's flagged renderers) until then.
    static uint64_t& Version() {
        static uint64_t version = 0;
        return version;
    }

private:
    static std::unordered_set<T*>& Members() {
        static std::unordered_set<T*> members;
        return members;
    }
};

}  // namespace engine::detail
