/*
 * Gives each object a slot in the shared registry and turns handles back into pointers, and looks
 * up copies while a hierarchy is being cloned. Construction takes a freed slot or appends one;
 * destruction empties it and raises its generation, which makes older handles fail. CopyMap must
 * be filled, then sealed, then searched.
 */
#include "engine/core/Object.h"

#include <algorithm>

namespace engine {
namespace {
using Registry = detail::ObjectRegistry;
using Slot = detail::ObjectSlot;
Registry& Reg() { return detail::Objects(); }
}  // namespace

detail::CloneContext*& detail::ActiveCloneContext() {
    static thread_local CloneContext* ctx = nullptr;
    return ctx;
}

void detail::CopyMap::Seal() {
    std::sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

Object* detail::CopyMap::Find(uint32_t source) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), source,
                               [](const auto& e, uint32_t k) { return e.first < k; });
    return it != entries_.end() && it->first == source ? it->second : nullptr;
}

Object* detail::CloneContext::CopyOf(Handle source) const {
    Object* copy = copies.Find(source.index);
    if (!copy || Object::Resolve(source) == nullptr) return nullptr;
    return copy;
}

Object::Object() {
    Registry& r = Reg();
    uint32_t idx;
    if (!r.freeList.empty()) {
        idx = r.freeList.back();
        r.freeList.pop_back();
    } else {
        idx = static_cast<uint32_t>(r.slots.size());
        r.slots.push_back(Slot{});
    }
    r.slots[idx].obj = this;
    handle_ = Handle{idx, r.slots[idx].generation};
    instanceId_ = r.nextId++;
    r.live++;
    detail::StructureChanged();
}

// Delegating gives the copy its own slot and instance id; nothing is taken from the source, its
// destroyed flag included.
Object::Object(const Object&) : Object() {}
Object& Object::operator=(const Object&) { return *this; }

Object::~Object() {
    Registry& r = Reg();
    Slot& s = r.slots[handle_.index];
    s.obj = nullptr;
    // With slot 7 at generation 1, a handle {7, 1} stops matching here, and still fails when a new
    // object takes slot 7 at generation 2.
    s.generation++;
    r.freeList.push_back(handle_.index);
    r.live--;
    detail::StructureChanged();
}

Object* Object::ResolveIncludingDestroyed(Handle h) {
    if (h.index == 0) return nullptr;
    Registry& r = Reg();
    if (h.index >= r.slots.size()) return nullptr;
    const Slot& s = r.slots[h.index];
    return s.generation == h.generation ? s.obj : nullptr;
}

size_t Object::LiveCount() { return Reg().live; }

}  // namespace engine
