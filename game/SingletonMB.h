#pragma once
// SingletonMB<T>: base of the app-wide managers. Instance() is the live component of type T:
// the cached one while it exists, else the first found in the loaded scenes (inactive included),
// else null.
#include "engine/core/GameObject.h"

template <class T>
class SingletonMB : public engine::Component {
public:
    static T* Instance() {
        if (T* t = cached_.get()) return t;
        cached_ = engine::FindObjectOfType<T>(true);
        return cached_.get();
    }
    // True when this component is the instance (the first of its type to ask).
    bool IsInstance() { return Instance() == static_cast<T*>(this); }

private:
    static inline engine::Ref<T> cached_;
};
