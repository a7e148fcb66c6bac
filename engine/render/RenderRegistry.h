#pragma once
// Live lists of the components the renderer draws (renderers, cameras, lights, particles, text),
// kept by OnEnable/OnDisable and the destructor so a frame never scans the whole scene.
// Order is enabling order (removal keeps it); the renderer sorts what it draws, so the order
// only matters for ties.
#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine::detail {

template <class T>
class Registry {
public:
    static std::vector<T*>& List() {
        State& s = Get();
        if (s.holes) Compact(s);
        return s.list;
    }
    static void Add(T* c) {
        State& s = Get();
        if (!s.at.emplace(c, s.next).second) return;
        s.list.push_back(c);
        s.seq.push_back(s.next++);
        ++Version();
    }
    // A renderer is taken off when disabled and again (for nothing, usually) when freed: the
    // member map answers that second call. Its slot (found by its enabling number, which rises
    // along the list) is emptied and the list closed up the next time it is read, keeping
    // enabling order: a scene unload takes off a thousand renderers, and closing the list up
    // after each was a pass over it each time.
    static void Remove(T* c) {
        State& s = Get();
        auto it = s.at.find(c);
        if (it == s.at.end()) return;
        const auto slot = std::lower_bound(s.seq.begin(), s.seq.end(), it->second);
        s.list[static_cast<size_t>(slot - s.seq.begin())] = nullptr;
        ++s.holes;
        s.at.erase(it);
        ++Version();
    }
    // Moves on whenever the list changes, so a user can keep what it derived from the list (the
    // static batcher's flagged renderers) until then.
    static uint64_t& Version() {
        static uint64_t version = 0;
        return version;
    }

private:
    struct State {
        std::vector<T*> list;              // enabling order; null where one was taken off
        std::vector<uint64_t> seq;         // each slot's enabling number (rising)
        std::unordered_map<T*, uint64_t> at;  // each member's enabling number
        uint64_t next = 0;
        size_t holes = 0;
    };
    static State& Get() {
        static State state;
        return state;
    }
    static void Compact(State& s) {
        size_t w = 0;
        for (size_t r = 0; r < s.list.size(); ++r) {
            if (!s.list[r]) continue;
            s.list[w] = s.list[r];
            s.seq[w] = s.seq[r];
            ++w;
        }
        s.list.resize(w);
        s.seq.resize(w);
        s.holes = 0;
    }
};

}  // namespace engine::detail
