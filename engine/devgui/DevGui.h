#pragma once
// DevGui: the developer overlay on Dear ImGui (frame figures, the last exception). Tools add a
// draw callback with an owner; each frame, after the UI and before the renderer, the overlay
// runs ImGui's frame, calls every callback whose owner is alive, and hands ImGui's triangles to
// the renderer as UITriangles lists of FrameUIDrawList() (so the window, offscreen screenshots and the
// null backend see the same overlay). With no callback, the overlay costs nothing.
//
// The overlay only shows; it takes no pointer or keys, so it can never swallow a player's hold.
// Game code calls ImGui:: inside its callback (between NewFrame and Render).
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/ui/UIDrawList.h"

struct ImGuiContext;

namespace engine {

class DevGui final : public System {
public:
    DevGui();
    ~DevGui() override;

    // The overlay of the current runtime, made on first use.
    static DevGui& Get();
    // The overlay of the current runtime, or null when none was made.
    static DevGui* Current();

    // Returns an id for RemoveWindow. The callback is dropped once its owner is destroyed.
    int AddWindow(Object* owner, std::function<void()> draw);
    void RemoveWindow(int id);
    size_t windowCount() const { return windows_.size(); }

    int Order() const override { return 900; }  // after the UI (-100), before the renderer (1000)
    void Render() override;

    // Pixel size of the overlay's text at a 1080-wide reference screen; scaled like the canvas.
    float baseFontSize = 30.f;

private:
    struct Window {
        int id;
        Handle owner;
        std::function<void()> draw;
    };
    void Emit();
    ImGuiContext* ctx_ = nullptr;
    UITexture fontAtlas_;  // A8 copy of ImGui's font atlas
    std::vector<Window> windows_;
    int nextId_ = 1;
    bool emitted_ = false;  // meshes of ours are in the frame list
};

}  // namespace engine
