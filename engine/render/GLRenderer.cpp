/*
 * Draws a prepared RenderFrame with OpenGL or OpenGL ES, to the window or to an offscreen buffer
 * that can be read back and saved as PNG. Initialize must succeed, with a GL context current,
 * before anything is drawn. For each camera view, DrawFrame streams the instances, renders the
 * sun's depth map if needed, then draws opaque batches, transparent batches and text; the UI
 * follows once, over all views. Impl holds the GL objects and copies meshes and textures to the
 * GPU when first drawn or when their version changes. Collect drops copies that have gone unused.
 */
#include "engine/render/GLRenderer.h"

#include <epoxy/gl.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Light.h"
#include "engine/ui/UIDrawList.h"

namespace engine {

// ---- Shaders ----------------------------------------------------------------------------------
// Bodies are written in the common subset of GLSL 330 core and GLSL ES 3.00; only the first
// lines differ per target.

namespace {

// Mesh vertex: position 3, normal 3, colour 4, uv 2, colour slot 1. Instance: InstanceData's
// 8 vec4s (model matrix 4, colour, emission, slot colours 1 and 2) at locations 4-11.
constexpr int kVertexFloats = 13;
// 128 bytes at 16 per vec4. The attribute loops run over this count from location 4, so a new
// InstanceData field needs a matching input in kMeshVS and must not run into location 12, which
// holds the vertex's colour slot.
constexpr int kInstanceVec4s = static_cast<int>(sizeof(InstanceData) / sizeof(glm::vec4));
static_assert(kInstanceVec4s == 8, "InstanceData is read as 8 vec4 attributes");

// Also the vertex stage of the shadow pass, so casters land exactly where the colour pass draws
// them. The slot arrives as a float and is split at 0.5 and 1.5: 0 takes iColor, 1 iColor1,
// anything higher iColor2. Dividing the normal by the squared scale before applying the model
// matrix leaves it divided by the scale: with x scaled by 2, a normal x of 1 becomes 2 * 1/4 =
// 0.5. The fragment stage normalizes it.
const char* kMeshVS = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iEmission;
layout(location = 10) in vec4 iColor1;
layout(location = 11) in vec4 iColor2;
layout(location = 12) in float aSlot;  // colour slot of the vertex (its sub-mesh in a one-draw mesh)
uniform mat4 uViewProj;
out vec3 vNormal;
out vec4 vColor;
out vec4 vEmission;
out vec3 vWorld;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    // Inverse-transpose of a rotation-and-scale matrix without computing an inverse.
    vec3 s2 = vec3(dot(iModel0.xyz, iModel0.xyz), dot(iModel1.xyz, iModel1.xyz), dot(iModel2.xyz, iModel2.xyz));
    vNormal = mat3(model) * (aNormal / max(s2, vec3(1e-8)));
    vColor = aColor * (aSlot > 1.5 ? iColor2 : (aSlot > 0.5 ? iColor1 : iColor));
    vEmission = iEmission;
    gl_Position = uViewProj * world;
}
)";

// Back faces get a flipped normal, so double-sided materials are lit from both sides. Shadow
// reduces only the sun term, never the ambient: fully shadowed at strength 0.8 leaves a fifth of
// the sunlight. Points outside the shadow map count as lit, and the bias grows from 0.0008 facing
// the sun to 0.0028 at grazing angles, where self-shadowing is worst. Fog is linear in distance:
// with a range of 10 to 60, a point 35 away is half fog.
const char* kMeshFS = R"(
in vec3 vNormal;
in vec4 vColor;
in vec4 vEmission;  // rgb emission, a = receives shadows
in vec3 vWorld;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform int uUnlit;
uniform vec3 uAmbSky;
uniform vec3 uAmbEquator;
uniform vec3 uAmbGround;
uniform int uFog;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform vec3 uCamPos;
uniform int uShadows;
uniform mat4 uShadowVP;
uniform highp sampler2DShadow uShadowMap;
uniform float uShadowStrength;
uniform float uShadowTexel;
layout(location = 0) out vec4 oColor;
// Fraction of the sun reaching `world` (1 = lit), four hardware-filtered taps.
float SunVisibility(vec3 world, float ndl) {
    vec4 s = uShadowVP * vec4(world, 1.0);
    vec3 p = s.xyz / s.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float bias = 0.0008 + 0.002 * (1.0 - ndl);
    float sum = 0.0;
    sum += texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * uShadowTexel, p.z - bias));
    sum += texture(uShadowMap, vec3(p.xy + vec2(0.5, -0.5) * uShadowTexel, p.z - bias));
    sum += texture(uShadowMap, vec3(p.xy + vec2(-0.5, 0.5) * uShadowTexel, p.z - bias));
    sum += texture(uShadowMap, vec3(p.xy + vec2(0.5, 0.5) * uShadowTexel, p.z - bias));
    return sum * 0.25;
}
void main() {
    vec3 rgb = vColor.rgb;
    if (uUnlit == 0) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        float ndl = max(dot(n, uToLight), 0.0);
        if (uShadows == 1 && vEmission.a > 0.5 && ndl > 0.0)
            ndl *= mix(1.0, SunVisibility(vWorld, ndl), uShadowStrength);
        vec3 amb = n.y >= 0.0 ? mix(uAmbEquator, uAmbSky, n.y) : mix(uAmbEquator, uAmbGround, -n.y);
        rgb = vColor.rgb * (amb + uLightColor * ndl);
    }
    rgb += vEmission.rgb;
    if (uFog == 1) {
        float d = length(vWorld - uCamPos);
        float f = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
        rgb = mix(rgb, uFogColor, f);
    }
    oColor = vec4(rgb, vColor.a);
}
)";

// Shadow map pass: depth only.
const char* kDepthFS = R"(
void main() {}
)";

// Vertices are already in world space, so there is no model matrix. The v flip is needed because
// textures are uploaded top row first, which GL takes as v = 0, while the glyph coordinates count
// v from the bottom.
const char* kTextVS = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = vec2(aUV.x, 1.0 - aUV.y);
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Works for both kinds of atlas, with uAlphaOnly choosing the channel that holds the coverage. The
// texture's own colour is ignored; the vertex colour gives the tint.
const char* kTextFS = R"(
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uAlphaOnly;  // 1: a one-channel texture (coverage in red); 0: RGBA (coverage in alpha)
layout(location = 0) out vec4 oColor;
void main() {
    vec4 t = texture(uTex, vUV);
    float a = (uAlphaOnly == 1 ? t.r : t.a) * vColor.a;
    if (a < 0.004) discard;
    oColor = vec4(vColor.rgb, a);
}
)";

// Positions are pixels from the bottom-left corner, mapped to clip space: x = 480 on a 1920 wide
// screen gives -0.5. The clip rectangle is in the same pixels, because the fragment stage compares
// it with gl_FragCoord.
const char* kUIVS = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec2 aParams;
layout(location = 5) in vec4 aClip;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
out vec4 vShape;
out vec2 vParams;
out vec4 vClip;
void main() {
    vUV = vec2(aUV.x, 1.0 - aUV.y);
    vColor = aColor;
    vShape = aShape;
    vParams = aParams;
    vClip = aClip;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// vShape: xy = position relative to the rect centre, zw = half size (pixels).
// vParams: x = corner radius (pixels), y = mode (0 solid, 1 alpha texture, 2 colour texture).
const char* kUIFS = R"(
in vec2 vUV;
in vec4 vColor;
in vec4 vShape;
in vec2 vParams;
in vec4 vClip;
uniform sampler2D uTex;
layout(location = 0) out vec4 oColor;
void main() {
    vec2 p = gl_FragCoord.xy;
    if (p.x < vClip.x || p.y < vClip.y || p.x > vClip.z || p.y > vClip.w) discard;
    vec4 c = vColor;
    if (vParams.y > 1.5) {
        c *= texture(uTex, vUV);
    } else if (vParams.y > 0.5) {
        c.a *= texture(uTex, vUV).r;
    }
    float r = vParams.x;
    if (r > 0.0) {
        vec2 q = abs(vShape.xy) - (vShape.zw - vec2(r));
        float d = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
        c.a *= clamp(0.5 - d, 0.0, 1.0);
    }
    if (c.a < 0.002) discard;
    oColor = c;
}
)";

// Returns 0 after logging the driver's message, with the failed shader already deleted. On success
// the caller owns the shader.
GLuint Compile(GLenum type, const std::string& src, const char* what) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error("render", std::string("shader ") + what + " failed to compile: " + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Both stages are compiled before either result is checked, so one run reports the errors of both.
// A shader attached to a program is only marked by glDeleteShader and goes away with the program,
// so the caller has just the program to delete.
GLuint Link(const std::string& vs, const std::string& fs, const char* what) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, what), f = Compile(GL_FRAGMENT_SHADER, fs, what);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::Error("render", std::string("shader program ") + what + " failed to link: " + log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Interleaved as it goes into the buffer: 18 floats, 72 bytes. The attribute table in Initialize
// and the inputs of kUIVS must follow any change here.
struct UIVertex {
    glm::vec2 position, uv;
    glm::vec4 color, shape;
    glm::vec2 params;
    glm::vec4 clip;
};

}  // namespace

// The #version line has to come first in the source, so the head is put before the body. ES gives
// floats in fragment shaders and shadow samplers no default precision, so without these lines the
// shaders would not compile there.
std::string GLRenderer::ShaderSource(ShaderStage stage, bool es) {
    const bool fragment = stage == ShaderStage::MeshFragment || stage == ShaderStage::TextFragment ||
                          stage == ShaderStage::UIFragment || stage == ShaderStage::DepthFragment;
    std::string head = es ? "#version 300 es\n" : "#version 330 core\n";
    if (es)
        head += fragment ? "precision highp float;\nprecision mediump sampler2D;\nprecision highp sampler2DShadow;\n"
                         : "precision highp float;\n";
    switch (stage) {
        case ShaderStage::MeshVertex: return head + kMeshVS;
        case ShaderStage::MeshFragment: return head + kMeshFS;
        case ShaderStage::TextVertex: return head + kTextVS;
        case ShaderStage::TextFragment: return head + kTextFS;
        case ShaderStage::UIVertex: return head + kUIVS;
        case ShaderStage::UIFragment: return head + kUIFS;
        case ShaderStage::DepthFragment: return head + kDepthFS;
    }
    return head;
}

// ---- GPU state ----------------------------------------------------------------------------------

struct GLRenderer::Impl {
    // The GPU copy of one mesh. The weak pointer lets Collect notice that the mesh is gone without
    // keeping it alive. A non-zero vao with valid false marks a version that was examined and
    // rejected.
    struct GpuMesh {
        std::weak_ptr<Mesh> mesh;
        uint64_t version = 0;
        GLuint vao = 0, vbo = 0, ibo = 0;
        std::vector<uint32_t> subOffset, subCount;  // in indices
        uint32_t allCount = 0;                      // every sub-mesh's, from offset 0 (a whole-mesh draw)
        size_t vboBytes = 0, iboBytes = 0;
        int lastFrame = 0;
        bool valid = false;
    };
    struct GpuTexture {
        GLuint tex = 0;
        uint64_t version = 0;
        int width = 0, height = 0, channels = 0;
        int lastFrame = 0;
    };
    GLuint meshProg = 0, textProg = 0, uiProg = 0, depthProg = 0;
    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowSize = 0;
    GLuint instanceVbo = 0;
    // Allocated size of the buffer, not the bytes in use; Stream compares against it to decide
    // when to grow. textBytes and uiBytes work the same way.
    size_t instanceBytes = 0;
    GLuint textVao = 0, textVbo = 0, uiVao = 0, uiVbo = 0;
    size_t textBytes = 0, uiBytes = 0;
    // Per-frame scratch, kept so that drawing a frame allocates nothing once warmed up.
    std::vector<float> uploadData;
    std::vector<uint32_t> uploadIdx;
    // A range of uiVerts drawn in one call. tex is null while the run holds solid quads only.
    struct UIRun {
        const UITexture* tex;
        size_t first, count;
    };
    std::vector<UIVertex> uiVerts;
    std::vector<UIRun> uiRuns;
    GLuint white = 0;
    GLuint fbo = 0, fboColor = 0, fboDepth = 0;
    int fboW = 0, fboH = 0;
    std::unordered_map<uint64_t, GpuMesh> meshes;
    // Keyed by address, and the key is only compared, never followed, so an entry can outlast its
    // texture until Collect removes it.
    std::unordered_map<const UITexture*, GpuTexture> textures;
    int frame = 0;
    bool isES = false;
    // Uniform locations.
    GLint mViewProj = -1, mToLight = -1, mLightColor = -1, mUnlit = -1, mAmbSky = -1, mAmbEq = -1, mAmbGround = -1,
          mFog = -1, mFogColor = -1, mFogRange = -1, mCamPos = -1;
    // GL ignores uniform calls on location -1, so a uniform that the driver dropped as unused
    // needs no special case when drawing.
    GLint tViewProj = -1, tTex = -1, tAlphaOnly = -1, uScreen = -1, uTex = -1;
    GLint mShadows = -1, mShadowVP = -1, mShadowMap = -1, mShadowStrength = -1, mShadowTexel = -1, dViewProj = -1;

    // The depth texture the sun's view is drawn into, made at `size` on first use.
    void ShadowTarget(int size) {
        // Leaves the shadow texture bound to the active unit, and the shadow framebuffer bound too
        // when the size changed. Callers must bind the framebuffer they want afterwards.
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        if (shadowSize != size) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
            shadowSize = size;
            glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
            // There is no colour attachment, so drawing and reading colour are switched off;
            // desktop GL can otherwise treat the framebuffer as incomplete.
            const GLenum none = GL_NONE;
            glDrawBuffers(1, &none);
            glReadBuffer(GL_NONE);
        }
    }

    // The index range of a batch's sub-mesh (or the whole mesh); false when there is nothing.
    static bool Range(const GpuMesh& g, int subMesh, uint32_t& offset, uint32_t& count) {
        // Offsets and counts are in indices. Sub-meshes of 36 and 12 indices sit at 0 and 36, and
        // the whole mesh is 48 from 0. A sub-mesh number outside the list gives false, and the
        // batch is skipped.
        if (subMesh == DrawBatch::kWholeMesh) {
            offset = 0;
            count = g.allCount;
        } else if (subMesh >= 0 && subMesh < static_cast<int>(g.subCount.size())) {
            offset = g.subOffset[static_cast<size_t>(subMesh)];
            count = g.subCount[static_cast<size_t>(subMesh)];
        } else {
            return false;
        }
        return count > 0;
    }

    // Returns the up-to-date GPU copy, or null if the mesh cannot be drawn. It is called for every
    // batch in both the shadow and colour passes, so the unchanged case has to return early. It
    // changes the vertex array and buffer bindings when it uploads, so callers bind theirs after
    // it.
    GpuMesh* Upload(const MeshPtr& m) {
        GpuMesh& g = meshes[m->id()];
        g.lastFrame = frame;
        // Holds for rejected meshes too: a bad mesh is not validated again until its version
        // changes.
        if (g.vao && g.version == m->version()) return g.valid ? &g : nullptr;
        g.mesh = m;
        g.version = m->version();
        std::string why;
        if (!m->IsValid(&why)) {
            // Logged when a mesh is first seen bad or turns bad after being drawn, not again for
            // each further bad version.
            if (g.valid || !g.vao) Log::Error("render", "mesh \"" + m->name + "\" not drawn: " + why);
            g.valid = false;
            // The vertex array serves as the "already looked at" mark that the early return tests;
            // without it a bad mesh would be checked and logged at each draw.
            if (!g.vao) glGenVertexArrays(1, &g.vao);
            return nullptr;
        }
        const int n = m->vertexCount();
        // Scratch kept between uploads: a mesh rewritten every frame (the swell) allocates nothing.
        std::vector<float>& data = uploadData;
        data.resize(static_cast<size_t>(n) * kVertexFloats);
        const std::vector<uint8_t>& slots = m->colorSlots();  // empty: every vertex in slot 0
        // An array whose length differs from the vertex count is ignored as a whole, and the
        // vertices get an upward normal, white, or a zero uv instead.
        const bool hasN = static_cast<int>(m->normals().size()) == n, hasC = static_cast<int>(m->colors().size()) == n,
                   hasUV = static_cast<int>(m->uv().size()) == n;
        for (int i = 0; i < n; ++i) {
            float* d = &data[static_cast<size_t>(i) * kVertexFloats];
            const glm::vec3& p = m->vertices()[i];
            glm::vec3 nr = hasN ? m->normals()[i] : glm::vec3(0, 1, 0);
            glm::vec4 c = hasC ? m->colors()[i] : glm::vec4(1.f);
            glm::vec2 uv = hasUV ? m->uv()[i] : glm::vec2(0.f);
            const float slot = slots.empty() ? 0.f : static_cast<float>(slots[static_cast<size_t>(i)]);
            float v[kVertexFloats] = {p.x, p.y, p.z, nr.x, nr.y, nr.z, c.r, c.g, c.b, c.a, uv.x, uv.y, slot};
            std::memcpy(d, v, sizeof v);
        }
        std::vector<uint32_t>& idx = uploadIdx;
        idx.clear();
        g.subOffset.clear();
        g.subCount.clear();
        for (int s = 0; s < m->subMeshCount(); ++s) {
            // The sub-meshes are laid end to end in one index buffer, so the size so far is the
            // next one's start. This is what lets a whole-mesh draw cover them all in a single
            // range.
            g.subOffset.push_back(static_cast<uint32_t>(idx.size()));
            const auto& t = m->GetTriangles(s);
            g.subCount.push_back(static_cast<uint32_t>(t.size()));
            idx.insert(idx.end(), t.begin(), t.end());
        }
        g.allCount = static_cast<uint32_t>(idx.size());
        const GLenum usage = m->isDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
        }
        // Tested apart from the vao, because a mesh that was rejected at first has a vertex array
        // but no buffers yet. The layout is recorded in the vertex array once: 52 bytes a vertex,
        // with normal at 12, colour at 24, uv at 40 and slot at 48.
        if (!g.vbo) {
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
            glBindVertexArray(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            const GLsizei stride = kVertexFloats * sizeof(float);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(10 * sizeof(float)));
            glEnableVertexAttribArray(12);
            glVertexAttribPointer(12, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12 * sizeof(float)));
            // The instance attributes are only enabled here and set to advance once per instance.
            // Their pointers depend on the batch's first instance, so they are set before each
            // draw.
            for (int k = 4; k < 4 + kInstanceVec4s; ++k) {
                glEnableVertexAttribArray(k);
                glVertexAttribDivisor(k, 1);
            }
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        }
        // The index buffer binding belongs to the vertex array, so the right one must be bound
        // before fill touches GL_ELEMENT_ARRAY_BUFFER; otherwise another mesh's indices would be
        // replaced.
        glBindVertexArray(g.vao);
        // Same sizes as the buffers hold (a mesh bent in place): rewritten, not made again.
        auto fill = [usage](GLenum target, GLuint buf, size_t& held, const void* bytes, size_t size) {
            glBindBuffer(target, buf);
            if (size == held) {
                glBufferSubData(target, 0, static_cast<GLsizeiptr>(size), bytes);
            } else {
                glBufferData(target, static_cast<GLsizeiptr>(size), bytes, usage);
                held = size;
            }
        };
        fill(GL_ARRAY_BUFFER, g.vbo, g.vboBytes, data.data(), data.size() * sizeof(float));
        fill(GL_ELEMENT_ARRAY_BUFFER, g.ibo, g.iboBytes, idx.data(), idx.size() * sizeof(uint32_t));
        g.valid = true;
        return &g;
    }

    // Falls back to the white texel for a null or unusable texture, so callers can bind the result
    // without checking it.
    GLuint Texture(const UITexture* t) {
        if (!t) return white;
        // An override is returned as it is and gets no entry in textures, so neither Collect nor
        // ReleaseGL deletes it.
        if (t->gpuTextureOverride) return t->gpuTextureOverride;
        if (t->width <= 0 || t->height <= 0 || (t->channels != 1 && t->channels != 4) ||
            t->pixels.size() < static_cast<size_t>(t->width) * t->height * t->channels)
            return white;
        GpuTexture& g = textures[t];
        g.lastFrame = frame;
        if (g.tex && g.version == t->version && g.width == t->width && g.height == t->height && g.channels == t->channels)
            return g.tex;
        if (!g.tex) glGenTextures(1, &g.tex);
        glBindTexture(GL_TEXTURE_2D, g.tex);
        // Rows are packed tightly. With GL's default alignment of 4, a one-channel image 3 pixels
        // wide would be read as if its rows were 4 bytes apart.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (t->channels == 1)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, t->width, t->height, 0, GL_RED, GL_UNSIGNED_BYTE, t->pixels.data());
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        g.version = t->version;
        g.width = t->width;
        g.height = t->height;
        g.channels = t->channels;
        return g.tex;
    }

    // Drops GPU copies of meshes that are gone and textures unused for a while.
    void Collect() {
        for (auto it = meshes.begin(); it != meshes.end();) {
            // A live mesh left undrawn for over 600 frames is dropped as well; the next Upload
            // finds no entry and builds it again.
            if (it->second.mesh.expired() || frame - it->second.lastFrame > 600) {
                GLuint bufs[2] = {it->second.vbo, it->second.ibo};
                glDeleteBuffers(2, bufs);
                glDeleteVertexArrays(1, &it->second.vao);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = textures.begin(); it != textures.end();) {
            if (frame - it->second.lastFrame > 120) {
                glDeleteTextures(1, &it->second.tex);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Replaces the buffer's contents for the next draw. Asking for fresh storage each time lets
    // draws already queued keep the old data instead of making the driver wait. Growth at least
    // doubles, so 1200 bytes into a capacity of 1000 allocates 2000. The buffer is left bound.
    static void Stream(GLenum target, GLuint buf, size_t& capacity, const void* data, size_t bytes) {
        glBindBuffer(target, buf);
        if (bytes > capacity) {
            capacity = std::max(bytes, capacity * 2);
            glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        } else {
            glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);  // orphan
        }
        glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
    }
};

GLRenderer::GLRenderer(bool drawEveryFrame) : drawEveryFrame_(drawEveryFrame), impl_(std::make_unique<Impl>()) {}

// Deletes GL objects if the renderer is ready, so its context must still be current at that point.
GLRenderer::~GLRenderer() { ReleaseGL(); }

// Compiles the programs, looks up their uniforms and creates the shared buffers. Returns false,
// with the reason logged, if a program fails to build or GL reports an error.
bool GLRenderer::Initialize() {
    Impl& g = *impl_;
    g.isES = !epoxy_is_desktop_gl();
    g.meshProg = Link(ShaderSource(ShaderStage::MeshVertex, g.isES), ShaderSource(ShaderStage::MeshFragment, g.isES), "mesh");
    g.textProg = Link(ShaderSource(ShaderStage::TextVertex, g.isES), ShaderSource(ShaderStage::TextFragment, g.isES), "text");
    g.uiProg = Link(ShaderSource(ShaderStage::UIVertex, g.isES), ShaderSource(ShaderStage::UIFragment, g.isES), "ui");
    // Pairs the mesh vertex stage with an empty fragment stage, so the same vertex arrays and
    // instance attributes serve both passes.
    g.depthProg = Link(ShaderSource(ShaderStage::MeshVertex, g.isES), ShaderSource(ShaderStage::DepthFragment, g.isES), "depth");
    if (!g.meshProg || !g.textProg || !g.uiProg || !g.depthProg) return false;
    auto U = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    g.mViewProj = U(g.meshProg, "uViewProj");
    g.mToLight = U(g.meshProg, "uToLight");
    g.mLightColor = U(g.meshProg, "uLightColor");
    g.mUnlit = U(g.meshProg, "uUnlit");
    g.mAmbSky = U(g.meshProg, "uAmbSky");
    g.mAmbEq = U(g.meshProg, "uAmbEquator");
    g.mAmbGround = U(g.meshProg, "uAmbGround");
    g.mFog = U(g.meshProg, "uFog");
    g.mFogColor = U(g.meshProg, "uFogColor");
    g.mFogRange = U(g.meshProg, "uFogRange");
    g.mCamPos = U(g.meshProg, "uCamPos");
    g.mShadows = U(g.meshProg, "uShadows");
    g.mShadowVP = U(g.meshProg, "uShadowVP");
    g.mShadowMap = U(g.meshProg, "uShadowMap");
    g.mShadowStrength = U(g.meshProg, "uShadowStrength");
    g.mShadowTexel = U(g.meshProg, "uShadowTexel");
    g.dViewProj = U(g.depthProg, "uViewProj");
    g.tViewProj = U(g.textProg, "uViewProj");
    g.tTex = U(g.textProg, "uTex");
    g.tAlphaOnly = U(g.textProg, "uAlphaOnly");
    g.uScreen = U(g.uiProg, "uScreen");
    g.uTex = U(g.uiProg, "uTex");

    glGenBuffers(1, &g.instanceVbo);
    glGenVertexArrays(1, &g.textVao);
    glGenBuffers(1, &g.textVbo);
    glBindVertexArray(g.textVao);
    // glVertexAttribPointer records the buffer bound at the time of the call, so the buffer has to
    // be bound first. Stream later reallocates storage under the same buffer name, which leaves
    // the recorded layout valid.
    glBindBuffer(GL_ARRAY_BUFFER, g.textVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(TextVertex), reinterpret_cast<void*>(offsetof(TextVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(TextVertex), reinterpret_cast<void*>(offsetof(TextVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(TextVertex), reinterpret_cast<void*>(offsetof(TextVertex, color)));

    glGenVertexArrays(1, &g.uiVao);
    glGenBuffers(1, &g.uiVbo);
    glBindVertexArray(g.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.uiVbo);
    struct A {
        GLuint loc;
        GLint n;
        size_t off;
    };
    // Each row is shader location, float count and byte offset. The locations must match the
    // layout numbers in kUIVS.
    for (A a : {A{0, 2, offsetof(UIVertex, position)}, A{1, 2, offsetof(UIVertex, uv)}, A{2, 4, offsetof(UIVertex, color)},
                A{3, 4, offsetof(UIVertex, shape)}, A{4, 2, offsetof(UIVertex, params)}, A{5, 4, offsetof(UIVertex, clip)}}) {
        glEnableVertexAttribArray(a.loc);
        glVertexAttribPointer(a.loc, a.n, GL_FLOAT, GL_FALSE, sizeof(UIVertex), reinterpret_cast<void*>(a.off));
    }
    glBindVertexArray(0);

    // Shadow map: a depth texture compared in the shader (hardware filtered), 1 x 1 until used.
    glGenFramebuffers(1, &g.shadowFbo);
    glGenTextures(1, &g.shadowTex);
    glBindTexture(GL_TEXTURE_2D, g.shadowTex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Makes a texture lookup return the result of a depth comparison, as sampler2DShadow requires:
    // 1 where the point is no farther than the stored depth, so lit. With linear filtering each
    // tap blends several comparisons, which softens the edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    g.ShadowTarget(1);
    // ShadowTarget has just left its own framebuffer bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // One opaque white texel, bound where there is no texture: multiplying by it leaves the vertex
    // colour unchanged.
    glGenTextures(1, &g.white);
    glBindTexture(GL_TEXTURE_2D, g.white);
    const uint8_t px[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // GL keeps an error flag until it is read, so this one test covers all the calls above.
    ready_ = glGetError() == GL_NO_ERROR;
    if (!ready_) Log::Error("render", "GL error while creating the renderer's buffers");
    return ready_;
}

// Needs the context that created the objects to be current. Clearing ready_ makes a second call,
// such as the one from the destructor, return at once, and stops Draw from using deleted names.
void GLRenderer::ReleaseGL() {
    if (!impl_ || !ready_) {
        ready_ = false;
        return;
    }
    Impl& g = *impl_;
    // Rejected meshes may have no buffers; GL ignores the name 0 when deleting.
    for (auto& [id, m] : g.meshes) {
        GLuint bufs[2] = {m.vbo, m.ibo};
        glDeleteBuffers(2, bufs);
        glDeleteVertexArrays(1, &m.vao);
    }
    g.meshes.clear();
    for (auto& [p, t] : g.textures) glDeleteTextures(1, &t.tex);
    g.textures.clear();
    glDeleteProgram(g.meshProg);
    glDeleteProgram(g.textProg);
    glDeleteProgram(g.uiProg);
    glDeleteProgram(g.depthProg);
    glDeleteFramebuffers(1, &g.shadowFbo);
    glDeleteTextures(1, &g.shadowTex);
    GLuint bufs[3] = {g.instanceVbo, g.textVbo, g.uiVbo};
    glDeleteBuffers(3, bufs);
    GLuint vaos[2] = {g.textVao, g.uiVao};
    glDeleteVertexArrays(2, vaos);
    glDeleteTextures(1, &g.white);
    if (g.fbo) {
        glDeleteFramebuffers(1, &g.fbo);
        GLuint rbs[2] = {g.fboColor, g.fboDepth};
        glDeleteRenderbuffers(2, rbs);
    }
    *impl_ = Impl{};
    ready_ = false;
}

void GLRenderer::Draw(const RenderFrame& frame) {
    if (drawEveryFrame_ && ready_) DrawFrame(frame, 0);
}

// Draws a built frame into the given framebuffer, 0 being the window. It sets the state it relies
// on at the start instead of trusting what earlier code left. The order matters: shadow depth
// before the view that samples it, opaque before transparent, and the UI last.
void GLRenderer::DrawFrame(const RenderFrame& frame, uint32_t framebuffer) {
    Impl& g = *impl_;
    ++g.frame;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, frame.width, frame.height);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CW);  // left-handed: fronts are clockwise on screen
    glCullFace(GL_BACK);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // With no camera the target is still cleared, to opaque black, so old contents do not show
    // behind the UI. Alpha writes then go off, as they do in a normal view.
    if (frame.views.empty()) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    }

    // Flat ambient puts the same colour in all three places, so the shader's blend by normal gives
    // that colour in every direction and needs no separate mode.
    glm::vec3 sky, eq, ground;
    if (RenderSettings::ambientMode == AmbientMode::Flat) {
        sky = eq = ground = RenderSettings::ambientLight;
    } else {
        sky = RenderSettings::ambientSkyColor;
        eq = RenderSettings::ambientEquatorColor;
        ground = RenderSettings::ambientGroundColor;
    }

    for (const CameraView& v : frame.views) {
        // One upload holds all the view's instances. The shadow, opaque and transparent draws each
        // pick their part by firstInstance.
        if (!v.instances.empty())
            Impl::Stream(GL_ARRAY_BUFFER, g.instanceVbo, g.instanceBytes, v.instances.data(),
                         v.instances.size() * sizeof(InstanceData));
        if (v.shadows) {
            // The sun's depth, from the caster batches, before this view's colour pass.
            const int size = static_cast<int>(std::lround(1.f / v.shadowTexel));
            // The map's size is recovered from its texel size: 1/2048 gives 2048. Rounding
            // matters, since a quotient just under 2048 would otherwise be cut to 2047.
            g.ShadowTarget(size);
            glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
            glViewport(0, 0, size, size);
            // glClear obeys the depth mask, so depth writes must be on before the clear.
            glDepthMask(GL_TRUE);
            glClear(GL_DEPTH_BUFFER_BIT);
            glDisable(GL_BLEND);
            glEnable(GL_POLYGON_OFFSET_FILL);
            // Pushes the stored depth slightly away from the sun, more on slopes. Together with
            // the bias in the shader this keeps lit surfaces from shadowing themselves.
            glPolygonOffset(1.5f, 3.f);
            glUseProgram(g.depthProg);
            glUniformMatrix4fv(g.dViewProj, 1, GL_FALSE, &v.shadowViewProjection[0][0]);
            // Casters are indices into the opaque list, so they reuse those batches and their
            // instance ranges; transparent batches cast nothing.
            for (uint32_t bi : v.shadowCasters) {
                const DrawBatch& b = v.opaque[bi];
                Impl::GpuMesh* gm = g.Upload(b.mesh);
                uint32_t offset = 0, count = 0;
                if (!gm || !Impl::Range(*gm, b.subMesh, offset, count)) continue;
                glBindVertexArray(gm->vao);
                glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
                // The plain instanced draw call starts at instance 0, so the batch's start goes
                // into the attribute pointers. With 128-byte instances, firstInstance 10 starts at
                // byte 1280, and its third vec4 at 1312.
                const size_t base = static_cast<size_t>(b.firstInstance) * sizeof(InstanceData);
                for (int k = 0; k < kInstanceVec4s; ++k)
                    glVertexAttribPointer(4 + k, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                          reinterpret_cast<void*>(base + static_cast<size_t>(k) * 16));
                glDisable(GL_CULL_FACE);  // thin and open meshes cast too
                glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                                        reinterpret_cast<void*>(static_cast<size_t>(offset) * 4),
                                        static_cast<GLsizei>(b.instanceCount));
            }
            glDisable(GL_POLYGON_OFFSET_FILL);
            // The shadow pass changed both the target and the viewport; the colour pass needs the
            // frame's own back.
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            glViewport(0, 0, frame.width, frame.height);
        }
        // Alpha writes are off after a previous view, and glClear obeys the colour mask. Without
        // this the clear could not set alpha to 1.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (v.clearFlags == CameraClearFlags::SolidColor) {
            glClearColor(v.background.r, v.background.g, v.background.b, 1.f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else if (v.clearFlags == CameraClearFlags::Depth) {
            // Keeps the colours drawn by earlier cameras but forgets their depth, so this view
            // draws over them.
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        // The window stays opaque whatever alpha the materials carry (compositors show it).
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        glUseProgram(g.meshProg);
        glUniformMatrix4fv(g.mViewProj, 1, GL_FALSE, &v.viewProjection[0][0]);
        // Without a sun the light colour is black, which removes the direct term; the direction
        // only has to be a valid unit vector.
        glm::vec3 toLight = frame.sun.present ? frame.sun.toLight : glm::vec3(0, 1, 0);
        glm::vec3 lightColor = frame.sun.present ? frame.sun.color : glm::vec3(0.f);
        glUniform3fv(g.mToLight, 1, &toLight[0]);
        glUniform3fv(g.mLightColor, 1, &lightColor[0]);
        glUniform3fv(g.mAmbSky, 1, &sky[0]);
        glUniform3fv(g.mAmbEq, 1, &eq[0]);
        glUniform3fv(g.mAmbGround, 1, &ground[0]);
        glUniform1i(g.mFog, RenderSettings::fog ? 1 : 0);
        glUniform3fv(g.mFogColor, 1, &RenderSettings::fogColor[0]);
        glUniform2f(g.mFogRange, RenderSettings::fogStartDistance, RenderSettings::fogEndDistance);
        glUniform3fv(g.mCamPos, 1, &v.position[0]);
        glUniform1i(g.mShadows, v.shadows ? 1 : 0);
        glUniformMatrix4fv(g.mShadowVP, 1, GL_FALSE, &v.shadowViewProjection[0][0]);
        glUniform1f(g.mShadowStrength, std::clamp(RenderSettings::shadowStrength, 0.f, 1.f));
        glUniform1f(g.mShadowTexel, v.shadowTexel);
        // The shadow map has texture unit 1 to itself, because text and UI rebind unit 0. It is
        // bound even when the view has no shadows, so the sampler always has a depth texture
        // behind it; the 1 x 1 map made in Initialize serves until a real one is needed.
        glUniform1i(g.mShadowMap, 1);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, g.shadowTex);
        glActiveTexture(GL_TEXTURE0);

        auto drawBatches = [&](const std::vector<DrawBatch>& list, bool transparent) {
            if (transparent) {
                glEnable(GL_BLEND);
                // Transparent surfaces are still tested against depth, so walls hide them, but do
                // not write it, so they do not hide one another. They blend in list order, and
                // nothing here sorts them.
                glDepthMask(GL_FALSE);
            } else {
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
            }
            for (const DrawBatch& b : list) {
                // Usually just a lookup: a mesh that cast a shadow in this view was uploaded then.
                Impl::GpuMesh* gm = g.Upload(b.mesh);
                uint32_t offset = 0, count = 0;
                if (!gm || !Impl::Range(*gm, b.subMesh, offset, count)) continue;
                glBindVertexArray(gm->vao);
                glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
                const size_t base = static_cast<size_t>(b.firstInstance) * sizeof(InstanceData);
                for (int k = 0; k < kInstanceVec4s; ++k)
                    glVertexAttribPointer(4 + k, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                          reinterpret_cast<void*>(base + static_cast<size_t>(k) * 16));
                if (b.material->doubleSided) {
                    glDisable(GL_CULL_FACE);
                } else {
                    glEnable(GL_CULL_FACE);
                }
                // A mirrored transform reverses the winding on screen. Without the switch culling
                // would remove the visible side, and gl_FrontFacing would flip the normals the
                // wrong way.
                glFrontFace(b.mirrored ? GL_CCW : GL_CW);
                glUniform1i(g.mUnlit, b.material->unlit ? 1 : 0);
                // The start is passed in bytes at 4 per index, so a sub-mesh beginning at index 36
                // starts at byte 144.
                glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                                        reinterpret_cast<void*>(static_cast<size_t>(offset) * 4),
                                        static_cast<GLsizei>(b.instanceCount));
            }
            // Restores the usual winding, since the last batch may have been mirrored.
            glFrontFace(GL_CW);
        };
        drawBatches(v.opaque, false);
        drawBatches(v.transparent, true);

        // World text comes after all meshes. The depth test is still on, so nearer opaque geometry
        // hides it, while culling is off so it can be seen from behind.
        if (!v.text.empty()) {
            glUseProgram(g.textProg);
            glUniformMatrix4fv(g.tViewProj, 1, GL_FALSE, &v.viewProjection[0][0]);
            glUniform1i(g.tTex, 0);
            glEnable(GL_BLEND);
            glDepthMask(GL_FALSE);
            glDisable(GL_CULL_FACE);
            glBindVertexArray(g.textVao);
            for (const TextBatch& t : v.text) {
                if (t.vertices.empty()) continue;
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, g.Texture(t.texture));
                glUniform1i(g.tAlphaOnly, t.texture && t.texture->channels == 1 ? 1 : 0);
                Impl::Stream(GL_ARRAY_BUFFER, g.textVbo, g.textBytes, t.vertices.data(), t.vertices.size() * sizeof(TextVertex));
                glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(t.vertices.size()));
            }
        }
        // The next view's clear needs depth writes on, or the old depth would remain and hide its
        // geometry.
        glDepthMask(GL_TRUE);
    }

    // The UI program's state, shared by the canvas quads and the developer overlay.
    auto beginUI = [&] {
        // Without a depth test, later quads simply cover earlier ones, so the list order is the
        // stacking order.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glUseProgram(g.uiProg);
        glUniform2f(g.uScreen, static_cast<float>(frame.width), static_cast<float>(frame.height));
        glUniform1i(g.uTex, 0);
        glBindVertexArray(g.uiVao);
    };
    // UI over everything: one draw per run of quads that share a texture.
    if ((frame.ui && !frame.ui->quads.empty()) || !frame.uiOverlay.empty()) {
        beginUI();
        std::vector<UIVertex>& verts = g.uiVerts;
        verts.clear();
        // Six vertices per quad, reserved before filling so the vector does not regrow on the way.
        verts.reserve(((frame.ui ? frame.ui->quads.size() : 0) + frame.uiOverlay.size()) * 6);
        // A new run starts only when a textured quad meets a run that already has another texture.
        // Solid quads do not sample, so they fit in any run, and a run of only solid quads takes
        // the first texture that comes. Solid, A, solid, A, B makes two runs, of 24 and 6
        // vertices.
        std::vector<Impl::UIRun>& runs = g.uiRuns;
        runs.clear();
        static const std::vector<UIQuad> none;
        for (const auto* list : {frame.ui ? &frame.ui->quads : &none, &frame.uiOverlay})
        for (const UIQuad& q : *list) {
            // Same rule as the renderer's count: solid quads join the open run.
            if (runs.empty() || (q.texture && runs.back().tex && q.texture != runs.back().tex))
                runs.push_back({q.texture, verts.size(), 0});
            else if (q.texture && !runs.back().tex)
                runs.back().tex = q.texture;
            float mode = !q.texture ? 0.f : (q.texture->channels == 1 ? 1.f : 2.f);
            // The texture's own channel count does not describe an override, so it is sampled as
            // full colour.
            if (q.texture && q.texture->gpuTextureOverride) mode = 2.f;
            glm::vec2 c = (q.min + q.max) * 0.5f, h = glm::abs(q.max - q.min) * 0.5f;
            // Limited to half the shorter side: a 100 x 20 quad asking for 30 gets 10, which makes
            // its ends half circles. Quads with a texture or free corners are not rounded.
            float radius = (!q.useCorners && !q.texture) ? std::min(q.cornerRadius, std::min(h.x, h.y)) : 0.f;
            glm::vec2 pos[4], uv[4] = {q.uvMin, {q.uvMax.x, q.uvMin.y}, q.uvMax, {q.uvMin.x, q.uvMax.y}};
            if (q.useCorners) {
                for (int i = 0; i < 4; ++i) pos[i] = q.corners[i];
            } else {
                pos[0] = q.min;
                pos[1] = {q.max.x, q.min.y};
                pos[2] = q.max;
                pos[3] = {q.min.x, q.max.y};
            }
            // Each corner carries its offset from the centre, which the rasterizer interpolates,
            // so the fragment stage can work out its distance to the rounded edge. For half size
            // (50, 10) and radius 10, the point (50, 0) lies on the edge and gets alpha 0.5, while
            // the corner (50, 10) is 4.1 pixels outside and gets 0.
            UIVertex qv[4];
            for (int i = 0; i < 4; ++i)
                qv[i] = {pos[i], uv[i], q.color, glm::vec4(pos[i] - c, h), glm::vec2(radius, mode), q.clip};
            // The corners run around the quad from min, so these are the two triangles on either
            // side of the diagonal from min to max.
            for (int i : {0, 3, 2, 0, 2, 1}) verts.push_back(qv[i]);
            runs.back().count += 6;
        }
        // All quads go up in one upload, and the runs then draw their ranges of it, so the loop
        // below only changes textures.
        Impl::Stream(GL_ARRAY_BUFFER, g.uiVbo, g.uiBytes, verts.data(), verts.size() * sizeof(UIVertex));
        glActiveTexture(GL_TEXTURE0);
        for (const Impl::UIRun& r : runs) {
            glBindTexture(GL_TEXTURE_2D, g.Texture(r.tex));
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(r.first), static_cast<GLsizei>(r.count));
        }
        glEnable(GL_DEPTH_TEST);
    }
    // The developer overlay's triangles over everything, through the UI program.
    if (frame.ui && !frame.ui->meshes.empty()) {
        beginUI();
        glActiveTexture(GL_TEXTURE0);
        // Reuses the quads' scratch vector. Their vertices are already in the GPU buffer by now,
        // so overwriting them here does no harm.
        std::vector<UIVertex>& verts = g.uiVerts;
        for (const UITriangles& m : frame.ui->meshes) {
            if (m.vertices.empty()) continue;
            const float mode = !m.texture ? 0.f : (m.texture->channels == 1 ? 1.f : 2.f);
            verts.clear();
            verts.reserve(m.vertices.size());
            // No rounding: the shape half-size is larger than any screen.
            for (const UITriangles::Vertex& v : m.vertices)
                verts.push_back({v.position, v.uv, v.color, glm::vec4(0.f, 0.f, 1e6f, 1e6f), glm::vec2(0.f, mode), m.clip});
            // Unlike the quads, each overlay mesh has its own upload and draw, because each brings
            // its own clip rectangle and texture.
            Impl::Stream(GL_ARRAY_BUFFER, g.uiVbo, g.uiBytes, verts.data(), verts.size() * sizeof(UIVertex));
            glBindTexture(GL_TEXTURE_2D, g.Texture(m.texture));
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
        }
        glEnable(GL_DEPTH_TEST);
    }
    // With no vertex array bound, buffer calls made after the frame cannot alter one of ours.
    glBindVertexArray(0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Run after the last draw, so no copy can disappear between its upload and its use in the same
    // frame.
    g.Collect();
    // The error flag stays set until read, so a look every few seconds still reports a fault
    // (with less exact timing) without a pipeline sync every frame on drivers that make one.
    if (g.frame < 3 || g.frame % 300 == 0)
        if (GLenum err = glGetError(); err != GL_NO_ERROR) {
            static int reported = 0;
            if (reported++ < 5) Log::Error("render", "GL error 0x" + std::to_string(err) + " while drawing a frame");
        }
}

// Builds a frame for the given size and draws it into a private framebuffer, which is kept and
// reused until another size is asked for. Sizes below 1 are raised to 1. It works whether or not
// drawEveryFrame_ is set.
bool GLRenderer::DrawOffscreen(int width, int height) {
    if (!ready_) {
        Log::Error("render", "no GL renderer to draw offscreen with");
        return false;
    }
    Impl& g = *impl_;
    width = std::max(1, width);
    height = std::max(1, height);
    if (!g.fbo || g.fboW != width || g.fboH != height) {
        // The object names are made once; a change of size only replaces their storage.
        if (!g.fbo) {
            glGenFramebuffers(1, &g.fbo);
            glGenRenderbuffers(1, &g.fboColor);
            glGenRenderbuffers(1, &g.fboDepth);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, g.fboColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, g.fboDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g.fboColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g.fboDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Error("render", "offscreen framebuffer incomplete");
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return false;
        }
        // Recorded only once the framebuffer is complete, so a failed new size is not mistaken for
        // a ready one.
        g.fboW = width;
        g.fboH = height;
    }
    BuildFrame(width, height);
    DrawFrame(frame(), g.fbo);
    // Waits until the GPU has finished, so the image is complete when the call returns.
    glFinish();
    return true;
}

// Draws a fresh frame and returns it as tightly packed RGB, top row first. On failure rgb is left
// as it was.
bool GLRenderer::ReadFrame(int width, int height, std::vector<uint8_t>& rgb) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (!DrawOffscreen(width, height)) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, impl_->fbo);
    // Read as RGBA, a format GL always accepts for this buffer; the alpha is dropped in the copy
    // below.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // With a height of 4, output row 0 comes from GL row 3 and row 3 from GL row 0.
        const uint8_t* src = &rgba[static_cast<size_t>(height - 1 - y) * width * 4];  // GL rows are bottom first
        uint8_t* dst = &rgb[static_cast<size_t>(y) * width * 3];
        for (int x = 0; x < width; ++x) {
            dst[x * 3 + 0] = src[x * 4 + 0];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
    return true;
}

// Renders the scene again at the screen's size rather than copying the window, so the result does
// not depend on what the window shows.
bool GLRenderer::SaveScreenshot(const std::string& pngPath) {
    std::vector<uint8_t> rgb;
    int w = std::max(1, Screen::width()), h = std::max(1, Screen::height());
    if (!ReadFrame(w, h, rgb)) return false;
    return WritePng(pngPath, w, h, 3, rgb);
}

// Takes 3 or 4 channels, rows tightly packed from the top. A buffer larger than the image is
// accepted and the excess ignored; a smaller one is refused, because stb would read past its end.
bool WritePng(const std::string& path, int width, int height, int channels, const std::vector<uint8_t>& pixels) {
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4) ||
        pixels.size() < static_cast<size_t>(width) * height * channels) {
        Log::Error("render", "bad image for " + path);
        return false;
    }
    if (!stbi_write_png(path.c_str(), width, height, channels, pixels.data(), width * channels)) {
        Log::Error("render", "cannot write the screenshot " + path);
        return false;
    }
    Log::Info("render", "screenshot written to " + path);
    return true;
}

}  // namespace engine
