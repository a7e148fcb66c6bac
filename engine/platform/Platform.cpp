/*
 * Connects the engine to its surroundings, either as a headless run with a fixed time step or as
 * an SDL window with input, frame pacing and a cursor. Create needs an existing Runtime, because
 * both variants install their renderer into it and keep just a plain pointer to it. In the window
 * variant PumpEvents turns SDL events into Input queue entries and notes in woken_ that something
 * happened; FrameSeconds uses that note to cut an idle wait short, then clears it. UpdateSize
 * keeps Screen at the drawable size, on which the pointer conversions depend. Platform and Runtime
 * may be destroyed in either order, since the renderer is looked up again before its GL objects
 * are released.
 */
#include "engine/platform/Platform.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/OffscreenContext.h"
#include "engine/render/GLRenderer.h"

namespace engine {

namespace {

// The GL renderer this platform installed, if the runtime that owns it is still the current one.
GLRenderer* StillInstalled(GLRenderer* r) {
    // The pointer is compared and not followed, since the runtime may already have destroyed the
    // renderer or been replaced.
    if (!r || !Runtime::Exists()) return nullptr;
    return Runtime::Get().GetSystem<GLRenderer>() == r ? r : nullptr;
}

// Installs a GL renderer into the current runtime; null (logged) when shaders fail.
GLRenderer* InstallGL(bool drawEveryFrame) {
    if (Renderer* existing = Renderer::Current()) {
        // A GL renderer already in the runtime is reused as it is: it is not initialised again,
        // and drawEveryFrame has no effect on it.
        if (auto* gl = dynamic_cast<GLRenderer*>(existing)) return gl;
        Log::Error("platform", "a non-GL renderer is already installed in this runtime; the window will stay empty");
        return nullptr;
    }
    auto* r = Runtime::Get().AddSystem<GLRenderer>(drawEveryFrame);
    if (!r->Initialize()) return nullptr;
    return r;
}

// Key::Count stands for "no engine key"; callers must test for it before queueing. Return and
// keypad Enter become the same key.
Key MapKey(SDL_Keycode code) {
    switch (code) {
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_SPACE: return Key::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Return;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_F1: return Key::F1;
        case SDLK_F2: return Key::F2;
        case SDLK_F3: return Key::F3;
        case SDLK_F11: return Key::F11;
        case SDLK_F12: return Key::F12;
        case SDLK_BACKQUOTE: return Key::Backquote;
        default: return Key::Count;
    }
}

// Leaves a renderer that is already installed in place, whatever its kind.
void InstallNull() {
    if (!Renderer::Current()) Runtime::Get().AddSystem<NullRenderer>();
}

// ---- Headless -----------------------------------------------------------------------------------

class HeadlessPlatform final : public Platform {
public:
    explicit HeadlessPlatform(const PlatformConfig& c) : config_(c) {}
    // The body runs before the members are destroyed, so context_ is still alive here. It is made
    // current first because GL objects can only be deleted with their context current.
    ~HeadlessPlatform() override {
        if (GLRenderer* r = StillInstalled(renderer_)) {
            if (context_) context_->MakeCurrent();
            r->ReleaseGL();
        }
    }

    bool Init() {
        // Sizes of zero or less become 1, so Screen does not get an empty area.
        Screen::SetSize(std::max(1, config_.width), std::max(1, config_.height));
        if (config_.offscreenScreenshots) {
            std::string why;
            context_ = OffscreenContext::Create(&why);
            if (!context_) {
                Log::Error("platform", "no offscreen GL context, screenshots are off: " + why);
            } else {
                // glGetString needs a current context; Create returns one that its Init has
                // already made current.
                Log::Info("platform", std::string("offscreen GL context: ") + context_->kind() + ", " +
                                          reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
                renderer_ = InstallGL(false);
                if (!renderer_) {
                    Log::Error("platform", "the offscreen GL renderer failed to start; screenshots are off");
                    // Without a renderer the context has no use; dropping it leaves both pointers
                    // null, and SaveScreenshot then reports the failure.
                    context_.reset();
                }
            }
        }
        if (!renderer_) InstallNull();
        // Missing GL is logged but does not fail the start: the run goes on without screenshots.
        return true;
    }

    bool PumpEvents() override { return true; }
    // A fixed step that ignores the clock, so 60 frames count as one second however fast the run
    // goes.
    float FrameSeconds() override { return 1.f / 60.f; }
    void Present() override {}
    bool SaveScreenshot(const std::string& pngPath) override {
        GLRenderer* r = StillInstalled(renderer_);
        if (!r || !context_) {
            Log::Error("platform", "headless run without an offscreen GL context: no screenshot " + pngPath +
                                       " (ask for offscreen screenshots)");
            return false;
        }
        // Another context may have become current since the last call, and the capture has to use
        // this one.
        context_->MakeCurrent();
        return r->SaveScreenshot(pngPath);
    }
    bool headless() const override { return true; }

private:
    PlatformConfig config_;
    std::unique_ptr<OffscreenContext> context_;
    GLRenderer* renderer_ = nullptr;
};

// ---- SDL2 window ----------------------------------------------------------------------------------

class WindowPlatform final : public Platform {
public:
    explicit WindowPlatform(const PlatformConfig& c) : config_(c) {}
    // GL objects go first, while their context can still be made current, then the context, then
    // its window, and SDL's subsystems last. Each step has its own test because Init may have
    // stopped at any point.
    ~WindowPlatform() override {
        if (GLRenderer* r = StillInstalled(renderer_)) {
            SDL_GL_MakeCurrent(window_, context_);
            r->ReleaseGL();
        }
        if (context_) SDL_GL_DeleteContext(context_);
        if (hand_) SDL_FreeCursor(hand_);
        if (arrow_) SDL_FreeCursor(arrow_);
        if (window_) SDL_DestroyWindow(window_);
        if (inited_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    bool Init() {
        // Touches drive the pointer themselves; SDL's synthetic mouse events would double them.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        // The opposite direction: a mouse click must not come back as finger events as well.
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            Log::Error("platform", std::string("SDL could not start video: ") + SDL_GetError());
            return false;
        }
        // From here on the destructor gives the subsystems back; the early returns below rely on
        // that and clean up nothing themselves.
        inited_ = true;
#ifdef __EMSCRIPTEN__
        // The browser: WebGL 2 (OpenGL ES 3.0); the shaders take their GLSL ES form. The canvas
        // fills the page, so the window starts at the page's size, not the desktop default.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        {
            double cw = 0, ch = 0;
            if (emscripten_get_element_css_size("#canvas", &cw, &ch) == EMSCRIPTEN_RESULT_SUCCESS && cw >= 1 && ch >= 1) {
                config_.width = static_cast<int>(cw);
                config_.height = static_cast<int>(ch);
            }
        }
#else
        // SDL applies the GL attributes when it creates the window and the context, so all of them
        // must be set before those calls.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window_ = SDL_CreateWindow(config_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   std::max(1, config_.width), std::max(1, config_.height),
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) {
            Log::Error("platform", std::string("SDL could not open the window: ") + SDL_GetError());
            return false;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            Log::Error("platform", std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
            return false;
        }
        SDL_GL_MakeCurrent(window_, context_);
        // Asks for vertical sync, so Present may itself wait for the display, on top of the pacing
        // in FrameSeconds.
        SDL_GL_SetSwapInterval(1);
        Log::Info("platform", std::string("OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
                                  reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        // Done before the renderer is installed, so Screen already holds the real drawable size,
        // which on a high-DPI display differs from the configured window size.
        UpdateSize();
        renderer_ = InstallGL(true);
        if (!renderer_) return false;
        SDL_StartTextInput();
        // Taken at the very end so that the first frame time does not include the start-up work.
        last_ = std::chrono::steady_clock::now();
        return true;
    }

    bool PumpEvents() override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                // Never cleared again, so PumpEvents returns false from this call on. The rest of
                // the queue is still handled first.
                case SDL_QUIT: closeRequested_ = true; break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested_ = true;
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateSize();
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                        if (mouseDown_ || fingerDown_) {
                            // A hold must not stay stuck when the release happens in another window.
                            mouseDown_ = fingerDown_ = false;
                            // The focus event carries no position, so the last known pointer
                            // position is used. With both flags cleared, a real release that
                            // arrives later is ignored and the hold does not end twice.
                            Input::Queue({PointerAction::Release, Input::mousePosition()});
                        }
                        Input::QueueFocus(false);
                        woken_ = true;
                    }
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                        Input::QueueFocus(true);
                        woken_ = true;
                    }
                    // The window's content needs drawing again, so an idle screen should not sit
                    // out its long wait.
                    if (e.window.event == SDL_WINDOWEVENT_EXPOSED) woken_ = true;
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    woken_ = true;
                    // Mouse and finger share one pointer: whichever presses first owns it, and a
                    // press from the other is dropped until it is released.
                    if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && !fingerDown_) {
                        mouseDown_ = true;
                        Input::Queue({PointerAction::Press, WindowToPixels(e.button.x, e.button.y)});
                    }
                    break;
                case SDL_MOUSEBUTTONUP:
                    woken_ = true;
                    // Tests mouseDown_ so that a release is queued only for a press that was
                    // queued too.
                    if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                        mouseDown_ = false;
                        Input::Queue({PointerAction::Release, WindowToPixels(e.button.x, e.button.y)});
                    }
                    break;
                case SDL_MOUSEMOTION:
                    // Motion does not set woken_, so moving the mouse over an idle screen does not
                    // raise its frame rate.
                    if (e.motion.which != SDL_TOUCH_MOUSEID && !fingerDown_)
                        Input::Queue({PointerAction::Move, WindowToPixels(e.motion.x, e.motion.y)});
                    break;
                case SDL_FINGERDOWN:
                    woken_ = true;
                    // Only the first finger counts. Its id is kept in finger_, and the motion and
                    // release of other fingers are ignored; finger_ has meaning only while
                    // fingerDown_ is true.
                    if (!fingerDown_ && !mouseDown_) {
                        fingerDown_ = true;
                        finger_ = e.tfinger.fingerId;
                        Input::Queue({PointerAction::Press, FingerToPixels(e.tfinger.x, e.tfinger.y)});
                    }
                    break;
                case SDL_FINGERMOTION:
                    if (fingerDown_ && e.tfinger.fingerId == finger_)
                        Input::Queue({PointerAction::Move, FingerToPixels(e.tfinger.x, e.tfinger.y)});
                    break;
                case SDL_FINGERUP:
                    woken_ = true;
                    if (fingerDown_ && e.tfinger.fingerId == finger_) {
                        fingerDown_ = false;
                        Input::Queue({PointerAction::Release, FingerToPixels(e.tfinger.x, e.tfinger.y)});
                    }
                    break;
                case SDL_TEXTINPUT:
                    woken_ = true;
                    Input::QueueText(e.text.text);
                    break;
                case SDL_KEYDOWN:
                    woken_ = true;
                    // Auto-repeat is filtered here, or holding F11 would flip the mode back and
                    // forth. The lines below do let repeats through, so a held Backspace keeps
                    // deleting.
                    if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) SetFullscreen(!fullscreen());
                    if (e.key.keysym.sym == SDLK_BACKSPACE) Input::QueueBackspace();
                    if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) Input::QueueReturn();
                    // Backspace and Return reach Input twice on purpose of the two queues: as an
                    // editing action above and as a key here.
                    if (Key k = MapKey(e.key.keysym.sym); k != Key::Count) Input::QueueKey(k, true);
                    break;
                case SDL_KEYUP:
                    woken_ = true;
                    if (Key k = MapKey(e.key.keysym.sym); k != Key::Count) Input::QueueKey(k, false);
                    break;
                default: break;
            }
        }
        // Run on each pump and not only on size events, which also picks up a drawable size that
        // changed without one.
        UpdateSize();
        UpdateCursor();
        return !closeRequested_;
    }

    // Waits until the next frame is due, then returns the seconds since the previous call ended.
    // The result is held to 0..0.1, so a stall of 2 s advances the game by only 0.1 s.
    float FrameSeconds() override {
        using clock = std::chrono::steady_clock;
#ifdef __EMSCRIPTEN__
        // The browser paces frames (requestAnimationFrame, the display's rate); waiting here
        // would block the page's only thread.
        {
            auto now = clock::now();
            float dt = std::chrono::duration<float>(now - last_).count();
            last_ = now;
            woken_ = false;
            return std::clamp(dt, 0.f, 0.1f);
        }
#endif
        // An idle pace above zero replaces the normal target, even when that target is unlimited.
        // A target of zero or less skips the wait altogether.
        const bool idle = idleFps_ > 0;
        const int target = idle ? idleFps_ : Time::targetFrameRate();
        if (target > 0) {
            auto due = last_ + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / target));
            // An idle screen answers input at once, but never faster than the play pace.
            auto earliest = last_ + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / 60.0));
            // At 10 idle frames a second the frame is due after 100 ms; input seen by PumpEvents
            // brings that down to about 16.7 ms. The min keeps an idle pace above 60 from being
            // slowed.
            if (idle && woken_) due = std::min(due, earliest);
            // Play pace: a plain sleep. Idle: SDL's event wait, so a press, key or focus change
            // ends it early; pointer motion alone does not (hover waits for the idle frame).
            for (auto now = clock::now(); now < due; now = clock::now()) {
                if (!idle) {
                    std::this_thread::sleep_until(due);
                    break;
                }
                // Rounded down to whole milliseconds, the unit of SDL's wait; a remainder below 1
                // ms is slept off directly.
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count();
                // The null argument leaves the event in the queue, so the next PumpEvents still
                // gets it.
                if (left < 1 || SDL_WaitEventTimeout(nullptr, static_cast<int>(left)) != 1) {
                    std::this_thread::sleep_until(due);
                    break;
                }
                if (!InputPending()) {
                    std::this_thread::sleep_until(due);
                    break;
                }
                // At 10 idle frames a second, a press 5 ms into the wait still sleeps until 16.7
                // ms, while one at 40 ms goes on at once.
                std::this_thread::sleep_until(std::min(due, std::max(earliest, clock::now())));
                break;
            }
        }
        woken_ = false;
        auto now = clock::now();
        float dt = std::chrono::duration<float>(now - last_).count();
        // Counted from the end of the wait, so a late frame moves the next due time along instead
        // of causing a burst to catch up.
        last_ = now;
        return std::clamp(dt, 0.f, 0.1f);
    }

    // Zero, or a negative value turned into zero, ends the idle pace and returns to the normal
    // target.
    void SetIdlePace(int fps) override { idleFps_ = std::max(0, fps); }
    // The last size in window units while neither fullscreen, maximised nor minimised, so it stays
    // at the normal size during those states.
    int windowWidth() const override { return windowedW_; }
    int windowHeight() const override { return windowedH_; }
    // Read from SDL each time instead of being stored. The desktop flag includes the plain
    // fullscreen bit, so either mode counts.
    bool fullscreen() const override { return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }
    void SetFullscreen(bool on) override {
        if (!window_ || on == fullscreen()) return;
        if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
            Log::Warning("platform", std::string("fullscreen could not be changed: ") + SDL_GetError());
        // Brings Screen up to date at once instead of at the next pump.
        UpdateSize();
    }

    void Present() override { SDL_GL_SwapWindow(window_); }

    bool SaveScreenshot(const std::string& pngPath) override {
        GLRenderer* r = StillInstalled(renderer_);
        if (!r) {
            Log::Error("platform", "no GL renderer for the screenshot " + pngPath);
            return false;
        }
        SDL_GL_MakeCurrent(window_, context_);
        return r->SaveScreenshot(pngPath);
    }
    bool headless() const override { return false; }

private:
    // True when the queue holds something that is more than pointer motion (a press, a key, a
    // focus change): an idle frame is due at once for it.
    bool InputPending() const {
        SDL_Event peek[16];
        SDL_PumpEvents();
        // Peeks without removing, so the events stay for PumpEvents; it looks at the first 16 at
        // most.
        int n = SDL_PeepEvents(peek, 16, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        for (int i = 0; i < n; ++i)
            if (peek[i].type != SDL_MOUSEMOTION && peek[i].type != SDL_FINGERMOTION) return true;
        return false;
    }
    void UpdateCursor() {
        Input::Cursor want = Input::cursor();
        if (want == cursorShown_) return;
        // Stored before the cursor is made, so a failed creation is not tried again on every pump,
        // only after the wish has changed.
        cursorShown_ = want;
        // A reference to the member, so the cursor created on first use is kept for later and
        // freed by the destructor.
        SDL_Cursor*& c = want == Input::Cursor::Hand ? hand_ : arrow_;
        if (!c) c = SDL_CreateSystemCursor(want == Input::Cursor::Hand ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW);
        if (c) SDL_SetCursor(c);
    }
    void UpdateSize() {
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(window_, &dw, &dh);
        SDL_GetWindowSize(window_, &ww_, &wh_);
        // A minimised, maximised or fullscreen window must not overwrite the remembered normal
        // size.
        if (!fullscreen() && !(SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) && ww_ > 0 &&
            wh_ > 0) {
            windowedW_ = ww_;
            windowedH_ = wh_;
        }
        // Screen is only told about real changes, and an empty drawable leaves its last size
        // standing.
        if (dw > 0 && dh > 0 && (dw != Screen::width() || dh != Screen::height())) Screen::SetSize(dw, dh);
    }
    // Window coordinates (top-left origin, screen units) to drawable pixels (bottom-left origin).
    glm::vec2 WindowToPixels(int x, int y) const {
        // With a 1280x720 window on a 2560x1440 drawable both factors are 2, so a click at (100,
        // 20) becomes (200, 1400). A window size of zero falls back to a factor of 1 to avoid
        // dividing by it.
        float sx = ww_ > 0 ? static_cast<float>(Screen::width()) / ww_ : 1.f;
        float sy = wh_ > 0 ? static_cast<float>(Screen::height()) / wh_ : 1.f;
        return {x * sx, (wh_ - y) * sy};
    }
    // On a 2560x1440 drawable a touch at (0.25, 0.1) becomes (640, 1296).
    glm::vec2 FingerToPixels(float x, float y) const {  // normalised 0..1, top-left origin
        return {x * Screen::width(), (1.f - y) * Screen::height()};
    }

    PlatformConfig config_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    GLRenderer* renderer_ = nullptr;
    bool inited_ = false, closeRequested_ = false, mouseDown_ = false, fingerDown_ = false;
    SDL_FingerID finger_ = 0;
    // ww_ and wh_ follow the window in its current state, for pointer conversion; the windowed
    // pair keeps the last normal size.
    int ww_ = 0, wh_ = 0, windowedW_ = 0, windowedH_ = 0;
    int idleFps_ = 0;
    bool woken_ = false;  // an input event came since the last frame
    SDL_Cursor *hand_ = nullptr, *arrow_ = nullptr;
    Input::Cursor cursorShown_ = Input::Cursor::Arrow;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace

// Null means failure. When Init fails, the half-built platform is destroyed on return, and its
// destructor releases what was already made.
std::unique_ptr<Platform> Platform::Create(const PlatformConfig& config) {
    if (!Runtime::Exists()) {
        Log::Error("platform", "create the Runtime before the Platform (it installs the renderer into it)");
        return nullptr;
    }
    if (config.headless) {
        auto p = std::make_unique<HeadlessPlatform>(config);
        if (!p->Init()) return nullptr;
        return p;
    }
    auto p = std::make_unique<WindowPlatform>(config);
    if (!p->Init()) return nullptr;
    return p;
}

}  // namespace engine
