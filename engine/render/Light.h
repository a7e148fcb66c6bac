#pragma once
// Light: one directional light (the sun) shining along its Transform's +z; RenderSettings holds
// the ambient (flat or sky/equator/ground hemisphere) and the optional linear fog.
#include <cstddef>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

enum class LightType { Directional };

class Light : public Component {
    RS_COMPONENT(Light)
public:
    LightType type = LightType::Directional;
    glm::vec3 color{1.f, 0.96f, 0.9f};
    float intensity = 1.f;

    // The brightest enabled directional light (the one the forward renderer uses); null when none.
    static Light* sun();

    ~Light() override;
    void OnEnable() override;
    void OnDisable() override;
};

enum class AmbientMode { Flat, Trilight };

struct RenderSettings {
    static AmbientMode ambientMode;
    static glm::vec3 ambientLight;         // Flat
    static glm::vec3 ambientSkyColor;      // Trilight: normals pointing up
    static glm::vec3 ambientEquatorColor;  // sideways
    static glm::vec3 ambientGroundColor;   // down
    static bool fog;
    static glm::vec3 fogColor;
    static float fogStartDistance, fogEndDistance;  // world units from the camera (linear fog)
    // Sun shadows (off by default): renderers with castShadows draw into a shadow map fitted to
    // the first `shadowDistance` world units of each camera's view; those with receiveShadows
    // darken their lit part by up to `shadowStrength` (0..1) where the map says so.
    static bool shadows;
    static float shadowDistance;
    static float shadowStrength;
    // Ground cells of static batching (MeshRenderer::staticBatching): world units in x and z,
    // cells centred on multiples of it (a route whose stops are this far apart gets one cell per
    // section).
    static float staticBatchCell;
    // Vertices copied into merged cells per frame at most (whole members; the frame's first
    // goes in whatever it costs): about 1 M instructions, a quarter of a millisecond here.
    // Merging spreads over the frames after a level start, what is in view first.
    static size_t staticBatchBudget;
    static void Reset();  // back to the bright casual defaults
};

}  // namespace engine
