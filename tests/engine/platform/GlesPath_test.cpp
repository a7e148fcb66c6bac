// The shaders' GLSL ES 3.00 form, compiled and drawn in a real OpenGL ES 3.0 context (EGL):
// the same bodies must serve desktop GL and phones.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/platform/OffscreenContext.h"
#include "engine/render/Camera.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/ui/UIDrawList.h"

using namespace engine;

// Two passes: each shader stage is compiled alone so a failure names its stage, then a whole frame
// is drawn and its pixels read back.
TEST(GlesPath, ShadersCompileAsEsAndDrawTheScene) {
    std::string why;
    auto ctx = OffscreenContext::Create(&why, true);
    // A machine that can't give an ES 3.0 context skips the test with the reason instead of
    // failing it.
    if (!ctx) GTEST_SKIP() << "no OpenGL ES 3.0 context here: " << why;
    ASSERT_FALSE(epoxy_is_desktop_gl());

    using S = GLRenderer::ShaderStage;
    for (S stage : {S::MeshVertex, S::MeshFragment, S::TextVertex, S::TextFragment, S::UIVertex, S::UIFragment,
                    S::DepthFragment}) {
        std::string src = GLRenderer::ShaderSource(stage, true);
        // rfind from position 0 is a prefix test: GLSL ES 3.00 needs the version directive before
        // anything else.
        ASSERT_EQ(src.rfind("#version 300 es\n", 0), 0u);
        bool fragment = stage == S::MeshFragment || stage == S::TextFragment || stage == S::UIFragment ||
                        stage == S::DepthFragment;
        GLuint sh = glCreateShader(fragment ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
        const char* p = src.c_str();
        glShaderSource(sh, 1, &p, nullptr);
        glCompileShader(sh);
        GLint ok = 0;
        glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
        char log[1024] = {0};
        glGetShaderInfoLog(sh, sizeof log, nullptr, log);
        EXPECT_TRUE(ok) << static_cast<int>(stage) << ": " << log;
        glDeleteShader(sh);
    }

    Runtime rt;
    Screen::SetSize(200, 300);
    // The UI draw list is reached through a global function, so it is emptied before the frame is
    // drawn.
    FrameUIDrawList().Clear();
    GameObject* c = GameObject::Create("Main Camera");
    c->transform()->SetPosition({0, 0, -4});
    c->AddComponent<Camera>()->backgroundColor = {0, 0, 0, 1};
    GameObject::Create("Sun")->AddComponent<Light>();
    auto green = std::make_shared<Material>("Green", glm::vec4(0.1f, 0.9f, 0.1f, 1));
    GameObject* box = CreatePrimitive(PrimitiveType::Cube, "Box", nullptr, green);
    box->GetComponent<MeshRenderer>()->castShadows = true;  // the shadow pass runs on ES too
    box->GetComponent<MeshRenderer>()->receiveShadows = true;
    RenderSettings::shadows = true;

    GLRenderer gl;
    ASSERT_TRUE(gl.Initialize());
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(gl.ReadFrame(200, 300, rgb));
    // Row 150, column 100 of a 200-pixel-wide image at three bytes a pixel: byte 90300, in the
    // middle of the box.
    const uint8_t* centre = &rgb[(150 * 200 + 100) * 3];
    // Loose bounds, since lighting scales the material's 0.9 green and 0.1 red.
    EXPECT_GT(centre[1], 120);
    EXPECT_LT(centre[0], 60);
    // Two pixels in from a corner, where only the black background should show.
    const uint8_t* corner = &rgb[(2 * 200 + 2) * 3];
    EXPECT_LT(corner[0] + corner[1] + corner[2], 10);
    EXPECT_EQ(gl.stats().shadowDrawCalls, 1);
    // Catches GL errors left by the drawing that the pixels alone would not reveal.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    gl.ReleaseGL();
    // Shadows were switched on in static settings, which would otherwise carry over into later
    // tests.
    RenderSettings::Reset();
}
