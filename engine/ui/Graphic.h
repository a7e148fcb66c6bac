#pragma once
// Graphics: what a UI object draws (Image, Text) and the effects on it (Shadow, Outline).
//
// Each frame the UI system lays out every canvas, then asks each active Graphic, in drawing
// order, to emit its quads in its own rectangle's space (canvas units, pivot at the origin); the
// system maps them to the screen through the object's Transform and applies the effects, the
// canvas-group alpha and masks. The screen placement of the last layout stays on the Graphic
// for the hit test.
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIDrawList.h"

namespace engine {

// A picture: a region of a UITexture. `size` is its natural size in pixels (for preserveAspect
// and SetNativeSize). The texture must outlive every Image that shows it.
struct Sprite {
    const UITexture* texture = nullptr;
    glm::vec2 uvMin{0.f}, uvMax{1.f};  // v = 0 is the image's bottom row
    glm::vec2 size{0.f};
    std::string name;
    explicit operator bool() const { return texture != nullptr; }
};

// Where a graphic sits on the screen: local point (canvas units, pivot origin) -> screen pixels
// is origin + axisX * x + axisY * y.
struct UIPlacement {
    glm::vec2 origin{0.f}, axisX{1.f, 0.f}, axisY{0.f, 1.f};
    glm::vec4 clip{-1e9f, -1e9f, 1e9f, 1e9f};  // xmin, ymin, xmax, ymax, pixels
    float alpha = 1.f;                          // canvas-group alpha
    bool blocksRaycasts = true;
    float pixelsPerUnit = 1.f;                  // screen pixels per canvas unit (for radii)
    int frame = -1;                             // Time::frameCount of this placement
    glm::vec2 Map(glm::vec2 p) const { return origin + axisX * p.x + axisY * p.y; }
    bool AxisAligned() const { return axisX.y == 0.f && axisY.x == 0.f && axisX.x > 0.f && axisY.y > 0.f; }
};

// Collects a graphic's quads in local space.
class UIMesh {
public:
    struct Piece {
        glm::vec2 p[4];  // bl, br, tr, tl, local
        glm::vec2 uvMin, uvMax;
        glm::vec4 color;
        const UITexture* texture;
        float radius;  // canvas units
    };
    void AddRect(const UIRect& r, glm::vec4 color, const UITexture* tex = nullptr, glm::vec2 uvMin = {0, 0},
                 glm::vec2 uvMax = {1, 1}, float radius = 0.f);
    void AddQuad(const glm::vec2 p[4], glm::vec4 color, const UITexture* tex = nullptr, glm::vec2 uvMin = {0, 0},
                 glm::vec2 uvMax = {1, 1});
    std::vector<Piece> pieces;
};

class Graphic : public Component {
public:
    glm::vec4 color{1.f};
    bool raycastTarget = true;

    RectTransform* rectTransform() const;
    // Emits the quads in local space (no effects, no group alpha).
    virtual void Populate(UIMesh& out) const = 0;

    // A multiplier set by a Selectable (pressed/disabled tint); not the authored colour.
    glm::vec4 tint() const { return tint_; }
    void SetTint(glm::vec4 t) { tint_ = t; }

    // Screen placement from the last layout; frame is -1 before the first.
    const UIPlacement& placement() const { return placement_; }
    // True when the screen point lies on this graphic's rectangle inside its clip.
    bool HitTest(glm::vec2 screenPos) const;

protected:
    glm::vec4 tint_{1.f};

private:
    friend class UISystem;
    UIPlacement placement_;
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
// fillOrigin values: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top;
// Radial360 0 bottom, 1 right, 2 top, 3 left.

class Image final : public Graphic {
    RS_COMPONENT(Image)
public:
    Sprite sprite;  // none: a solid colour
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount = 1.f;  // 0..1
    bool preserveAspect = false;
    float cornerRadius = 0.f;  // canvas units; rounded corners for solid images

    // Sizes the rectangle to the sprite's natural size (pixels taken as canvas units).
    void SetNativeSize();
    void Populate(UIMesh& out) const override;
    // The drawn rectangle (after preserveAspect), local space.
    UIRect DrawRect() const;
};

// A copy of the graphic's quads drawn behind it, offset by effectDistance (canvas units, y up:
// (2, -2) is right and down). Outline draws four, one per diagonal.
class Shadow : public Component {
    RS_COMPONENT(Shadow)
public:
    glm::vec4 effectColor{0.f, 0.f, 0.f, 0.5f};
    glm::vec2 effectDistance{2.f, -2.f};
    bool useGraphicAlpha = true;
    virtual int Copies() const { return 1; }
    virtual glm::vec2 Offset(int i) const { return effectDistance; }
};

class Outline final : public Shadow {
    RS_COMPONENT(Outline)
public:
    int Copies() const override { return 4; }
    glm::vec2 Offset(int i) const override {
        const glm::vec2 s[4] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
        return glm::abs(effectDistance) * s[i];
    }
};

}  // namespace engine
