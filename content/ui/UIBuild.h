#pragma once
// Small builders shared by the code that lays out the game's canvases (the main canvas, the skin
// shop, the chest window): one palette and one look for nodes, images, icons, labels, shadows
// and buttons.
// Sizes and positions are canvas units (the 1080 x 1920 reference).
#include <glm/glm.hpp>
#include <string>

#include "engine/render/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprites.h"
#include "engine/ui/Text.h"
#include "ui/ScaleUIEffect.h"

namespace content::uibuild {

// ---- The shared palette (linear RGBA) and anchors ----
inline const glm::vec4 kInk{0.11f, 0.13f, 0.20f, 1.f};    // dark text on light cards
inline const glm::vec4 kWhite{1.f, 1.f, 1.f, 1.f};
inline const glm::vec4 kCard{0.97f, 0.97f, 1.f, 1.f};
inline const glm::vec4 kPill{0.f, 0.f, 0.f, 0.45f};       // HUD backgrounds over the 3D scene
inline const glm::vec4 kBlue{0.13f, 0.52f, 0.96f, 1.f};   // play / continue
inline const glm::vec4 kGreen{0.16f, 0.74f, 0.33f, 1.f};  // rewarded video
inline const glm::vec4 kYellow{1.f, 0.78f, 0.12f, 1.f};
inline const glm::vec4 kMuted{0.42f, 0.45f, 0.52f, 1.f};

inline const glm::vec2 kTop{0.5f, 1.f}, kCenter{0.5f, 0.5f}, kBottom{0.5f, 0.f};
inline const glm::vec2 kTopLeft{0.f, 1.f}, kTopRight{1.f, 1.f}, kLeft{0.f, 0.5f};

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

// A large rounded button with a bold label (none when `label` is empty) and an optional icon
// at its left.
inline engine::Button* MakeButton(engine::Transform* parent, const std::string& name, const std::string& label,
                                  glm::vec4 color, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                                  const char* icon = nullptr, glm::vec4 textColor = kWhite) {
    engine::GameObject* go = Node(name, parent);
    Place(go, anchor, pos, size);
    AddImage(go, color, size.y * 0.5f);
    DropShadow(go);
    auto* b = go->AddComponent<engine::Button>();
    b->pressedScale = 0.95f;
    b->hoverScale = 1.03f;
    float textLeft = 0.f;
    if (icon) {
        float s = size.y * 0.56f;
        Icon(go->transform(), "Icon", icon, textColor, {0.f, 0.5f}, {size.y * 0.55f + s * 0.1f, 0.f}, s);
        textLeft = size.y * 0.45f;
    }
    if (!label.empty())
        Label(go->transform(), "Label", label, size.y * 0.42f, textColor, kCenter, {textLeft * 0.5f + (icon ? 10.f : 0.f), 4.f},
              {size.x - textLeft - 60.f, size.y * 0.8f});
    return b;
}

// A rewarded-video button: green, with the play-video mark, pulsing while usable, and a small
// "AD" tag in the corner that says what the button costs.
inline engine::Button* MakeRewardedButton(engine::Transform* parent, const std::string& name, const std::string& label,
                                          glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
    engine::Button* b = MakeButton(parent, name, label, kGreen, anchor, pos, size, "Play");
    auto* pulse = b->gameObject()->AddComponent<ui::ScaleUIEffect>();
    pulse->m_Duration = 0.35f;
    pulse->m_ScaleFactor = 1.08f;
    pulse->m_Delay = 0.5f;
    pulse->m_IsLooping = true;
    // The tag straddles the top edge at the right end, clear of the label's letters.
    engine::GameObject* tag = Node("VideoTag", b->transform());
    Place(tag, {1.f, 1.f}, {-size.y * 0.45f, 0.f}, {96.f, 46.f});
    engine::GetRect(tag)->SetPivot({0.5f, 0.5f});
    AddImage(tag, kYellow, 23.f)->raycastTarget = false;
    DropShadow(tag, 4.f, 0.3f);
    Label(tag->transform(), "Text", "AD", 30.f, kInk, kCenter, {0.f, 1.f}, {84.f, 42.f});
    // Unavailable reads as the grey the screens tint it, never as a faded green.
    b->disabledColor = {0.86f, 0.86f, 0.86f, 1.f};
    return b;
}

}  // namespace content::uibuild
