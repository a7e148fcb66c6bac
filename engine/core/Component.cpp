/*
 * Links a component to its GameObject and to the Runtime. Identity and state queries read through
 * gameObject_, while routines and named delayed calls are handed to the Runtime with this
 * component as their owner. Without an attached object, transform() gives null and the activity
 * and tag checks give false.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

namespace engine {

// Copies the authored state only; lifecycle bookkeeping starts fresh in the copy.
Component::Component(const Component& o) : Object(o), enabled_(o.enabled_) {}

Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }
// Needs an attached component: gameObject_ is dereferenced unchecked, and it is still null inside
// a component's constructor.
const std::string& Component::name() const { return gameObject_->name; }
const std::string& Component::tag() const { return gameObject_->tag; }
bool Component::CompareTag(const std::string& t) const { return gameObject_ && gameObject_->tag == t; }

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // The flag is already stored, so the refresh sees the new state. Before attachment only the
    // flag changes, and Attach requests the refresh later.
    if (gameObject_ && Runtime::Exists()) Runtime::Get().RefreshComponent(this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !IsDestroyed() && gameObject_ && gameObject_->activeInHierarchy();
}

RoutineId Component::StartCoroutine(Routine routine) {
    return Runtime::Get().StartRoutine(this, std::move(routine));
}
void Component::StopCoroutine(RoutineId id) { Runtime::Get().StopRoutine(id); }
void Component::StopAllCoroutines() { Runtime::Get().StopRoutinesOf(this); }

void Component::Invoke(const std::string& name, float delay, std::function<void()> fn) {
    // Same request as InvokeRepeating with a repeat of 0.
    Runtime::Get().AddInvoke(this, name, delay, 0.f, std::move(fn));
}
void Component::InvokeRepeating(const std::string& name, float delay, float repeat, std::function<void()> fn) {
    Runtime::Get().AddInvoke(this, name, delay, repeat, std::move(fn));
}
void Component::CancelInvoke(const std::string& name) { Runtime::Get().CancelInvoke(this, &name); }
void Component::CancelInvoke() { Runtime::Get().CancelInvoke(this, nullptr); }
bool Component::IsInvoking(const std::string& name) const { return Runtime::Get().IsInvoking(this, name); }

}  // namespace engine
