#pragma once
// A multicast event. Handlers added with an owner are skipped (and dropped) once the owner is
// destroyed, so a static event that outlives scene reloads never calls into a dead component.
// Invoking iterates over a copy: handlers may add or remove handlers while it runs.
//
// Events on objects that get copied (templates, anything passed to Instantiate) take handlers
// through Bind: the handler receives its target, which Instantiate re-points to the target's copy
// when the target lies inside the copied hierarchy, so a button in a copied shop slot acts on that
// slot. A lambda captures a raw pointer that no copy can re-point, so Instantiate refuses (drops,
// with a logged error) every Add handler whose owner lies inside the copied hierarchy.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace engine {

template <class... Args>
class Event {
public:
    using Fn = std::function<void(Args...)>;

    Event() = default;
    Event(const Event& o) : handlers_(o.handlers_), nextId_(o.nextId_) { CheckCopy(); }
    Event& operator=(const Event& o) {
        handlers_ = o.handlers_;
        nextId_ = o.nextId_;
        CheckCopy();
        return *this;
    }
    Event(Event&&) noexcept = default;
    Event& operator=(Event&&) noexcept = default;

    // Returns an id for Remove.
    int Add(Fn fn, Object* owner = nullptr) {
        int id = nextId_++;
        Entry e;
        e.id = id;
        e.fn = std::move(fn);
        if (owner) e.owner = owner->handle(), e.hasOwner = true;
        handlers_.push_back(std::move(e));
        return id;
    }
    // `fn(T& target, Args...)`; the target also owns the handler. Copies made by Instantiate call
    // the copy of the target when it lies inside the copied hierarchy.
    template <class T, class F>
    int Bind(T* target, F fn) {
        if (!target) return 0;
        int id = nextId_++;
        Entry e;
        e.id = id;
        e.target = Ref<Object>(static_cast<Object*>(target));
        e.bound = [fn = std::move(fn)](Object* o, Args... args) { fn(*static_cast<T*>(o), args...); };
        handlers_.push_back(std::move(e));
        return id;
    }
    void Remove(int id) {
        std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
    }
    void RemoveOwner(Object* owner) {
        if (!owner) return;
        Handle h = owner->handle();
        std::erase_if(handlers_, [h](const Entry& e) { return (e.hasOwner && e.owner == h) || (e.bound && e.target.handle() == h); });
    }
    void Clear() { handlers_.clear(); }
    bool Empty() const { return handlers_.empty(); }
    size_t Count() const { return handlers_.size(); }

    void Invoke(Args... args) {
        std::erase_if(handlers_, [](const Entry& e) { return e.Dead(); });
        std::vector<Entry> copy = handlers_;
        for (auto& e : copy) {
            if (!StillAdded(e.id) || e.Dead()) continue;
            if (e.bound) e.bound(e.target.get(), args...);
            else e.fn(args...);
        }
    }

private:
    struct Entry {
        int id = 0;
        Fn fn;
        std::function<void(Object*, Args...)> bound;  // set for Bind: called with the target
        Ref<Object> target;                           // re-pointed by Instantiate
        Handle owner;
        bool hasOwner = false;
        bool Dead() const { return bound ? target.get() == nullptr : hasOwner && !Object::Resolve(owner); }
    };
    bool StillAdded(int id) const {
        for (auto& e : handlers_)
            if (e.id == id) return true;
        return false;
    }
    // Inside Instantiate: once the copy's Refs are re-pointed, drop the Add handlers whose owner
    // is a source object of this copy (their lambda still points at the source).
    void CheckCopy() {
        detail::CloneContext* ctx = detail::ActiveCloneContext();
        if (!ctx) return;
        bool any = false;
        for (auto& e : handlers_) any = any || (e.hasOwner && !e.bound);
        if (!any) return;
        ctx->afterFixups.push_back([this, ctx] {
            std::erase_if(handlers_, [ctx](const Entry& e) {
                if (e.bound || !e.hasOwner || !ctx->CopyOf(e.owner)) return false;
                Log::Error("core",
                           "Instantiate: dropped an event handler that captures an object of the source hierarchy "
                           "(the copy would act on the source); add it with Event::Bind");
                return true;
            });
        });
    }
    std::vector<Entry> handlers_;
    int nextId_ = 1;
};

}  // namespace engine
