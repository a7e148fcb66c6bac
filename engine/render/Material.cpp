/*
 * Stores colours and numbers under property names and packs the render switches into a sortable
 * key. Two colour names go to the public fields; other names land in maps that read back as zero
 * when unset. InstanceOf copies all of it.
 */
#include "engine/render/Material.h"

#include <algorithm>

namespace engine {

namespace {
const char* kInstanceSuffix = " (Instance)";
}

void Material::SetColor(const std::string& property, const glm::vec4& c) {
    if (property == "_Color") {
        color = c;
    } else if (property == "_EmissionColor") {
        // Alpha is dropped here; GetColor gives it back as 1.
        emission = glm::vec3(c);
    } else {
        colors_[property] = c;
    }
}

glm::vec4 Material::GetColor(const std::string& property) const {
    if (property == "_Color") return color;
    if (property == "_EmissionColor") return glm::vec4(emission, 1.f);
    auto it = colors_.find(property);
    return it == colors_.end() ? glm::vec4(0.f) : it->second;
}

bool Material::HasProperty(const std::string& property) const {
    return property == "_Color" || property == "_EmissionColor" || colors_.count(property) || floats_.count(property);
}

float Material::GetFloat(const std::string& property) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? 0.f : it->second;
}

uint32_t Material::stateKey() const {
    // Bits 0-2: switches; bits 8-23: render queue offset so negative queues sort first.
    uint32_t q = static_cast<uint32_t>(std::clamp(renderQueue, -32768, 32767) + 32768);
    // Colour and emission stay out of the key. An opaque, lit, single-sided material with queue 0
    // gives 32768 << 8 = 0x800000; queue -1 gives 0x7fff00 and sorts before it.
    return (unlit ? 1u : 0u) | (transparent ? 2u : 0u) | (doubleSided ? 4u : 0u) | (q << 8);
}

std::shared_ptr<Material> Material::Default() {
    static auto def = std::make_shared<Material>("Default-Material", glm::vec4(1, 1, 1, 1));
    return def;
}

std::shared_ptr<Material> Material::InstanceOf(const Material& source) {
    auto m = std::make_shared<Material>(source);
    const std::string suffix = kInstanceSuffix;
    // The size test comes first because the subtraction would wrap for a name shorter than the
    // suffix.
    if (m->name.size() < suffix.size() || m->name.compare(m->name.size() - suffix.size(), suffix.size(), suffix) != 0)
        m->name += suffix;
    return m;
}

}  // namespace engine
