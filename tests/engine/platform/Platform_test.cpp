// The platform drivers: headless timing, and real GL frames (offscreen EGL, and a window under
// its own Xvfb) whose screenshots must show the scene, not just exist.
#include <gtest/gtest.h>
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIDrawList.h"

using namespace engine;

namespace {

// Drives the platform layer three ways, headless with a null renderer, offscreen GL, and a real
// window on a private X server, and judges GL output by its pixels. Shared builders fill the
// current Runtime with a known scene, and a checker samples a saved PNG at points derived from
// that scene's layout. The instancing, colour slot and shadow tests skip the file and read pixels
// straight from the renderer. Each test makes a Runtime first, then the Platform, then the
// objects. The window tests push synthetic SDL events, which take effect through PumpEvents
// followed by a Runtime frame.
const glm::vec4 kClear{0.1f, 0.2f, 0.8f, 1.f};

// A red lit box in front of the camera, a white unlit panel in the UI's top-left corner.
void BuildScene() {
    // Needs a live Runtime. The camera sits at z = -5 and looks along +z, so the box at the origin
    // lands in the middle of the image, where ExpectShowsScene samples it.
    GameObject* c = GameObject::Create("Main Camera");
    c->tag = "MainCamera";
    c->transform()->SetPosition({0, 0, -5});
    auto* cam = c->AddComponent<Camera>();
    cam->backgroundColor = kClear;
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles({30, 20, 0});
    sun->AddComponent<Light>();
    auto red = std::make_shared<Material>("Red", glm::vec4(0.9f, 0.1f, 0.1f, 1));
    GameObject* box = CreatePrimitive(PrimitiveType::Cube, "Box", nullptr, red);
    box->transform()->SetLocalScale({1.5f, 1.5f, 1.5f});
    box->transform()->SetEulerAngles({10, 25, 0});
    // The text sits below the box, over plain clear colour. Tests that count mesh draws after
    // BuildScene expect 1, for the box alone: this label is not part of that count.
    GameObject* label = GameObject::Create("Label");
    label->transform()->SetPosition({0, -1.6f, 0});
    label->AddComponent<TextMesh>()->text = "Rush Stop";
}

// A decoded image: tightly packed RGB bytes, top row first, with no padding between rows.
struct Shot {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    glm::vec3 At(int x, int y) const {  // y from the top
        // There is no range check, so callers keep x below w and y below h. In a 320-wide image,
        // At(0, 1) starts at byte 960.
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        return glm::vec3(p[0], p[1], p[2]) / 255.f;
    }
};

Shot Load(const std::string& path) {
    Shot img;
    int n = 0;
    // The last argument forces three channels whatever the file holds, which the size computed
    // below relies on; n only receives the file's own channel count.
    unsigned char* data = stbi_load(path.c_str(), &img.w, &img.h, &n, 3);
    if (data) {
        img.rgb.assign(data, data + static_cast<size_t>(img.w) * img.h * 3);
        stbi_image_free(data);
    }
    // A file that can't be decoded gives a 0 x 0 image. The size asserts at the top of
    // ExpectShowsScene then stop before a pixel is read.
    return img;
}

void ExpectShowsScene(const Shot& img, int w, int h) {
    // These asserts leave only this helper, not the calling test, but they do guard the pixel
    // reads below against a wrongly sized image.
    ASSERT_EQ(img.w, w);
    ASSERT_EQ(img.h, h);
    glm::vec3 centre = img.At(w / 2, h / 2);
    // Only a loose lower bound for red, since lighting sets the shade; the low green and blue are
    // what tell the box from the clear colour and the white panel.
    EXPECT_GT(centre.r, 0.3f) << "the box is lit red in the centre";
    EXPECT_LT(centre.g, 0.15f);
    EXPECT_LT(centre.b, 0.15f);
    glm::vec3 corner = img.At(w - 3, h - 3);  // bottom-right: clear colour
    EXPECT_NEAR(corner.r, kClear.r, 0.02f);
    EXPECT_NEAR(corner.g, kClear.g, 0.02f);
    EXPECT_NEAR(corner.b, kClear.b, 0.02f);
    // Top-left: the white panel (canvas 260 x 200 units at 1080 x 1920 reference) and the dark
    // strokes of its "GO" label in the middle of it.
    float k = std::pow(2.f, 0.5f * (std::log2(w / 1080.f) + std::log2(h / 1920.f)));  // match 0.5
    // At 320 x 480, k = sqrt(320/1080 * 480/1920), about 0.272, so the panel is 70 x 54 pixels. At
    // 360 x 640 both ratios are 1/3, giving 86 x 66. The 260 and 200 repeat the size set in
    // BuildPanel and must change with it.
    int pw = static_cast<int>(260 * k), ph = static_cast<int>(200 * k);
    glm::vec3 panel = img.At(pw / 2, ph - 3);  // under the label
    EXPECT_GT(panel.r, 0.95f);
    EXPECT_GT(panel.g, 0.95f);
    EXPECT_GT(panel.b, 0.95f);
    // The radius of 24 units is about 6.5 pixels at 320 x 480, so the outermost pixel falls
    // outside the arc.
    glm::vec3 rounded = img.At(0, 0);  // the rounded corner shows the clear colour
    EXPECT_LT(rounded.r, 0.5f);
    int dark = 0;
    // Only the middle half of the panel in each direction is scanned. The clear colour would not
    // count as dark anyway: its length is about 0.83, well over 0.2.
    for (int y = ph / 4; y < 3 * ph / 4; ++y)
        for (int x = pw / 4; x < 3 * pw / 4; ++x) dark += glm::length(img.At(x, y)) < 0.2f;
    // For the 70 x 54 panel this asks for more than 94 dark pixels (3780 / 40, rounded down), so a
    // few stray edge pixels don't pass as a label.
    EXPECT_GT(dark, pw * ph / 40) << "the panel's label is drawn";
    // The label under the box: some light text pixels over the clear colour.
    int bright = 0;
    // At height 480 this scans rows 320 to 399. Requiring both red and green above 0.8 rules out
    // the red box and the blue clear colour.
    for (int y = h / 2 + h / 6; y < h / 2 + h / 3; ++y)
        for (int x = w / 4; x < 3 * w / 4; ++x) bright += img.At(x, y).r > 0.8f && img.At(x, y).g > 0.8f;
    EXPECT_GT(bright, 20) << "the text label is drawn";
}

// A white rounded panel in the top-left corner of the canvas holding a black "GO" label.
void BuildPanel() {
    Canvas* canvas = CreateCanvas("Canvas");
    // Parenting to the canvas puts the panel in canvas units, so its pixel size follows the scale
    // that ExpectShowsScene works out.
    GameObject* panel = CreateUIObject("Panel", canvas->transform());
    GetRect(panel)->SetPlacement({0, 1}, {0, 0}, {260, 200});  // canvas units, top-left
    auto* img = panel->AddComponent<Image>();
    img->color = {1, 1, 1, 1};
    img->cornerRadius = 24;
    GameObject* label = CreateUIObject("Label", panel->transform());
    // Stretching makes the label's rect follow the panel, so the centred text lands in the area
    // scanned for dark pixels.
    GetRect(label)->SetStretch();
    auto* t = label->AddComponent<Text>();
    t->text = "GO";
    t->fontSize = 150;
    t->color = {0, 0, 0, 1};
    t->alignment = TextAnchor::MiddleCenter;
}

std::string TempPng(const char* name) {
    // The process id keeps test processes running at the same time from overwriting each other's
    // images.
    return (std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()) + ".png")).string();
}

}  // namespace

TEST(Platform, HeadlessRunsFixedFramesWithTheNullRenderer) {
    // The Runtime must exist before Platform::Create, and being declared first it is also
    // destroyed after the platform.
    Runtime rt;
    auto p = Platform::Create({.headless = true, .width = 300, .height = 500});
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->headless());
    // Headless time is a fixed step rather than a clock reading, so an exact comparison is right
    // here.
    EXPECT_EQ(p->FrameSeconds(), 1.f / 60.f);
    EXPECT_TRUE(p->PumpEvents());
    EXPECT_EQ(Screen::width(), 300);
    EXPECT_EQ(Screen::height(), 500);
    ASSERT_NE(Renderer::Current(), nullptr);
    // The cast tells the renderers apart: null here means a renderer is installed but it is not
    // the GL one.
    EXPECT_EQ(dynamic_cast<GLRenderer*>(Renderer::Current()), nullptr);
    BuildScene();
    rt.Frame(p->FrameSeconds());
    // Draw statistics are kept even without GL, so headless tests can still check batching.
    EXPECT_EQ(Renderer::Current()->stats().meshDrawCalls, 1);
    // No offscreen context was asked for: a clear refusal, no file.
    std::string path = TempPng("no-shot");
    EXPECT_FALSE(p->SaveScreenshot(path));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Create reports the missing Runtime by returning null instead of throwing.
TEST(Platform, WithoutARuntimeCreateFails) { EXPECT_EQ(Platform::Create({.headless = true}), nullptr); }

TEST(Platform, OffscreenScreenshotShowsTheScene) {
    // The UI draw list is reached through a free function, not through the Runtime, so it is
    // emptied before the test as well as after: an assert or a skip returns early and never gets
    // to the closing Clear.
    FrameUIDrawList().Clear();
    Runtime rt;
    auto p = Platform::Create({.headless = true, .width = 320, .height = 480, .offscreenScreenshots = true});
    ASSERT_TRUE(p);
    // Create still succeeds when no GL context can be had, so the renderer's type decides whether
    // there are pixels to test.
    if (!dynamic_cast<GLRenderer*>(Renderer::Current())) GTEST_SKIP() << "no offscreen GL context on this machine";
    BuildScene();
    BuildPanel();
    for (int i = 0; i < 3; ++i) rt.Frame(p->FrameSeconds());
    std::string path = TempPng("offscreen");
    ASSERT_TRUE(p->SaveScreenshot(path));
    ExpectShowsScene(Load(path), 320, 480);
    // Set RS_KEEP_SHOTS to keep the image for inspection. The pixel checks don't end the test, so
    // the file is otherwise removed even when they fail.
    if (!getenv("RS_KEEP_SHOTS")) std::filesystem::remove(path);
    FrameUIDrawList().Clear();
}

TEST(Platform, InstancedColoursAndMeshEditsReachTheScreen) {
    FrameUIDrawList().Clear();
    Runtime rt;
    auto p = Platform::Create({.headless = true, .width = 200, .height = 200, .offscreenScreenshots = true});
    ASSERT_TRUE(p);
    auto* gl = dynamic_cast<GLRenderer*>(Renderer::Current());
    if (!gl) GTEST_SKIP() << "no offscreen GL context on this machine";
    GameObject* c = GameObject::Create("cam");
    c->transform()->SetPosition({0, 0, -6});
    c->AddComponent<Camera>()->backgroundColor = {0, 0, 0, 1};
    auto flat = std::make_shared<Material>("Flat");
    // Without lighting the material colour arrives unchanged, which lets the checks below compare
    // exact byte values.
    flat->unlit = true;
    GameObject* left = CreatePrimitive(PrimitiveType::Cube, "L", nullptr, flat);
    left->transform()->SetPosition({-1.5f, 0, 0});
    // material() gives this renderer its own instance of the shared material, so colouring the
    // left cube leaves the right one alone. The two instances must still batch.
    left->GetComponent<MeshRenderer>()->material()->color = {0, 1, 0, 1};
    GameObject* right = CreatePrimitive(PrimitiveType::Cube, "R", nullptr, flat);
    right->transform()->SetPosition({1.5f, 0, 0});
    right->GetComponent<MeshRenderer>()->material()->color = {0, 0, 1, 1};
    rt.Frame(p->FrameSeconds());
    EXPECT_EQ(gl->stats().meshDrawCalls, 1);  // one instanced draw, two colours

    std::vector<uint8_t> rgb;
    // Captures rgb by reference, so it reads whichever frame was fetched last. The row length of
    // 200 must match the size passed to ReadFrame.
    auto px = [&](int x, int y) {  // y from the top
        const uint8_t* q = &rgb[(static_cast<size_t>(y) * 200 + x) * 3];
        return glm::ivec3(q[0], q[1], q[2]);
    };
    // Screen x of each cube's centre.
    int lx = static_cast<int>(Camera::main()->WorldToScreenPoint({-1.5f, 0, 0}).x);
    int rx = static_cast<int>(Camera::main()->WorldToScreenPoint({1.5f, 0, 0}).x);
    ASSERT_TRUE(gl->ReadFrame(200, 200, rgb));
    EXPECT_EQ(px(lx, 100), glm::ivec3(0, 255, 0));
    EXPECT_EQ(px(rx, 100), glm::ivec3(0, 0, 255));
    EXPECT_EQ(px(100, 100), glm::ivec3(0, 0, 0));

    // Rewriting the left cube's own mesh re-uploads it: shifted to the middle, it shows there.
    MeshPtr own = left->GetComponent<MeshFilter>()->mesh();
    ASSERT_TRUE(gl->ReadFrame(200, 200, rgb));  // first upload of the copy
    for (auto& v : own->EditVertices()) v.x += 1.5f;
    // The loop writes straight into the vertex storage; MarkModified announces the change so the
    // next draw uploads it.
    own->MarkModified();
    // No rt.Frame runs between the edit and this read: ReadFrame has to draw the scene as it is
    // now. The cube at x = -1.5 with vertices moved by +1.5 appears at x = 0.
    ASSERT_TRUE(gl->ReadFrame(200, 200, rgb));
    EXPECT_EQ(px(lx, 100), glm::ivec3(0, 0, 0));
    EXPECT_EQ(px(100, 100), glm::ivec3(0, 255, 0));
    EXPECT_EQ(px(rx, 100), glm::ivec3(0, 0, 255));
    // Bent back in place (the same sizes: the buffers are rewritten, not made again): it follows.
    for (auto& v : own->EditVertices()) v.x -= 1.5f;
    own->MarkModified();
    ASSERT_TRUE(gl->ReadFrame(200, 200, rgb));
    EXPECT_EQ(px(lx, 100), glm::ivec3(0, 255, 0));
    EXPECT_EQ(px(100, 100), glm::ivec3(0, 0, 0));
}

TEST(Platform, ColourSlotMeshShowsEachSlotsColourInOneDraw) {
    FrameUIDrawList().Clear();
    Runtime rt;
    auto p = Platform::Create({.headless = true, .width = 200, .height = 200, .offscreenScreenshots = true});
    ASSERT_TRUE(p);
    auto* gl = dynamic_cast<GLRenderer*>(Renderer::Current());
    if (!gl) GTEST_SKIP() << "no offscreen GL context on this machine";
    GameObject* c = GameObject::Create("cam");
    c->transform()->SetPosition({0, 0, -8});
    c->AddComponent<Camera>()->backgroundColor = {0, 0, 0, 1};
    // Two figures of three stacked cubes (sub-meshes 0 bottom, 1 middle, 2 top), one above the
    // other's colours: the slots' colours must reach their own cubes.
    auto mesh = std::make_shared<Mesh>("Stack");
    std::vector<glm::vec3> v;
    std::vector<uint32_t> subs[3];
    MeshPtr cube = Primitives::Cube();
    for (int part = 0; part < 3; ++part) {
        // Taken before this part's vertices are appended. With N vertices per cube the bases are
        // 0, N and 2N, which turns the cube's own indices into indices of the joined mesh.
        const uint32_t base = static_cast<uint32_t>(v.size());
        // Parts are centred at y = -1, 0 and 1. Shrinking each to 0.9 leaves a gap of 0.1 between
        // neighbours.
        for (const glm::vec3& q : cube->vertices()) v.push_back(q * 0.9f + glm::vec3(0, 1.f * static_cast<float>(part - 1), 0));
        for (uint32_t i : cube->triangles()) subs[part].push_back(base + i);
    }
    mesh->SetVertices(std::move(v));
    // The sub-mesh count is set before triangles are assigned by sub-mesh index.
    mesh->SetSubMeshCount(3);
    for (int i = 0; i < 3; ++i) mesh->SetTriangles(std::move(subs[i]), i);
    // Makes the sub-meshes pick colours rather than separate draws: two figures of three parts are
    // expected to cost one draw, not six.
    mesh->SetSubMeshesAsColorSlots(true);
    const glm::vec4 cols[2][3] = {{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}, {{1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}}};
    for (int k = 0; k < 2; ++k) {
        GameObject* go = GameObject::Create("figure");
        go->transform()->SetPosition({k == 0 ? -1.5f : 1.5f, 0, 0});
        go->AddComponent<MeshFilter>(mesh);
        auto* r = go->AddComponent<MeshRenderer>();
        // Start from an empty list so that the material pushed at position s belongs to sub-mesh
        // s.
        r->sharedMaterials.clear();
        for (int s = 0; s < 3; ++s) {
            auto m = std::make_shared<Material>("Part", cols[k][s]);
            m->unlit = true;
            r->sharedMaterials.push_back(m);
        }
    }
    rt.Frame(p->FrameSeconds());
    EXPECT_EQ(gl->stats().meshDrawCalls, 1);

    std::vector<uint8_t> rgb;
    ASSERT_TRUE(gl->ReadFrame(200, 200, rgb));
    for (int k = 0; k < 2; ++k)
        for (int s = 0; s < 3; ++s) {
            glm::vec3 at = Camera::main()->WorldToScreenPoint({k == 0 ? -1.5f : 1.5f, 1.f * static_cast<float>(s - 1), 0});
            // WorldToScreenPoint counts y from the bottom while the pixel rows run from the top,
            // so y = 150 becomes row 49.
            const int x = static_cast<int>(at.x), y = 199 - static_cast<int>(at.y);  // rows from the top
            const uint8_t* q = &rgb[(static_cast<size_t>(y) * 200 + x) * 3];
            // The colour components are all 0 or 1, so scaling by 255 gives exact integers and no
            // tolerance is needed.
            EXPECT_EQ(glm::ivec3(q[0], q[1], q[2]), glm::ivec3(glm::vec3(cols[k][s]) * 255.f))
                << "figure " << k << " slot " << s;
        }
}

TEST(Platform, SunShadowsDarkenTheGroundUnderACaster) {
    FrameUIDrawList().Clear();
    Runtime rt;
    auto p = Platform::Create({.headless = true, .width = 240, .height = 240, .offscreenScreenshots = true});
    ASSERT_TRUE(p);
    auto* gl = dynamic_cast<GLRenderer*>(Renderer::Current());
    if (!gl) GTEST_SKIP() << "no offscreen GL context on this machine";
    GameObject* c = GameObject::Create("cam");
    // Eight up, eight back and pitched down 45 degrees, the camera looks straight at the origin.
    c->transform()->SetPosition({0, 8, -8});
    c->transform()->SetEulerAngles({45, 0, 0});
    c->AddComponent<Camera>();
    GameObject::Create("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({80, 0, 0});  // nearly straight down
    auto grey = std::make_shared<Material>("Ground", glm::vec4(0.8f, 0.8f, 0.8f, 1));
    GameObject* ground = CreatePrimitive(PrimitiveType::Plane, "Ground", nullptr, grey);
    ground->GetComponent<MeshRenderer>()->receiveShadows = true;
    GameObject* box = CreatePrimitive(PrimitiveType::Cube, "Box", nullptr, grey);
    box->transform()->SetPosition({0, 2, 0});
    box->GetComponent<MeshRenderer>()->castShadows = true;

    Camera* cam = Camera::main();
    // Under the box (the sun tilts 10 degrees towards +z: the shadow falls slightly that way).
    glm::vec3 under = cam->WorldToScreenPoint({0, 0, 2.f * std::tan(glm::radians(10.f))});
    glm::vec3 open = cam->WorldToScreenPoint({3.5f, 0, 0});
    std::vector<uint8_t> rgb;
    // Mean of the three channels, 0 to 255, at a screen point; the row is flipped as the image
    // starts at the top. It reads the current contents of rgb.
    auto lum = [&](const glm::vec3& sp) {
        int x = static_cast<int>(sp.x), y = 239 - static_cast<int>(sp.y);
        const uint8_t* q = &rgb[(static_cast<size_t>(y) * 240 + x) * 3];
        return (q[0] + q[1] + q[2]) / 3;
    };

    RenderSettings::shadows = true;
    rt.Frame(p->FrameSeconds());
    EXPECT_EQ(gl->stats().shadowDrawCalls, 1);
    ASSERT_TRUE(gl->ReadFrame(240, 240, rgb));
    if (getenv("RS_KEEP_SHOTS")) WritePng("/tmp/rs-shadow.png", 240, 240, 3, rgb);
    // Both values are kept as numbers because rgb is overwritten by the next ReadFrame; lit is
    // still needed after shadows are switched off.
    int shadowed = lum(under), lit = lum(open);
    EXPECT_LT(shadowed, lit - 40) << "the box's shadow darkens the ground under it";

    RenderSettings::shadows = false;
    ASSERT_TRUE(gl->ReadFrame(240, 240, rgb));
    // With shadows off, the spot under the box must match the open ground measured in the shadowed
    // frame, so the darkening came from the shadow and not from the shading.
    EXPECT_NEAR(lum(under), lit, 6);
    EXPECT_EQ(gl->stats().shadowDrawCalls, 0);
    // These settings are static and outlive the Runtime, so they are put back for later tests.
    RenderSettings::Reset();
}

namespace {

// Starts Xvfb on a free display number; stops it when destroyed.
struct Xvfb {
    // Above 0 only while there is a child to stop; -1 otherwise.
    pid_t pid = -1;
    std::string display;
    std::string oldDisplay;
    bool hadDisplay = false;
    bool Start() {
        // Looks for the program through the shell before forking, so a machine without it fails at
        // once and the test can skip.
        if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return false;
        // The first number tried is between 90 and 139 depending on the process id, so parallel
        // test processes tend to start apart. For example, process 12345 starts at 135.
        for (int n = 90 + getpid() % 50; n < 200; ++n) {
            std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            if (std::filesystem::exists(lock)) continue;
            display = ":" + std::to_string(n);
            pid = fork();
            if (pid == 0) {
                execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "640x1024x24", "-nolisten", "tcp",
                       static_cast<char*>(nullptr));
                // Reached only if exec fails. _exit ends the child without running the exit
                // handlers or flushing the buffers copied from the test process.
                _exit(127);
            }
            // Ready once its socket appears.
            std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
            // Polls for at most 100 * 50 ms = 5 seconds.
            for (int i = 0; i < 100 && !std::filesystem::exists(sock); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            int status = 0;
            // WNOHANG returns 0 for a server still running. Getting the pid back means it has
            // exited and been reaped, so pid is cleared to keep Stop from signalling a number the
            // system may reuse.
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                continue;  // died (display taken): try the next number
            }
            if (!std::filesystem::exists(sock)) {
                Stop();
                return false;
            }
            // The caller's display is saved before it is overwritten; hadDisplay tells an unset
            // variable from an empty one.
            if (const char* d = std::getenv("DISPLAY")) {
                hadDisplay = true;
                oldDisplay = d;
            }
            setenv("DISPLAY", display.c_str(), 1);
            return true;
        }
        return false;
    }
    void Stop() {
        // The guard matters because kill with -1 would signal every process it may reach. Waiting
        // after SIGTERM reaps the child, and clearing pid lets the destructor run after an
        // explicit Stop.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
        if (hadDisplay) setenv("DISPLAY", oldDisplay.c_str(), 1);
        else unsetenv("DISPLAY");
    }
    ~Xvfb() { Stop(); }
};

}  // namespace

TEST(Platform, WindowUnderXvfbDrawsTheSceneAndCloseEndsTheLoop) {
    // Declared outside the block below so that the platform and Runtime are gone before the X
    // server they draw to is stopped.
    Xvfb x;
    if (!x.Start()) GTEST_SKIP() << "Xvfb is not installed";
    FrameUIDrawList().Clear();
    {
        Runtime rt;
        auto p = Platform::Create({.headless = false, .width = 360, .height = 640});
        ASSERT_TRUE(p) << "no window under Xvfb";
        EXPECT_FALSE(p->headless());
        EXPECT_EQ(Screen::width(), 360);
        EXPECT_EQ(Screen::height(), 640);
        BuildScene();
        BuildPanel();
        for (int i = 0; i < 3; ++i) {
            // The order of a real main loop: events first so the frame sees them, then time,
            // update and present.
            ASSERT_TRUE(p->PumpEvents());
            float dt = p->FrameSeconds();
            EXPECT_GE(dt, 0.f);
            EXPECT_LE(dt, 0.1f);
            rt.Frame(dt);
            p->Present();
        }
        EXPECT_EQ(Renderer::Current()->stats().meshDrawCalls, 1);
        std::string path = TempPng("window");
        ASSERT_TRUE(p->SaveScreenshot(path));
        ExpectShowsScene(Load(path), 360, 640);
        std::filesystem::remove(path);

        // A left click becomes the primary pointer press at the bottom-left-origin position.
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        // 0 stands for an ordinary mouse; SDL uses SDL_TOUCH_MOUSEID here for mouse events it
        // makes from touches.
        e.button.which = 0;
        e.button.x = 10;
        e.button.y = 40;
        SDL_PushEvent(&e);
        ASSERT_TRUE(p->PumpEvents());
        rt.Frame(p->FrameSeconds());
        EXPECT_TRUE(Input::GetMouseButtonDown());
        // SDL counts y from the top of the window, Input from the bottom: 640 - 40 = 600.
        EXPECT_EQ(Input::mousePosition(), glm::vec2(10, 600));
        e.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&e);
        ASSERT_TRUE(p->PumpEvents());
        rt.Frame(p->FrameSeconds());
        EXPECT_TRUE(Input::GetMouseButtonUp());

        // The first finger drives the pointer; a second finger is ignored until the first lifts.
        auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
            // SDL finger positions are fractions of the window from 0 to 1, with y downwards,
            // unlike the pixel positions of mouse events.
            SDL_Event f{};
            f.type = type;
            f.tfinger.fingerId = id;
            f.tfinger.x = x;
            f.tfinger.y = y;
            SDL_PushEvent(&f);
        };
        finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
        finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);
        ASSERT_TRUE(p->PumpEvents());
        rt.Frame(p->FrameSeconds());
        EXPECT_TRUE(Input::GetMouseButtonDown());
        // Finger 7 gives x = 0.5 * 360 = 180 and y = 640 - 0.25 * 640 = 480. Had finger 8 taken
        // over, x would be 324.
        EXPECT_EQ(Input::mousePosition(), glm::vec2(180, 480));
        finger(SDL_FINGERUP, 8, 0.9f, 0.9f);
        ASSERT_TRUE(p->PumpEvents());
        rt.Frame(p->FrameSeconds());
        EXPECT_TRUE(Input::GetMouseButton());  // still held by the first finger
        finger(SDL_FINGERUP, 7, 0.5f, 0.5f);
        ASSERT_TRUE(p->PumpEvents());
        rt.Frame(p->FrameSeconds());
        EXPECT_TRUE(Input::GetMouseButtonUp());
        // The lift carries its own position, 640 - 0.5 * 640 = 320, and the pointer moves there in
        // the frame of the release.
        EXPECT_EQ(Input::mousePosition(), glm::vec2(180, 320));

        // The window's close request ends the loop.
        SDL_Event q{};
        q.type = SDL_QUIT;
        SDL_PushEvent(&q);
        EXPECT_FALSE(p->PumpEvents());
    }
    FrameUIDrawList().Clear();
}

// Keys, focus and F11 as the window's event queue delivers them: Esc and Space reach Input's keys
// (held across frames, auto-repeat is not a new press), a focus change is seen in the frame it
// applies, a held button is let go when focus leaves, F11 toggles fullscreen and back, and the
// windowed size is what the app saves.
TEST(Platform, WindowKeysFocusAndFullscreen) {
    Xvfb x;
    if (!x.Start()) GTEST_SKIP() << "Xvfb is not installed";
    FrameUIDrawList().Clear();
    {
        Runtime rt;
        auto p = Platform::Create({.headless = false, .width = 360, .height = 640});
        ASSERT_TRUE(p) << "no window under Xvfb";
        EXPECT_EQ(p->windowWidth(), 360);
        EXPECT_EQ(p->windowHeight(), 640);
        auto frame = [&] {
            // An assert in a lambda leaves only the lambda, so a failed pump skips this frame's
            // update but the test goes on.
            ASSERT_TRUE(p->PumpEvents());
            rt.Frame(p->FrameSeconds());
        };
        auto key = [&](Uint32 type, SDL_Keycode code, bool repeat = false) {
            SDL_Event e{};
            e.type = type;
            e.key.keysym.sym = code;
            e.key.repeat = repeat;
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            SDL_PushEvent(&e);
        };
        auto window = [&](Uint8 event) {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = event;
            SDL_PushEvent(&e);
        };

        key(SDL_KEYDOWN, SDLK_ESCAPE);
        frame();
        EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
        // Two events for different keys queued together must both show in the same frame.
        key(SDL_KEYUP, SDLK_ESCAPE);
        key(SDL_KEYDOWN, SDLK_SPACE);
        frame();
        EXPECT_TRUE(Input::GetKeyUp(Key::Escape));
        EXPECT_TRUE(Input::GetKeyDown(Key::Space));
        key(SDL_KEYDOWN, SDLK_SPACE, true);  // auto-repeat while held
        frame();
        EXPECT_FALSE(Input::GetKeyDown(Key::Space));
        EXPECT_TRUE(Input::GetKey(Key::Space));
        key(SDL_KEYUP, SDLK_SPACE);
        frame();
        EXPECT_TRUE(Input::GetKeyUp(Key::Space));

        // Focus leaves while the left button is down: the hold ends and the loss is seen.
        SDL_Event down{};
        down.type = SDL_MOUSEBUTTONDOWN;
        down.button.button = SDL_BUTTON_LEFT;
        down.button.x = 100;
        down.button.y = 100;
        SDL_PushEvent(&down);
        frame();
        EXPECT_TRUE(Input::GetMouseButton());
        // No button-up event is ever sent: the focus loss alone has to end the hold.
        window(SDL_WINDOWEVENT_FOCUS_LOST);
        frame();
        EXPECT_TRUE(Input::FocusLostThisFrame());
        EXPECT_FALSE(Input::hasFocus());
        EXPECT_FALSE(Input::GetMouseButton());
        // The lost flag lasts a single frame, while hasFocus keeps its value until focus returns.
        frame();
        EXPECT_FALSE(Input::FocusLostThisFrame());
        window(SDL_WINDOWEVENT_FOCUS_GAINED);
        frame();
        EXPECT_TRUE(Input::FocusGainedThisFrame());
        EXPECT_TRUE(Input::hasFocus());

        // F11 toggles fullscreen; the saved size stays the windowed one.
        key(SDL_KEYDOWN, SDLK_F11);
        key(SDL_KEYUP, SDLK_F11);
        frame();
        frame();
        EXPECT_TRUE(p->fullscreen());
        // The virtual screen is 640 x 1024, so a size taken from the fullscreen window would not
        // be 360.
        EXPECT_EQ(p->windowWidth(), 360);
        key(SDL_KEYDOWN, SDLK_F11);
        frame();
        EXPECT_FALSE(p->fullscreen());

        // The idle pace still gives frames (and time) to a waiting window.
        p->SetIdlePace(30);
        ASSERT_TRUE(p->PumpEvents());
        EXPECT_GT(p->FrameSeconds(), 0.f);
        p->SetIdlePace(0);
    }
    FrameUIDrawList().Clear();
}
