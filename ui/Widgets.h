#pragma once
// Small null-safe helpers over the canvas widgets, so screen code reads as what it does and a
// missing authored reference skips the step.
#include <string>

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace ui {

inline void SetText(engine::Text* t, const std::string& s) {
    if (t) t->text = s;
}
inline void SetColor(engine::Text* t, const glm::vec4& c) {
    if (t) t->color = c;
}
inline void SetColor(engine::Image* i, const glm::vec4& c) {
    if (i) i->color = c;
}
inline void SetFill(engine::Image* i, float f) {
    if (i) i->fillAmount = f;
}
inline void SetInteractable(engine::Button* b, bool on) {
    if (b) b->interactable = on;
}
inline bool IsInteractable(const engine::Button* b) { return b && b->interactable; }
inline void SetAlpha(engine::CanvasGroup* g, float a) {
    if (g) g->alpha = a;
}
template <class C>
inline void SetObjectActive(C* c, bool on) {
    if (c) c->gameObject()->SetActive(on);
}
inline void SetObjectActive(engine::GameObject* go, bool on) {
    if (go) go->SetActive(on);
}
// The image a button tints (its own object's image).
inline engine::Image* ButtonImage(engine::Button* b) { return b ? b->gameObject()->GetComponent<engine::Image>() : nullptr; }

}  // namespace ui
