// The primary pointer as the frame loop sees it: scripted and queued events, taps within a frame.
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

using namespace engine;

TEST(Input, ScriptedHoldGivesDownOnceHeldThroughoutAndUpOnce) {
    Runtime rt;
    // The script is keyed by frame number, not list order: the first rt.Frame below plays the
    // entry for frame 1, so the Press comes first although the Release is listed ahead of it.
    Input::SetScript({{3, PointerAction::Release, {10, 10}},  // out of order on purpose
                      {1, PointerAction::Press, {100, 200}},
                      {2, PointerAction::Move, {110, 210}}});
    struct Frame {
        bool down, held, up;
        glm::vec2 pos;
    };
    // One row per frame. The Release in frame 3 clears held in the same frame that up is set, and
    // frame 4 has no event, so both edges are gone while the position stays at the last one, {10,
    // 10}.
    const Frame expected[] = {
        {true, true, false, {100, 200}},
        {false, true, false, {110, 210}},
        {false, false, true, {10, 10}},
        {false, false, false, {10, 10}},
    };
    for (const Frame& e : expected) {
        rt.Frame(1.f / 60.f);
        SCOPED_TRACE(Time::frameCount());
        EXPECT_EQ(Input::GetMouseButtonDown(), e.down);
        EXPECT_EQ(Input::GetMouseButton(), e.held);
        EXPECT_EQ(Input::GetMouseButtonUp(), e.up);
        EXPECT_EQ(Input::mousePosition(), e.pos);
        EXPECT_FALSE(Input::GetMouseButton(1)) << "only the primary pointer exists";
    }
}

TEST(Input, TapWithinOneFrameIsSeenAsDownAndUpAndEventsWaitForTheNextFrame) {
    Runtime rt;
    rt.Frame(1.f / 60.f);
    Input::Queue({PointerAction::Press, {5, 5}});
    Input::Queue({PointerAction::Release, {5, 5}});
    EXPECT_FALSE(Input::GetMouseButtonDown()) << "queued events apply at the next frame";
    rt.Frame(1.f / 60.f);
    EXPECT_TRUE(Input::GetMouseButtonDown());
    // Down and up record what happened during the frame, while held and the touch count give the
    // state after its last event, so a tap sets both edges yet leaves nothing held.
    EXPECT_TRUE(Input::GetMouseButtonUp());
    EXPECT_FALSE(Input::GetMouseButton());
    EXPECT_EQ(Input::touchCount(), 0);

    Input::QueueText("ab");
    Input::QueueBackspace();
    rt.Frame(1.f / 60.f);
    // Backspaces are counted apart from the text: the one queued after "ab" does not remove the
    // "b", so the reader has to apply it.
    EXPECT_EQ(Input::textThisFrame(), "ab");
    EXPECT_EQ(Input::backspacesThisFrame(), 1);
    rt.Frame(1.f / 60.f);
    EXPECT_EQ(Input::textThisFrame(), "");
}

TEST(Input, KeysGoDownOnceHoldAndComeUpAndAutoRepeatIsNoNewPress) {
    Runtime rt;
    Input::QueueKey(Key::Escape, true);
    rt.Frame(1.f / 60.f);
    EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
    EXPECT_TRUE(Input::GetKey(Key::Escape));
    EXPECT_FALSE(Input::GetKeyDown(Key::Space));
    Input::QueueKey(Key::Escape, true);  // the platform's auto-repeat
    rt.Frame(1.f / 60.f);
    // A press edge needs the key to have been up before, so a repeated down event leaves only the
    // held state.
    EXPECT_FALSE(Input::GetKeyDown(Key::Escape));
    EXPECT_TRUE(Input::GetKey(Key::Escape));
    Input::QueueKey(Key::Escape, false);
    rt.Frame(1.f / 60.f);
    EXPECT_TRUE(Input::GetKeyUp(Key::Escape));
    EXPECT_FALSE(Input::GetKey(Key::Escape));
    // A press and release inside one frame still counts as a press.
    Input::QueueKey(Key::F1, true);
    Input::QueueKey(Key::F1, false);
    rt.Frame(1.f / 60.f);
    EXPECT_TRUE(Input::GetKeyDown(Key::F1));
    // Code that polls GetKey alone would miss this tap.
    EXPECT_FALSE(Input::GetKey(Key::F1));
    EXPECT_FALSE(Input::GetKey(Key::Count)) << "out of range reads as up";
}
