/*
 * Keeps enabled lights in a registry from which the brightest directional one is picked, and holds
 * the ambient, fog, shadow and static batching settings as statics. Lights join on enable and
 * leave on disable or destruction. The settings belong to no light and keep their values until
 * they are written or Reset() is called.
 */
#include "engine/render/Light.h"

#include "engine/render/RenderRegistry.h"

namespace engine {

Light::~Light() { detail::Registry<Light>::Remove(this); }
void Light::OnEnable() { detail::Registry<Light>::Add(this); }
void Light::OnDisable() { detail::Registry<Light>::Remove(this); }

Light* Light::sun() {
    Light* best = nullptr;
    for (Light* l : detail::Registry<Light>::List()) {
        if (l->type != LightType::Directional || !l->isActiveAndEnabled()) continue;
        float b = l->intensity * (l->color.r + l->color.g + l->color.b);
        // Brightness is intensity times the sum of the channels: the default light gives 1 * (1 +
        // 0.96 + 0.9) = 2.86. The strict > keeps the earlier light on a tie.
        if (!best || b > best->intensity * (best->color.r + best->color.g + best->color.b)) best = l;
    }
    return best;
}

AmbientMode RenderSettings::ambientMode = AmbientMode::Trilight;
glm::vec3 RenderSettings::ambientLight{0.55f, 0.56f, 0.6f};
glm::vec3 RenderSettings::ambientSkyColor{0.62f, 0.68f, 0.78f};
glm::vec3 RenderSettings::ambientEquatorColor{0.5f, 0.52f, 0.55f};
glm::vec3 RenderSettings::ambientGroundColor{0.36f, 0.34f, 0.33f};
bool RenderSettings::fog = false;
glm::vec3 RenderSettings::fogColor{0.75f, 0.86f, 0.95f};
float RenderSettings::fogStartDistance = 40.f;
float RenderSettings::fogEndDistance = 160.f;
bool RenderSettings::shadows = false;
float RenderSettings::shadowDistance = 40.f;
float RenderSettings::shadowStrength = 0.65f;
float RenderSettings::staticBatchCell = 60.f;
size_t RenderSettings::staticBatchBudget = 8000;

// Repeats the initial values above, so a new default must be entered in both places.
void RenderSettings::Reset() {
    ambientMode = AmbientMode::Trilight;
    ambientLight = {0.55f, 0.56f, 0.6f};
    ambientSkyColor = {0.62f, 0.68f, 0.78f};
    ambientEquatorColor = {0.5f, 0.52f, 0.55f};
    ambientGroundColor = {0.36f, 0.34f, 0.33f};
    fog = false;
    fogColor = {0.75f, 0.86f, 0.95f};
    fogStartDistance = 40.f;
    fogEndDistance = 160.f;
    shadows = false;
    shadowDistance = 40.f;
    shadowStrength = 0.65f;
    staticBatchCell = 60.f;
    staticBatchBudget = 8000;
}

}  // namespace engine
