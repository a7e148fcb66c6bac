#pragma once
// Material: a name and a colour (plus a few switches), shared by pointer between renderers.
// MeshRenderer::material() makes a per-renderer copy named "<source> (Instance)".
//
// Draw batching groups by mesh and by the material's render state (stateKey()), not by the
// material object: the colour travels per instance, so per-object material instances that only
// differ in colour still share one instanced draw.
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>

namespace engine {

struct UITexture;

class Material {
public:
    Material() = default;
    explicit Material(std::string materialName, const glm::vec4& c = {1, 1, 1, 1})
        : name(std::move(materialName)), color(c) {}

    std::string name;
    glm::vec4 color{1, 1, 1, 1};  // linear 0..1; multiplied with vertex colours
    glm::vec3 emission{0.f};      // added after lighting (glows, flashes)
    bool unlit = false;           // colour as is, no light
    bool transparent = false;     // alpha blended, drawn after opaque, no depth write
    bool doubleSided = false;     // no back-face culling
    int renderQueue = 0;          // within opaque or transparent: lower first

    // Named properties in the usual shader-property form. "_Color" is `color`, "_EmissionColor"
    // is `emission`; any other name is stored for game code and ignored by the renderer.
    void SetColor(const std::string& property, const glm::vec4& c);
    glm::vec4 GetColor(const std::string& property) const;
    bool HasProperty(const std::string& property) const;
    void SetFloat(const std::string& property, float v) { floats_[property] = v; }
    float GetFloat(const std::string& property) const;

    // Render state of this material; equal keys may share one instanced draw.
    uint32_t stateKey() const;

    // White lit material every renderer without one falls back to.
    static std::shared_ptr<Material> Default();
    // A copy named "<name> (Instance)" (the suffix is not repeated for a copy of an instance).
    static std::shared_ptr<Material> InstanceOf(const Material& source);

private:
    std::map<std::string, glm::vec4> colors_;
    std::map<std::string, float> floats_;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine
