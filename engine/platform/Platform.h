#pragma once
// Platform: the window and event pump (SDL2 + OpenGL 3.3 core through libepoxy), or the headless
// driver (fixed 1/60 s frames, no window). Create installs the matching render System (GL or
// null) into the current engine::Runtime, so the same scene runs either way.
//
// Pointer: the left mouse button and the first touch finger both drive engine::Input's primary
// pointer; keyboard text, Backspace and Return feed the text input; keys go to Input's keys and
// focus changes to Input::QueueFocus; F11 toggles fullscreen; the pointer shows the shape
// Input::cursor() asks for. Screen::SetSize follows the drawable size (pixels, high-DPI aware).
#include <memory>
#include <string>

namespace engine {

struct PlatformConfig {
    bool headless = false;
    int width = 540, height = 960;  // window size in screen units (headless: Screen size in pixels)
    std::string title = "Rush Stop";
    bool offscreenScreenshots = false;  // headless: make an offscreen GL context for SaveScreenshot
};

class Platform {
public:
    // Creates the window (SDL2, portrait, resizable, high-DPI aware, GL 3.3 core via libepoxy) or
    // the headless driver, and installs the matching render System (GL or null) into the current
    // engine::Runtime. Returns null with a logged error on failure.
    static std::unique_ptr<Platform> Create(const PlatformConfig& config);
    virtual ~Platform() = default;

    // Feeds engine::Input; false once the window was asked to close (the app then quits).
    virtual bool PumpEvents() = 0;
    // Headless: exactly 1/60. Window: measured real seconds since the last call, clamped to
    // [0, 0.1]; waits first when Time::targetFrameRate() asks for a slower pace.
    virtual float FrameSeconds() = 0;
    // Shows the frame (window); nothing headless.
    virtual void Present() = 0;
    // PNG of the last frame. Headless needs offscreenScreenshots (an EGL surfaceless or pbuffer
    // context, else a hidden SDL window when a display exists); otherwise false with a message.
    virtual bool SaveScreenshot(const std::string& pngPath) = 0;
    virtual bool headless() const = 0;

    // Window pacing while nothing is played (home, menus, end screens): FrameSeconds then waits
    // for 1/fps s, or less when an input event comes first (a click shows at once). 0 goes back
    // to the Time::targetFrameRate pace. Waits sleep (SDL's event wait), they never spin.
    // Headless ignores it (fixed 1/60 s frames).
    virtual void SetIdlePace(int fps) { (void)fps; }
    // The window's size in screen units while not fullscreen (what the app saves), {0, 0} headless.
    virtual int windowWidth() const { return 0; }
    virtual int windowHeight() const { return 0; }
    virtual bool fullscreen() const { return false; }
    // F11 does this in the window.
    virtual void SetFullscreen(bool on) { (void)on; }
};

}  // namespace engine
