// Template members of Component and the free template functions of GameObject.h.
#pragma once
#include "engine/core/Runtime.h"

namespace engine {

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject_->GetComponentsInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}

namespace detail {
// Path of child indexes from root to node.
std::vector<int> PathFromRoot(const Transform* root, const Transform* node);
Transform* FollowPath(Transform* root, const std::vector<int>& path);
}  // namespace detail

template <class T>
T* Instantiate(T* source, Transform* parent, bool worldPositionStays) {
    if (!source) return nullptr;
    if constexpr (std::is_same_v<T, GameObject>) {
        return Instantiate(static_cast<GameObject*>(source), parent, worldPositionStays);
    } else {
        GameObject* srcGo = source->gameObject();
        GameObject* copy = Instantiate(srcGo, parent, worldPositionStays);
        if (!copy) return nullptr;
        // Same index among same-typed components of the same object.
        auto srcList = srcGo->template GetComponents<T>();
        auto dstList = copy->template GetComponents<T>();
        for (size_t i = 0; i < srcList.size() && i < dstList.size(); ++i)
            if (srcList[i] == source) return dstList[i];
        return copy->template GetComponent<T>();
    }
}

namespace detail {
// RS_CHECK_FIND_CACHE=1 makes every cached answer of the finders compare itself with a fresh scan
// (a mismatch is logged and aborts): a check for the structure epoch, used by the soak runs.
bool FindCacheChecking();
[[noreturn]] void FindCacheMismatch(const char* typeName);

template <class T>
std::vector<T*> ScanObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    if (!Runtime::Exists()) return out;
    Runtime& rt = Runtime::Get();
    auto scan = [&](Scene* s) {
        if (!s) return;
        for (GameObject* root : s->roots())
            root->Visit(includeInactive, [&](const GameObject* go) {
                for (auto& c : go->components())
                    if (auto* t = ComponentCast<T>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
                return true;
            });
    };
    scan(rt.keptScene());
    for (auto& s : rt.scenes()) scan(s.get());
    return out;
}

// The first such component in scene order, the walk ending there.
template <class T>
T* ScanFirstOfType(bool includeInactive) {
    T* found = nullptr;
    if (!Runtime::Exists()) return found;
    Runtime& rt = Runtime::Get();
    auto scan = [&](Scene* s) {
        if (!s || found) return;
        for (GameObject* root : s->roots()) {
            const bool walkedAll = root->Visit(includeInactive, [&](const GameObject* go) {
                for (auto& c : go->components())
                    if (auto* t = ComponentCast<T>(c.get()); t && !c->IsDestroyed()) {
                        found = t;
                        return false;
                    }
                return true;
            });
            if (!walkedAll) return;
        }
    };
    scan(rt.keptScene());
    for (auto& s : rt.scenes()) scan(s.get());
    return found;
}

// The scans' answers, kept until the structure epoch moves (per type and flag): every match,
// and the first alone (its walk ends where it is found).
template <class T>
struct FindCache {
    uint64_t epoch = 0;
    std::vector<T*> found;
    uint64_t firstEpoch = 0;
    T* first = nullptr;
};
template <class T>
FindCache<T>& FindCacheOf(bool includeInactive) {
    static FindCache<T> caches[2];
    return caches[includeInactive ? 1 : 0];
}

template <class T>
const std::vector<T*>& CachedObjectsOfType(bool includeInactive) {
    FindCache<T>& c = FindCacheOf<T>(includeInactive);
    if (c.epoch == gStructureEpoch) {
        if (FindCacheChecking() && ScanObjectsOfType<T>(includeInactive) != c.found)
            FindCacheMismatch(typeid(T).name());
        return c.found;
    }
    c.found = ScanObjectsOfType<T>(includeInactive);
    c.epoch = gStructureEpoch;
    return c.found;
}

template <class T>
T* CachedFirstOfType(bool includeInactive) {
    FindCache<T>& c = FindCacheOf<T>(includeInactive);
    if (c.epoch == gStructureEpoch) return c.found.empty() ? nullptr : c.found.front();
    if (c.firstEpoch == gStructureEpoch) {
        if (FindCacheChecking() && ScanFirstOfType<T>(includeInactive) != c.first) FindCacheMismatch(typeid(T).name());
        return c.first;
    }
    c.first = ScanFirstOfType<T>(includeInactive);
    c.firstEpoch = gStructureEpoch;
    return c.first;
}
}  // namespace detail

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
    return detail::CachedObjectsOfType<T>(includeInactive);
}

template <class T>
T* FindObjectOfType(bool includeInactive) {
    return detail::CachedFirstOfType<T>(includeInactive);
}

}  // namespace engine
