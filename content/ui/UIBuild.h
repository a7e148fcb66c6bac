#pragma once
// Small builders shared by the code that lays out the game's canvases (the main canvas, the skin
// shop, the chest window): one look for nodes, images, icons, labels and drop shadows.
// Sizes and positions are canvas units (the 1080 x 1920 reference).
#include <glm/glm.hpp>
#include <string>

#include "engine/render/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprites.h"
#include "engine/ui/Text.h"

namespace content::uibuild {

inline engine::GameObject* Node(const std::string& name, engine::Transform* parent) {
    return engine::CreateUIObject(name, parent);
}

inline engine::RectTransform* Place(engine::GameObject* go, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
    engine::RectTransform* rt = engine::GetRect(go);
    rt->SetPlacement(anchor, pos, size);
    return rt;
}

// A solid or sprite image; sprites keep their aspect.
inline engine::Image* AddImage(engine::GameObject* go, glm::vec4 color, float radius = 0.f, const char* sprite = nullptr) {
    auto* img = go->AddComponent<engine::Image>();
    img->color = color;
    img->cornerRadius = radius;
    if (sprite) {
        img->sprite = engine::UISprites::Get(sprite);
        img->preserveAspect = true;
    }
    return img;
}

// A square sprite that takes no touches.
inline engine::Image* Icon(engine::Transform* parent, const std::string& name, const char* sprite, glm::vec4 color,
                           glm::vec2 anchor, glm::vec2 pos, float size) {
    engine::GameObject* go = Node(name, parent);
    Place(go, anchor, pos, {size, size});
    engine::Image* img = AddImage(go, color, 0.f, sprite);
    img->raycastTarget = false;
    return img;
}

// A label in the bold (or regular) face that shrinks to fit its box down to half its size.
inline engine::Text* Label(engine::Transform* parent, const std::string& name, const std::string& text, float size,
                           glm::vec4 color, glm::vec2 anchor, glm::vec2 pos, glm::vec2 box,
                           engine::TextAnchor align = engine::TextAnchor::MiddleCenter, bool bold = true) {
    engine::GameObject* go = Node(name, parent);
    Place(go, anchor, pos, box);
    auto* t = go->AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->alignment = align;
    t->font = engine::Font::Default(bold);
    t->raycastTarget = false;
    t->resizeTextForBestFit = true;
    t->resizeTextMinSize = size * 0.5f;
    t->resizeTextMaxSize = size;
    return t;
}

// A soft shadow straight below, `depth` canvas units down.
inline engine::Shadow* DropShadow(engine::GameObject* go, float depth = 10.f, float alpha = 0.28f) {
    auto* s = go->AddComponent<engine::Shadow>();
    s->effectDistance = {0.f, -depth};
    s->effectColor = {0.f, 0.f, 0.f, alpha};
    return s;
}

}  // namespace content::uibuild
