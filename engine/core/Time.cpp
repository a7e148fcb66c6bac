/*
 * Answers every time query from one shared TimeState, which the frame loop fills in through
 * GetTimeState, so values hold still between its updates.
 */
#include "engine/core/Time.h"

namespace engine {

TimeState& GetTimeState() {
    static TimeState s;
    return s;
}
// Code shared by both kinds of update can call this and get the right step.
float Time::deltaTime() { auto& s = GetTimeState(); return s.inFixedStep ? s.fixedDeltaTime : s.deltaTime; }
float Time::unscaledDeltaTime() { return GetTimeState().unscaledDeltaTime; }
float Time::time() { return static_cast<float>(GetTimeState().time); }
float Time::unscaledTime() { return static_cast<float>(GetTimeState().unscaledTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(GetTimeState().unscaledTime); }
float Time::fixedDeltaTime() { return GetTimeState().fixedDeltaTime; }
float Time::fixedTime() { return static_cast<float>(GetTimeState().fixedTime); }
int Time::frameCount() { return GetTimeState().frameCount; }
float Time::timeScale() { return GetTimeState().timeScale; }
// Negative scales become 0, so scaled time can stop but not run backwards.
void Time::setTimeScale(float s) { GetTimeState().timeScale = s < 0 ? 0 : s; }
int Time::targetFrameRate() { return GetTimeState().targetFrameRate; }
void Time::setTargetFrameRate(int fps) { GetTimeState().targetFrameRate = fps; }
bool Time::inFixedStep() { return GetTimeState().inFixedStep; }

}  // namespace engine
