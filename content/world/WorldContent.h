#pragma once
// The world's authored content: environments, stops, section structures, building sets, props,
// the route, the road markers, the camera and the birds.
namespace engine {
class Scene;
}

namespace content {

// Registers every world template and catalogue in the resource store (once per process).
void RegisterWorld();
// Adds the world builder, the route, the camera with the road markers, the sun and the bird
// spawner to the main scene being built.
void BuildWorld(engine::Scene& scene);

}  // namespace content
