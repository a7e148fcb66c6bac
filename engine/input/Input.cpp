/*
 * Collects input into queues as it arrives and publishes it once per frame, so that code reading
 * it sees the same state for the whole frame. The Queue functions only append; BeginFrame clears
 * last frame's edges, then applies focus, keys, scripted pointer events, live pointer events and
 * text in that order. The state lives in function-local statics shared by the static methods, and
 * no lock guards it.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <utility>

namespace engine {
namespace {
// Members named for a queue, and the script, hold input still to be applied; the others are what
// the current frame reads.
struct InputState {
    bool down = false, held = false, up = false;
    glm::vec2 pos{0.f};
    std::vector<PointerEvent> queue;
    std::vector<ScriptedPointerEvent> script;
    size_t scriptPos = 0;
    std::string textQueue, text;
    int backQueue = 0, back = 0;
    bool retQueue = false, ret = false;
    static constexpr size_t kKeys = static_cast<size_t>(Key::Count);
    std::array<bool, kKeys> keyHeld{}, keyDown{}, keyUp{};
    std::vector<std::pair<Key, bool>> keyQueue;
    bool focused = true, focusLost = false, focusGained = false;
    std::vector<bool> focusQueue;
    Input::Cursor cursor = Input::Cursor::Arrow;
};
// Clamps to the last slot, so an index can't leave the arrays. Key::Count would land on that last
// key, which is why callers turn it away first.
size_t KeyIndex(Key k) { return std::min(static_cast<size_t>(k), InputState::kKeys - 1); }
InputState& S() {
    static InputState s;
    return s;
}
struct ScreenState {
    int w = 540, h = 960;
};
ScreenState& Scr() {
    static ScreenState s;
    return s;
}
// Records edges only when the held state changes: a second press while held sets no new down. A
// press and release queued in the same frame leave down and up both true and held false, so a
// quick tap still shows. Move changes the position alone.
void Apply(InputState& s, PointerAction a, glm::vec2 p) {
    s.pos = p;
    if (a == PointerAction::Press) {
        if (!s.held) s.down = true;
        s.held = true;
    } else if (a == PointerAction::Release) {
        if (s.held) s.up = true;
        s.held = false;
    }
}
}  // namespace

bool Input::GetMouseButtonDown(int b) { return b == 0 && S().down; }
bool Input::GetMouseButton(int b) { return b == 0 && S().held; }
bool Input::GetMouseButtonUp(int b) { return b == 0 && S().up; }
glm::vec2 Input::mousePosition() { return S().pos; }
int Input::touchCount() { return S().held ? 1 : 0; }

void Input::Queue(const PointerEvent& e) { S().queue.push_back(e); }
void Input::SetScript(std::vector<ScriptedPointerEvent> script) {
    // Stable, so that a press and a release scripted for the same frame keep the order they were
    // given in.
    std::stable_sort(script.begin(), script.end(),
                     [](const auto& a, const auto& b) { return a.frame < b.frame; });
    S().script = std::move(script);
    S().scriptPos = 0;
}
void Input::QueueText(const std::string& utf8) { S().textQueue += utf8; }
const std::string& Input::textThisFrame() { return S().text; }
void Input::QueueBackspace() { S().backQueue++; }
int Input::backspacesThisFrame() { return S().back; }
void Input::QueueReturn() { S().retQueue = true; }
bool Input::returnThisFrame() { return S().ret; }

void Input::QueueKey(Key key, bool down) {
    if (key != Key::Count) S().keyQueue.emplace_back(key, down);
}
bool Input::GetKeyDown(Key key) { return key != Key::Count && S().keyDown[KeyIndex(key)]; }
bool Input::GetKey(Key key) { return key != Key::Count && S().keyHeld[KeyIndex(key)]; }
bool Input::GetKeyUp(Key key) { return key != Key::Count && S().keyUp[KeyIndex(key)]; }

void Input::QueueFocus(bool focused) { S().focusQueue.push_back(focused); }
bool Input::hasFocus() { return S().focused; }
bool Input::FocusLostThisFrame() { return S().focusLost; }
bool Input::FocusGainedThisFrame() { return S().focusGained; }
void Input::SetCursor(Cursor c) { S().cursor = c; }
Input::Cursor Input::cursor() { return S().cursor; }

void Input::BeginFrame(int frame) {
    InputState& s = S();
    s.focusLost = s.focusGained = false;
    for (bool f : s.focusQueue) {
        // Losing and regaining focus between two frames sets both flags, though focused ends where
        // it began.
        if (f != s.focused) (f ? s.focusGained : s.focusLost) = true;
        s.focused = f;
    }
    s.focusQueue.clear();
    // Edges last one frame, so they are cleared before this frame's events can set them.
    s.down = s.up = false;
    s.keyDown.fill(false);
    s.keyUp.fill(false);
    for (auto [key, down] : s.keyQueue) {
        size_t i = KeyIndex(key);
        if (down && !s.keyHeld[i]) s.keyDown[i] = true;  // auto-repeat presses are not new presses
        if (!down && s.keyHeld[i]) s.keyUp[i] = true;
        s.keyHeld[i] = down;
    }
    s.keyQueue.clear();
    // Scripted events first (they stand for what a player did before this frame), then live ones.
    while (s.scriptPos < s.script.size() && s.script[s.scriptPos].frame <= frame) {
        // Entries for frames already past are applied too, so a script set late or a skipped frame
        // number loses no event.
        const auto& e = s.script[s.scriptPos++];
        Apply(s, e.action, e.position);
    }
    for (const auto& e : s.queue) Apply(s, e.action, e.position);
    s.queue.clear();
    s.text = std::move(s.textQueue);
    // A moved-from string has an unspecified value; clearing it keeps old text out of the next
    // frame.
    s.textQueue.clear();
    s.back = s.backQueue;
    s.backQueue = 0;
    s.ret = s.retQueue;
    s.retQueue = false;
}

// Drops queued events, the script and held keys alike. The screen size is kept apart and survives.
void Input::Reset() { S() = InputState{}; }

int Screen::width() { return Scr().w; }
int Screen::height() { return Scr().h; }
float Screen::dpi() { return 96.f; }
void Screen::SetSize(int w, int h) {
    // At least one pixel each way, so code dividing by the size never divides by zero.
    Scr().w = std::max(1, w);
    Scr().h = std::max(1, h);
}

}  // namespace engine
