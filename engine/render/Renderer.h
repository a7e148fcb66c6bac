#pragma once
// Renderer: the render System. Each frame (System::Render) it gathers the enabled cameras, mesh
// renderers, particle systems and text labels, culls them against each camera's frustum, and
// groups them into draw batches; a backend then issues the batches.
//
// Batching: scenery flagged staticBatching is merged per ground cell and render state
// (StaticBatcher); other opaque draws are grouped by (mesh, sub-mesh, material render state,
// mirrored, casts shadows);
// colour and emission travel per instance, so hundreds of passengers with their own material
// instances cost one instanced draw per mesh; a mesh whose sub-meshes are colour slots
// (Mesh::SetSubMeshesAsColorSlots) is one draw for all its sub-meshes, each vertex taking its
// slot's colour from the instance. Transparent draws are sorted back to front and
// neighbours with the same key are merged. Each particle system is one instanced draw, all text
// labels whose fonts share an atlas page one draw, and the UI one draw per run of quads sharing a texture (solid
// quads join any run).
//
// The null backend (headless) builds the same batches and counts the same draw calls the GL
// backend issues, so figures from headless runs and tests are those of the window.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/StaticBatcher.h"
#include "engine/ui/UIDrawList.h"

namespace engine {

// Per-instance data, in the GPU layout (128 bytes).
struct InstanceData {
    glm::mat4 model{1.f};
    glm::vec4 color{1.f};     // of colour slot 0 (every vertex of a one-sub-mesh draw)
    glm::vec4 emission{0.f};  // rgb; a = 1 when the instance receives shadows
    glm::vec4 color1{1.f}, color2{1.f};  // slots 1 and 2 of a colour-slot mesh; else = color
};

struct DrawBatch {
    static constexpr int kWholeMesh = -1;  // subMesh of a colour-slot mesh drawn as one
    MeshPtr mesh;
    int subMesh = 0;  // or kWholeMesh
    const Material* material = nullptr;  // render state of the batch (valid during the frame only)
    uint32_t stateKey = 0;
    bool mirrored = false;  // negative-determinant matrices: front faces flip
    bool castsShadows = false;
    uint32_t firstInstance = 0, instanceCount = 0;  // range in CameraView::instances
};

struct TextVertex {
    glm::vec3 position;
    glm::vec2 uv;
    glm::vec4 color;
};

struct TextBatch {
    const UITexture* texture = nullptr;  // the glyphs' atlas page (every font on it shares the batch)
    std::vector<TextVertex> vertices;    // triangles, 6 per glyph quad
};

struct CameraView {
    Camera* camera = nullptr;
    glm::mat4 view{1.f}, projection{1.f}, viewProjection{1.f};
    glm::vec3 position{0.f}, forward{0, 0, 1}, right{1, 0, 0}, up{0, 1, 0};
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    glm::vec4 background{0, 0, 0, 1};
    std::vector<InstanceData> instances;
    std::vector<DrawBatch> opaque, transparent;  // in draw order
    std::vector<TextBatch> text;
    // Sun shadow map of this view: drawn first from the opaque batches listed here.
    bool shadows = false;
    glm::mat4 shadowViewProjection{1.f};
    float shadowTexel = 0.f;  // one shadow-map texel in the map's 0..1 coordinates
    std::vector<uint32_t> shadowCasters;  // indices into `opaque`
};

struct SunLight {
    bool present = false;
    glm::vec3 toLight{0, 1, 0};  // unit, from the surface towards the light
    glm::vec3 color{0.f};        // colour times intensity
};

struct RenderFrame {
    int width = 0, height = 0;  // pixels
    SunLight sun;
    std::vector<CameraView> views;  // in camera depth order
    const UIDrawList* ui = nullptr;
    std::vector<UIQuad> uiOverlay;  // screen-space particles, drawn after `ui`
    int uiDrawCalls = 0;            // runs of quads sharing a texture over ui and uiOverlay
};

class Renderer : public System {
public:
    struct Stats {
        int drawCalls = 0;     // everything issued: mesh batches, text, UI runs
        int meshDrawCalls = 0;  // opaque and transparent batches (particles included)
        int shadowDrawCalls = 0;  // caster batches drawn into the shadow maps
        int instances = 0;      // mesh instances drawn (particles included)
        int renderers = 0;      // mesh renderer sub-meshes drawn
        int culled = 0;         // renderer sub-meshes outside every frustum
        int particles = 0;
        int textLabels = 0;
        int uiQuads = 0;
        int uiDrawCalls = 0;
        int overlayDrawCalls = 0;  // developer overlay meshes (0 unless the tools are shown)
        int cameras = 0;
        int staticBatches = 0;  // merged scenery draws (counted in meshDrawCalls too)
        int64_t triangles = 0;
        int frames = 0;  // frames rendered since the renderer was installed
    };

    ~Renderer() override;
    int Order() const override { return 1000; }
    void Render() override;

    const Stats& stats() const { return stats_; }
    const RenderFrame& frame() const { return frame_; }
    const StaticBatcher& staticBatcher() const { return batcher_; }
    bool frustumCulling = true;

    // The renderer installed in the current runtime (null when none).
    static Renderer* Current();

    // Gathers and batches the scene at `width` x `height` pixels (Render uses the Screen size).
    void BuildFrame(int width, int height);

protected:
    // Issues the frame; the GL backend draws, the null backend does nothing.
    virtual void Draw(const RenderFrame& frame) {}

private:
    void BuildView(Camera* cam, CameraView& view);
    void CountStats();
    RenderFrame frame_;
    Stats stats_;
    StaticBatcher batcher_;
};

class NullRenderer final : public Renderer {};

// The unlit, transparent material particles use when they have none.
MaterialPtr DefaultParticleMaterial();

}  // namespace engine
