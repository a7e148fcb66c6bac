#pragma once
// The primary pointer: the left mouse button or the first touch finger (the platform feeds both
// here), or a scripted list of events for tests and automated play. Positions are screen pixels
// with the origin at the bottom-left corner, y up.
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace engine {

enum class PointerAction { Press, Move, Release };

// Keys the game and its tools listen to; the platform maps its own key codes onto these.
enum class Key { Escape, Space, Return, Backspace, F1, F2, F3, F11, F12, Backquote, Count };

struct PointerEvent {
    PointerAction action;
    glm::vec2 position;
};

// A scripted pointer event: applied at the start of frame `frame` (Time::frameCount).
struct ScriptedPointerEvent {
    int frame;
    PointerAction action;
    glm::vec2 position;
};

class Input {
public:
    // State for the current frame.
    static bool GetMouseButtonDown(int button = 0);  // went down this frame
    static bool GetMouseButton(int button = 0);      // held
    static bool GetMouseButtonUp(int button = 0);    // went up this frame
    static glm::vec2 mousePosition();
    static int touchCount();  // 1 while held, else 0

    // Feeding. Events queued during a frame apply at the start of the next one, in order.
    static void Queue(const PointerEvent& e);
    static void SetScript(std::vector<ScriptedPointerEvent> script);
    // Keyboard text typed this frame (for input fields) and editing keys.
    static void QueueText(const std::string& utf8);
    static const std::string& textThisFrame();
    static void QueueBackspace();
    static int backspacesThisFrame();
    static void QueueReturn();
    static bool returnThisFrame();

    // Keys: queued presses and releases apply at the start of the next frame, like the pointer.
    static void QueueKey(Key key, bool down);
    static bool GetKeyDown(Key key);  // went down this frame
    static bool GetKey(Key key);      // held
    static bool GetKeyUp(Key key);    // went up this frame

    // Window focus: the platform queues changes; the frame they apply in sees FocusLost/Gained.
    static void QueueFocus(bool focused);
    static bool hasFocus();
    static bool FocusLostThisFrame();
    static bool FocusGainedThisFrame();

    // The pointer's shape the UI asks for (a hand over something clickable); the window shows it.
    enum class Cursor { Arrow, Hand };
    static void SetCursor(Cursor c);
    static Cursor cursor();

    // Runtime-only: applies queued and scripted events for `frame`.
    static void BeginFrame(int frame);
    static void Reset();
};

// Size of the drawable area in pixels. Headless default 540 x 960 (portrait phone).
class Screen {
public:
    static int width();
    static int height();
    static float dpi();
    static void SetSize(int w, int h);
};

}  // namespace engine
