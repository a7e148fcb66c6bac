#pragma once
// HouseAd: the house placeholder shown for a rewarded video. It lives on its own object kept
// across scene loads, counts `duration` real seconds down (so a paused game does not stop it)
// and reports once: watched when it ran to its end, not watched when its close control was used.
// It draws itself on its own canvas above every other: a full-screen panel (which also takes the
// touches, so nothing under it reacts), the seconds left in the middle and a close control, the
// square in the top-right corner of the screen (CloseRect); a press there closes it early.
// Headless play shows the same panel (drawn by the null backend) and counts down the same way.
#include <functional>
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {
class Text;
}  // namespace engine

class HouseAd : public engine::Component {
    RS_COMPONENT(HouseAd)
public:
    float duration = 5.f;  // real seconds

    // Builds the panel on this object's canvas (CreateCanvas root) and starts the countdown;
    // `onComplete` gets true only when it runs to its end.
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
    void BuildPanel();
    engine::Ref<engine::Text> countdown_;
    float remaining_ = 0;
    bool running_ = false;
    std::function<void(bool)> onComplete_;
};
