#pragma once
// View<T>: a fading panel (Window) that is also the single instance of T in the scene, as the
// scene singletons are: T::Instance() is the live T (the cached one while it exists, else the
// first found in the loaded scenes, inactive included). The settings pop-up is one:
//   class SettingsView : public ui::View<SettingsView> { RS_COMPONENT(SettingsView) ... };
#include "engine/core/GameObject.h"
#include "ui/Window.h"

namespace ui {

template <class T>
class View : public Window {
public:
    static T* Instance() {
        if (T* t = cached_.get()) return t;
        cached_ = engine::FindObjectOfType<T>(true);
        return cached_.get();
    }
    bool IsInstance() { return Instance() == static_cast<T*>(this); }

private:
    static inline engine::Ref<T> cached_;
};

}  // namespace ui
