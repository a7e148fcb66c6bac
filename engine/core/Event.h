#pragma once
// A multicast event. Handlers added with an owner are skipped (and dropped) once the owner is
// destroyed, so a static event that outlives scene reloads never calls into a dead component.
// Invoking iterates over a copy: handlers may add or remove handlers while it runs.
#include <functional>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

template <class... Args>
class Event {
public:
    using Fn = std::function<void(Args...)>;

    // Returns an id for Remove.
    int Add(Fn fn, Object* owner = nullptr) {
        int id = nextId_++;
        handlers_.push_back({id, std::move(fn), owner ? owner->handle() : Handle{}, owner != nullptr});
        return id;
    }
    void Remove(int id) {
        std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
    }
    void RemoveOwner(Object* owner) {
        if (!owner) return;
        Handle h = owner->handle();
        std::erase_if(handlers_, [h](const Entry& e) { return e.hasOwner && e.owner == h; });
    }
    void Clear() { handlers_.clear(); }
    bool Empty() const { return handlers_.empty(); }
    size_t Count() const { return handlers_.size(); }

    void Invoke(Args... args) {
        std::erase_if(handlers_, [](const Entry& e) { return e.hasOwner && !Object::Resolve(e.owner); });
        std::vector<Entry> copy = handlers_;
        for (auto& e : copy) {
            if (!StillAdded(e.id)) continue;
            if (e.hasOwner && !Object::Resolve(e.owner)) continue;
            e.fn(args...);
        }
    }

private:
    struct Entry {
        int id;
        Fn fn;
        Handle owner;
        bool hasOwner;
    };
    bool StillAdded(int id) const {
        for (auto& e : handlers_)
            if (e.id == id) return true;
        return false;
    }
    std::vector<Entry> handlers_;
    int nextId_ = 1;
};

}  // namespace engine
