/*
 * Keeps a selected index into a list of options and builds the pop-up for choosing one on demand.
 * A click toggles between Show and Hide; Show creates a blocker and a list under the canvas, and
 * pressing an item passes its index to SetValue and then hides the list. Both pop-up objects are
 * tracked by handles that Hide clears.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Sprites.h"

namespace engine {

void Dropdown::SetValueWithoutNotify(int v) {
    // With three options, 7 becomes 2 and -1 becomes 0; an empty list holds 0.
    value_ = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    RefreshShownValue();
}

void Dropdown::SetValue(int v) {
    int old = value_;
    SetValueWithoutNotify(v);
    // Compared after clamping, so asking for 9 when the last index, 2, is already selected
    // notifies nobody.
    if (value_ != old) onValueChanged.Invoke(value_);
}

void Dropdown::RefreshShownValue() {
    if (Text* t = captionText.get()) t->text = options.empty() ? std::string() : options[value_];
}

void Dropdown::OnPointerClick(const PointerEventData&) {
    if (!IsInteractable()) return;
    IsExpanded() ? Hide() : Show();
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    // The pop-up hangs under the canvas, not under this object, so it has to be removed
    // explicitly.
    Hide();
}

void Dropdown::Show() {
    if (IsExpanded() || options.empty()) return;
    Canvas* canvas = gameObject()->GetComponentInParent<Canvas>();
    RectTransform* rt = gameObject()->GetComponent<RectTransform>();
    if (!canvas || !rt) return;
    Transform* root = canvas->transform();
    float s = canvas->scaleFactor();
    UIRect box = rt->screenRect();

    // The blocker: a clear screen-wide image that closes the list when pressed.
    GameObject* blocker = CreateUIObject("Dropdown Blocker", root);
    GetRect(blocker)->SetStretch();
    auto* bi = blocker->AddComponent<Image>();
    bi->color = {0, 0, 0, 0};
    blocker->AddComponent<Button>()->onClick.Add([this] { Hide(); }, this);
    blocker_ = blocker;

    // Created after the blocker because later siblings draw in front, which keeps the items above
    // it.
    GameObject* list = CreateUIObject("Dropdown List", root);
    // The box is in screen pixels and the list in canvas units: 300 pixels at scale 1.5 make a
    // width of 200.
    float w = box.width() / s, h = itemHeight * static_cast<float>(options.size());
    RectTransform* lr = GetRect(list);
    lr->SetAnchors({0, 0}, {0, 0});
    // The top-left pivot sits on the box's lower-left corner, so the list hangs down from it.
    lr->SetPivot({0, 1});
    lr->SetSizeDelta({w, h});
    lr->SetAnchoredPosition({box.min.x / s, box.min.y / s});
    auto* li = list->AddComponent<Image>();
    li->color = listColor;
    li->sprite = UISprites::Get("RoundedRect");
    for (size_t i = 0; i < options.size(); ++i) {
        GameObject* item = CreateUIObject("Item " + std::to_string(i), list->transform());
        RectTransform* ir = GetRect(item);
        ir->SetAnchors({0, 1}, {1, 1});
        ir->SetPivot({0.5f, 1});
        // The anchors already span the list's width, so a zero delta means full width.
        ir->SetSizeDelta({0, itemHeight});
        ir->SetAnchoredPosition({0, -itemHeight * static_cast<float>(i)});
        auto* img = item->AddComponent<Image>();
        img->color = static_cast<int>(i) == value_ ? glm::vec4(0.85f, 0.9f, 1.f, 1.f) : glm::vec4(0, 0, 0, 0);
        int idx = static_cast<int>(i);
        item->AddComponent<Button>()->onClick.Add([this, idx] {
            SetValue(idx);
            Hide();
        }, this);
        GameObject* label = CreateUIObject("Label", item->transform());
        GetRect(label)->SetStretch(12.f);
        auto* t = label->AddComponent<Text>();
        t->text = options[i];
        t->color = itemTextColor;
        t->alignment = TextAnchor::MiddleLeft;
        // Lets presses on the text reach the item's image and button.
        t->raycastTarget = false;
        if (Text* cap = captionText.get()) {
            t->font = cap->font;
            t->fontSize = cap->fontSize;
        }
    }
    list_ = list;
}

void Dropdown::Hide() {
    // Either handle may be empty, since OnDisable calls this even when no list is open.
    if (GameObject* l = list_.get()) Destroy(l);
    if (GameObject* b = blocker_.get()) Destroy(b);
    list_.reset();
    blocker_.reset();
}

}  // namespace engine
