#pragma once
// Object: the base of everything the runtime owns (game objects and components), and Ref<T>, the
// weak handle game code keeps to other objects.
//
// Every Object takes a slot in one registry: an index plus a generation. A Ref stores both, so a
// Ref to a destroyed object fails its check instead of dangling: it reads empty from the moment
// Destroy is called (the object itself is freed at the end of the frame).
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace engine {

struct Handle {
    uint32_t index = 0;       // slot in the registry; 0 is never used
    uint32_t generation = 0;  // bumped when the slot is freed
    bool operator==(const Handle&) const = default;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&);             // a copy gets its own slot (used by Instantiate)
    Object& operator=(const Object&);  // keeps its own slot

    Handle handle() const { return handle_; }
    // Monotonic creation number; orders events and lists deterministically (never use pointers).
    uint64_t instanceId() const { return instanceId_; }
    // True once Destroy has been called (the object is freed at the end of the frame).
    bool IsDestroyed() const { return destroyed_; }

    // The Object in a slot, or null when the handle is stale or the object is destroyed (inline:
    // every Ref read goes through it, thousands of times a frame).
    static Object* Resolve(Handle h);
    // Also finds objects already marked destroyed but not yet freed (the runtime's end-of-frame flush).
    static Object* ResolveIncludingDestroyed(Handle h);
    static size_t LiveCount();

protected:
    friend class Runtime;
    friend class GameObject;
    friend void Destroy(Object*, float);
    bool destroyed_ = false;

private:
    Handle handle_;
    uint64_t instanceId_ = 0;
};

namespace detail {
struct ObjectSlot {
    Object* obj = nullptr;
    uint32_t generation = 1;
};
struct ObjectRegistry {
    std::vector<ObjectSlot> slots{ObjectSlot{}};  // slot 0 unused so a zero handle is always empty
    std::vector<uint32_t> freeList;
    uint64_t nextId = 1;
    size_t live = 0;
};
// Made on first use (objects may be made during static initialisation).
inline ObjectRegistry& Objects() {
    static ObjectRegistry r;
    return r;
}
}  // namespace detail

inline Object* Object::Resolve(Handle h) {
    if (h.index == 0) return nullptr;
    const detail::ObjectRegistry& r = detail::Objects();
    if (h.index >= r.slots.size()) return nullptr;
    const detail::ObjectSlot& s = r.slots[h.index];
    if (s.generation != h.generation || !s.obj || s.obj->destroyed_) return nullptr;
    return s.obj;
}

namespace detail {
// Changes whenever what FindObjectsOfType can see changes: an object made or freed, a component
// attached, an object activated, deactivated or destroyed, moved in a hierarchy or between
// scenes. The finders cache their answer until it moves.
inline uint64_t gStructureEpoch = 1;
inline void StructureChanged() { ++gStructureEpoch; }

// While Instantiate copies components, every Ref that is copied is recorded here so that Refs
// pointing inside the copied hierarchy can be re-pointed to the copies afterwards.
struct RefFixup {
    Handle* slot;
    Handle old;
};
// Source slot index -> its copy: filled while a hierarchy is copied (each source once), sorted
// once, then looked up for every copied Ref (a hash node per object was a fifth of a copy).
class CopyMap {
public:
    void Add(uint32_t source, Object* copy) { entries_.push_back({source, copy}); }
    void Seal();
    Object* Find(uint32_t source) const;

private:
    std::vector<std::pair<uint32_t, Object*>> entries_;
};
struct CloneContext {
    std::vector<RefFixup> fixups;
    CopyMap copies;
    // Run once every Ref is re-pointed (Event uses it to refuse handlers bound to the source).
    std::vector<std::function<void()>> afterFixups;
    // The copy of a source object, or null when `source` is outside the copied hierarchy.
    Object* CopyOf(Handle source) const;
};
CloneContext*& ActiveCloneContext();
}  // namespace detail

// Weak, stale-safe reference. Cheap to copy; never owns.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {  // NOLINT: implicit on purpose, Refs are assigned from pointers everywhere
        if (p) h_ = static_cast<const Object*>(p)->handle();
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& o) : h_(o.handle()) {
        Record();
    }
    Ref(const Ref& o) : h_(o.h_) { Record(); }
    Ref& operator=(const Ref& o) {
        h_ = o.h_;
        Record();
        return *this;
    }
    Ref& operator=(T* p) {
        h_ = p ? static_cast<const Object*>(p)->handle() : Handle{};
        return *this;
    }

    T* get() const { return static_cast<T*>(Object::Resolve(h_)); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    // Reads as null once the target is destroyed; compare and test it like a pointer.
    operator T*() const { return get(); }  // NOLINT
    Handle handle() const { return h_; }
    void reset() { h_ = Handle{}; }

private:
    void Record() {
        if (auto* ctx = detail::ActiveCloneContext(); ctx && h_.index != 0) ctx->fixups.push_back({&h_, h_});
    }
    Handle h_;
};

}  // namespace engine
