#pragma once
// GameObject: a named node of the scene with a Transform and a list of components.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

namespace detail {
// dynamic_cast<T*>(c), remembered per dynamic type: the offset from the Component to its T part
// is fixed for each concrete class, while the class-hierarchy walk compares type names with
// strcmp. Component queries run for every UI node and every finder scan each frame.
template <class T>
T* ComponentCast(Component* c) {
    if constexpr (std::is_base_of_v<T, Component>) {
        return c;
    } else {
        constexpr std::ptrdiff_t kNotT = PTRDIFF_MIN;
        struct Memo {
            const std::type_info* type = nullptr;
            std::ptrdiff_t offset = 0;
        };
        static std::vector<Memo> memo;  // a few dozen component classes at most
        // A direct-mapped table in front of the list, by the type's address: objects mix
        // classes (an image, a text, a button on one node), so the last class seen was a poor
        // guess and the list was walked for most components.
        static Memo table[64];
        const std::type_info* ti = &typeid(*c);
        auto apply = [c](std::ptrdiff_t off) {
            return off == kNotT ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + off);
        };
        Memo& slot = table[(reinterpret_cast<uintptr_t>(ti) * 0x9E3779B97F4A7C15ull) >> 58];
        if (slot.type == ti) return apply(slot.offset);
        for (const Memo& m : memo)
            if (m.type == ti) {
                slot = m;
                return apply(m.offset);
            }
        T* t = dynamic_cast<T*>(c);
        memo.push_back({ti, t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : kNotT});
        slot = memo.back();
        return t;
    }
}
}  // namespace detail

class GameObject final : public Object {
public:
    ~GameObject() override;

    // A new object in the scene being built, else the active scene; under `parent` when given
    // (keeping its local pose at the origin). Under a template it becomes part of that template.
    static GameObject* Create(const std::string& name, Transform* parent = nullptr);
    // A new template root: never in a live scene, its components never run. Instantiate copies it.
    static GameObject* CreateTemplate(const std::string& name);

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform* transform() const { return transform_; }
    Scene* scene() const { return scene_; }
    bool IsTemplate() const;

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool on);
    bool CompareTag(const std::string& t) const { return tag == t; }

    template <class T, class... A>
    T* AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_) {
            if constexpr (std::is_final_v<T>) {
                // A final class has no subclasses: comparing the exact type is enough and far
                // cheaper than walking the class hierarchy (this runs for every UI node each frame).
                if (typeid(*c) == typeid(T) && !c->IsDestroyed()) return static_cast<T*>(c.get());
            } else if (auto* t = detail::ComponentCast<T>(c.get()); t && !c->IsDestroyed()) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = detail::ComponentCast<T>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
        return out;
    }
    // Depth first, this object first. Inactive objects are skipped unless includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        Visit(includeInactive, [&](const GameObject* go) {
            if (!found) found = go->GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        Visit(includeInactive, [&](const GameObject* go) {
            for (T* t : go->GetComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (Transform* t = transform_; t; t = t->parent())
            if (T* c = t->gameObject()->GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Active objects of every loaded scene.
    static GameObject* Find(const std::string& name);
    static GameObject* FindWithTag(const std::string& tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag);

    // Calls fn(go) for this object and its descendants, depth first; fn returns false to stop.
    template <class Fn>
    bool Visit(bool includeInactive, Fn&& fn) const {
        if (!includeInactive && !activeSelf_) return true;
        if (IsDestroyed()) return true;
        if (!fn(this)) return false;
        for (Transform* c : transform_->children())
            if (!c->gameObject()->Visit(includeInactive, fn)) return false;
        return true;
    }

private:
    friend class Runtime;
    friend class Transform;
    friend class Scene;
    friend class Component;
    friend struct InstantiateAccess;
    GameObject(const std::string& name, Scene* scene);
    void Attach(std::unique_ptr<Component> c);

    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;
    bool activeSelf_ = true;
    mutable bool activeCached_ = false;  // activeInHierarchy as of activeEpoch_
    mutable uint64_t activeEpoch_ = 0;
    std::vector<std::unique_ptr<Component>> components_;
};

// Deep copy of a template or a live object with its components, into the active scene (or under
// `parent`). Refs that pointed inside the source hierarchy point to the copy's objects. The copy
// is named like the source plus "(Clone)"; when active, its components wake at once.
GameObject* Instantiate(GameObject* source, Transform* parent = nullptr, bool worldPositionStays = false);
GameObject* Instantiate(GameObject* source, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent = nullptr);
// The component of the copy that corresponds to `source` (same place in the hierarchy).
template <class T>
T* Instantiate(T* source, Transform* parent = nullptr, bool worldPositionStays = false);

// Marks the object (and for a GameObject its descendants) destroyed now; it is removed at the end
// of the frame, or after `delaySeconds` of game time.
void Destroy(Object* obj, float delaySeconds = 0.f);
// Keeps a root object (and its hierarchy) alive across single scene loads.
void DontDestroyOnLoad(GameObject* go);

// Every live, active component of type T in the loaded scenes, in hierarchy order.
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);
// The first of them, or null. Both are answered from a cache while nothing could have changed.
template <class T>
T* FindObjectOfType(bool includeInactive = false);

}  // namespace engine

#include "engine/core/GameObject.inl"
