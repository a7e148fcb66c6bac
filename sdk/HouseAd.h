#pragma once
// HouseAd: the house placeholder shown for a rewarded video. It lives on its own object kept
// across scene loads, counts `duration` real seconds down (so a paused game does not stop it)
// and reports once: watched when it ran to its end, not watched when its close control was used.
// The close control is the square in the top-right corner of the screen (CloseRect); a press
// there closes the panel early. The panel's drawing is done by the canvas when one exists; the
// countdown and the close control work without it (headless play).
#include <functional>
#include <glm/glm.hpp>

#include "engine/core/Component.h"

class HouseAd : public engine::Component {
    RS_COMPONENT(HouseAd)
public:
    float duration = 5.f;  // real seconds

    // Starts the countdown; `onComplete` gets true only when it runs to its end.
    void Begin(float seconds, std::function<void(bool)> onComplete);
    // The close control: ends the ad at once as not watched.
    void Close();

    bool IsRunning() const { return running_; }
    float SecondsLeft() const { return remaining_; }
    // Whole seconds shown on the countdown (rounded up).
    int CountdownNumber() const;
    // Close control, screen pixels: x min, y min, x max, y max (origin bottom-left).
    static glm::vec4 CloseRect();

    void Update() override;

private:
    void Finish(bool watched);
    float remaining_ = 0;
    bool running_ = false;
    std::function<void(bool)> onComplete_;
};
