#pragma once
// The testers' tools in the main scene: the debug menu, the level panel and the exception
// display, on a canvas of their own above every other (F1, or four taps in the top-left corner).
namespace engine {
class Scene;
}

namespace content {

constexpr int kDevToolsCanvasOrder = 100;
void BuildDevTools(engine::Scene& scene);

}  // namespace content
