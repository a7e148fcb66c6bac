#pragma once
// Canvas: the root of a screen-space UI, and the components that shape what lies under it.
//
// A Canvas sits on a root GameObject. It scales its reference resolution to the screen (scale
// with screen size: the factor is 2^lerp(log2(w / refW), log2(h / refH), match), so 0 follows
// the width, 1 the height), and its RectTransform covers the screen in canvas units. Canvases
// draw in ascending sortingOrder (equal orders: in the order they were enabled); inside one,
// objects draw in hierarchy order, parents behind their children. A Canvas under another one
// is laid out and drawn as part of its root canvas (its own scaling and sorting are not used).
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Canvas final : public Component {
    RS_COMPONENT(Canvas)
public:
    glm::vec2 referenceResolution{1080.f, 1920.f};
    float matchWidthOrHeight = 0.5f;
    // Expand: the factor is min(w / refW, h / refH), so the whole reference fits on any screen
    // (landscape, squat phones) and the canvas grows along the longer side; match is unused.
    bool expand = false;
    int sortingOrder = 0;

    // Screen pixels per canvas unit, as of the last layout (or now, for the current screen).
    float scaleFactor() const;
    static float ScaleFor(glm::vec2 screen, glm::vec2 reference, float match);
    // Sizes a root canvas to the screen: the Transform and the RectTransform.
    void Fit();
    bool isRootCanvas() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UISystem;
    uint64_t enableOrder_ = 0;
};

// Alpha, input and touch-blocking switches for an object and everything under it. Nested groups
// multiply their alpha and AND their switches, unless ignoreParentGroups.
class CanvasGroup final : public Component {
    RS_COMPONENT(CanvasGroup)
public:
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // The switches in effect for `go` from every group on it and above it.
    struct Effective {
        float alpha = 1.f;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    static Effective Resolve(const GameObject* go);
};

// Clips the drawing and the touches of everything under its object to its rectangle.
class RectMask2D final : public Component {
    RS_COMPONENT(RectMask2D)
};

// Creates a root object with a Canvas (and its RectTransform).
Canvas* CreateCanvas(const std::string& name, int sortingOrder = 0);

}  // namespace engine
