#include "engine/core/Object.h"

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

Object* detail::CloneContext::CopyOf(Handle source) const {
    auto it = copies.find(source.index);
    if (it == copies.end() || Object::Resolve(source) == nullptr) return nullptr;
    return it->second;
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

Object::Object(const Object&) : Object() {}
Object& Object::operator=(const Object&) { return *this; }

Object::~Object() {
    Registry& r = Reg();
    Slot& s = r.slots[handle_.index];
    s.obj = nullptr;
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
