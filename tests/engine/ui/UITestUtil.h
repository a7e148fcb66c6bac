#pragma once
// Shared fixture of the UI tests: a runtime, a portrait screen and a canvas.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UISystem.h"

namespace uitest {

using namespace engine;

class UITest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::SetSize(540, 960);
        canvas = CreateCanvas("Canvas");
    }
    void TearDown() override { Screen::SetSize(540, 960); }

    // An image placed by one anchor/pivot point, `pos` and `size` in canvas units.
    Image* AddImage(const char* name, Transform* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
        GameObject* go = CreateUIObject(name, parent ? parent : canvas->transform());
        GetRect(go)->SetPlacement(anchor, pos, size);
        return go->AddComponent<Image>();
    }
    void Frame() { rt.Frame(1.f / 60.f); }
    void Press(glm::vec2 p) {
        Input::Queue({PointerAction::Press, p});
        Frame();
    }
    void Release(glm::vec2 p) {
        Input::Queue({PointerAction::Move, p});
        Input::Queue({PointerAction::Release, p});
        Frame();
    }

    Runtime rt;
    Canvas* canvas = nullptr;
};

inline void ExpectRect(const UIRect& r, glm::vec2 mn, glm::vec2 mx, float tol = 1e-3f) {
    EXPECT_NEAR(r.min.x, mn.x, tol);
    EXPECT_NEAR(r.min.y, mn.y, tol);
    EXPECT_NEAR(r.max.x, mx.x, tol);
    EXPECT_NEAR(r.max.y, mx.y, tol);
}

}  // namespace uitest
