#pragma once
// Component: a behaviour attached to a GameObject.
//
// Lifecycle, in the order the runtime calls it (see docs/ARCHITECTURE.md and tests/engine/core):
//   Awake      once, when the object is first active in a live scene (at once for Instantiate,
//              even when the component itself is disabled)
//   OnEnable   each time the component becomes enabled while its object is active
//   Start      once, before the component's first FixedUpdate/Update, while enabled and active
//   FixedUpdate each physics step (0.02 s), then the physics step and its contact callbacks
//   Update     each frame;  routines, delayed calls and tweens run after all Updates
//   LateUpdate after all Updates
//   OnDisable  when disabled, deactivated or destroyed (if it was enabled)
//   OnDestroy  at the end of the frame Destroy was called in (if it had woken)
//   OnApplicationQuit when the app quits
// Per-frame hooks are called only for classes that override them (see RS_COMPONENT).
//
// Every concrete component class puts RS_COMPONENT(ClassName) in its body: it gives Instantiate
// the copy and the runtime the list of hooks the class overrides.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/tasks/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
struct Collision;

enum Hook : uint32_t {
    kHookUpdate = 1u << 0,
    kHookLateUpdate = 1u << 1,
    kHookFixedUpdate = 1u << 2,
    kHookTrigger = 1u << 3,         // OnTriggerEnter, OnTriggerStay or OnTriggerExit
    kHookCollisionEnter = 1u << 4,  // OnCollisionEnter
};

class Component : public Object {
public:
    Component() = default;
    Component(const Component& o);
    Component& operator=(const Component&) = delete;
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(const std::string& t) const;

    // enabled: the component's own switch. isActiveAndEnabled: enabled and its object active.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;

    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;

    // Lifecycle hooks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    // Contacts, delivered after the physics step. `other` is the other object's collider.
    virtual void OnTriggerEnter(Collider* other) {}
    virtual void OnTriggerStay(Collider* other) {}
    virtual void OnTriggerExit(Collider* other) {}
    virtual void OnCollisionEnter(const Collision& collision) {}

    // Routines owned by this component (see engine/tasks/Routine.h).
    RoutineId StartCoroutine(Routine routine);
    void StopCoroutine(RoutineId id);
    void StopAllCoroutines();

    // Named delayed calls in game time, owned by this component (ended when it is destroyed).
    void Invoke(const std::string& name, float delaySeconds, std::function<void()> fn);
    void InvokeRepeating(const std::string& name, float delaySeconds, float repeatSeconds, std::function<void()> fn);
    void CancelInvoke(const std::string& name);
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;

    virtual std::unique_ptr<Component> Clone() const = 0;
    virtual const char* TypeName() const = 0;
    virtual uint32_t Hooks() const = 0;

    // Engine components (Transform, colliders) that game code may not remove say so here.
    virtual bool IsTransform() const { return false; }

private:
    friend class GameObject;
    friend class Runtime;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    // Lifecycle bookkeeping (never copied).
    bool awoken_ = false;
    bool live_ = false;       // OnEnable called and OnDisable not yet
    bool started_ = false;
    bool startQueued_ = false;
    int listSlot_[3] = {-1, -1, -1};  // index in the runtime's Update/LateUpdate/FixedUpdate lists
};

namespace detail {
template <class T>
constexpr uint32_t HooksOf() {
    uint32_t h = 0;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) h |= kHookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) h |= kHookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) h |= kHookFixedUpdate;
    using TriggerFn = void (Component::*)(Collider*);
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), TriggerFn> ||
                  !std::is_same_v<decltype(&T::OnTriggerStay), TriggerFn> ||
                  !std::is_same_v<decltype(&T::OnTriggerExit), TriggerFn>)
        h |= kHookTrigger;
    if constexpr (!std::is_same_v<decltype(&T::OnCollisionEnter), void (Component::*)(const Collision&)>)
        h |= kHookCollisionEnter;
    return h;
}
}  // namespace detail

}  // namespace engine

#define RS_COMPONENT(T)                                                                          \
public:                                                                                          \
    std::unique_ptr<::engine::Component> Clone() const override { return std::make_unique<T>(*this); } \
    const char* TypeName() const override { return #T; }                                        \
    uint32_t Hooks() const override { return ::engine::detail::HooksOf<T>(); }                   \
                                                                                                 \
private:
