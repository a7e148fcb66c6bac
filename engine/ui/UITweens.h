#pragma once
// Tween shortcuts for UI components (each linked to its component: killed when it is destroyed).
#include <glm/glm.hpp>

#include "engine/tasks/Tween.h"

namespace engine {

class CanvasGroup;
class Graphic;
class Image;
class RectTransform;

Tween DOFade(CanvasGroup* g, float alpha, float duration);
Tween DOFade(Graphic* g, float alpha, float duration);  // the colour's alpha
Tween DOColor(Graphic* g, const glm::vec4& color, float duration);
Tween DOFillAmount(Image* img, float fill, float duration);
Tween DOAnchorPos(RectTransform* rt, const glm::vec2& pos, float duration);
Tween DOAnchorPosX(RectTransform* rt, float x, float duration);
Tween DOAnchorPosY(RectTransform* rt, float y, float duration);
Tween DOSizeDelta(RectTransform* rt, const glm::vec2& size, float duration);

}  // namespace engine
