#pragma once
// GLRenderer: the OpenGL 3.3 core / OpenGL ES 3.0 backend of the Renderer. Expects a current GL
// context (the platform makes one) for its whole life, or until ReleaseGL.
//
// drawEveryFrame: the window draws each frame into the default framebuffer. Headless offscreen
// builds the batches each frame like the null backend and draws only when a screenshot is
// asked for, into an offscreen framebuffer; the result is the same image of the same state.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

class GLRenderer final : public Renderer {
public:
    explicit GLRenderer(bool drawEveryFrame = true);
    ~GLRenderer() override;

    // Compiles the shaders and makes the buffers; false (with a logged error) on failure.
    bool Initialize();
    bool ready() const { return ready_; }
    // Frees every GL object while the context is still current; later frames draw nothing.
    void ReleaseGL();

    // Builds and draws the current scene into the offscreen framebuffer at w x h and waits for it.
    bool DrawOffscreen(int width, int height);
    // DrawOffscreen, then reads it back: RGB rows, top row first.
    bool ReadFrame(int width, int height, std::vector<uint8_t>& rgb);
    // ReadFrame at the Screen size, written as a PNG.
    bool SaveScreenshot(const std::string& pngPath);

    // The shader source for desktop GL ("#version 330 core") or GLSL ES ("#version 300 es").
    enum class ShaderStage { MeshVertex, MeshFragment, TextVertex, TextFragment, UIVertex, UIFragment, DepthFragment };
    static std::string ShaderSource(ShaderStage stage, bool es);

protected:
    void Draw(const RenderFrame& frame) override;

private:
    struct Impl;
    void DrawFrame(const RenderFrame& frame, uint32_t framebuffer);
    bool drawEveryFrame_;
    bool ready_ = false;
    std::unique_ptr<Impl> impl_;
};

// Writes RGB (3 channels) or RGBA (4) rows, top row first, as a PNG; false with a logged error.
bool WritePng(const std::string& path, int width, int height, int channels, const std::vector<uint8_t>& pixels);

}  // namespace engine
