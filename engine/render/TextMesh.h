#pragma once
// TextMesh: a 3D text label on a scene object (names over passengers), drawn at the object's
// position, facing the camera, in world units, alpha blended over the scene.
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Font.h"

namespace engine {

enum class TextAlignment { Left, Center, Right };

class TextMesh : public Component {
    RS_COMPONENT(TextMesh)
public:
    std::string text;            // UTF-8; '\n' starts a line
    glm::vec4 color{1, 1, 1, 1};
    float characterSize = 0.5f;  // height of a line, world units
    TextAlignment alignment = TextAlignment::Center;
    bool bold = false;           // display font instead of the plain one
    bool faceCamera = true;      // false: drawn in the object's own xy plane
    glm::vec4 outlineColor{0, 0, 0, 0.6f};  // a soft dark outline for contrast; alpha 0 for none
    glm::vec3 offset{0.f};       // world units from the transform's position
    FontPtr font;                // null: Font::Default(bold)

    // The font drawn with (null when no font file could be read).
    FontPtr ResolvedFont() const { return font ? font : Font::Default(bold); }

    // The renderer's glyph boxes for the text last drawn (in the label's plane, atlas pixels),
    // kept while the text, font and alignment stay the same.
    struct GlyphRun {
        struct Quad {
            float x0, y0, x1, y1, u0, v0, u1, v1;
        };
        std::string text;
        FontPtr font;
        TextAlignment alignment = TextAlignment::Center;
        float lineHeight = 0.f;
        std::vector<Quad> quads;
    };
    mutable GlyphRun glyphRun_;

    ~TextMesh() override;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
