#pragma once
// Clicks a widget the way a player does: a press and a release at its screen centre, queued
// through engine::Input and taken by the real hit test on the next frames.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace uiclick {

// The name of the object on top at `p` (empty when nothing takes the touch there).
inline std::string TopAt(glm::vec2 p) {
    auto hits = engine::EventSystem::RaycastAll(p);
    return hits.empty() || !hits.front().gameObject ? std::string() : hits.front().gameObject->name;
}

// True when `go` (or one of its children) is on top at its own centre: a player can hit it.
inline bool Reachable(engine::GameObject* go) {
    auto* rt = go ? go->GetComponent<engine::RectTransform>() : nullptr;
    if (!rt || !go->activeInHierarchy()) return false;
    auto hits = engine::EventSystem::RaycastAll(rt->screenRect().center());
    return !hits.empty() && hits.front().gameObject && hits.front().gameObject->transform()->IsChildOf(go->transform());
}

// Press, one frame, release, one frame. `frame` advances the game by one frame.
inline void Click(glm::vec2 at, const std::function<void()>& frame) {
    engine::Input::Queue({engine::PointerAction::Press, at});
    frame();
    engine::Input::Queue({engine::PointerAction::Release, at});
    frame();
}

// Clicks `go` at its centre; false (and no click) when something else covers it there.
inline bool Click(engine::GameObject* go, const std::function<void()>& frame) {
    if (!Reachable(go)) return false;
    Click(go->GetComponent<engine::RectTransform>()->screenRect().center(), frame);
    return true;
}

// Waits (up to 600 frames) for an interactable button of that name that a player can hit (a
// screen sliding in), then clicks it there. Fails the test when none comes up.
inline void ClickWhenUp(const std::string& name, const std::function<void()>& frame) {
    engine::Button* found = nullptr;
    for (int i = 0; i < 600 && !found; ++i) {
        for (engine::Button* b : engine::FindObjectsOfType<engine::Button>())
            if (b->gameObject()->name == name && b->IsInteractable() && Reachable(b->gameObject())) found = b;
        if (!found) frame();
    }
    ASSERT_NE(found, nullptr) << name << " never became clickable";
    ASSERT_TRUE(Click(found->gameObject(), frame));
}

}  // namespace uiclick
