#pragma once
// Game and real time of the current frame. Written by the Runtime only.
namespace engine {

class Time {
public:
    static float deltaTime();           // scaled seconds of this frame (fixedDeltaTime inside FixedUpdate)
    static float unscaledDeltaTime();   // real seconds of this frame
    static float time();                // scaled seconds since start
    static float unscaledTime();        // real seconds since start
    static float realtimeSinceStartup();
    static float fixedDeltaTime();      // 0.02 s
    static float fixedTime();
    static int frameCount();
    static float timeScale();
    static void setTimeScale(float s);
    static int targetFrameRate();
    static void setTargetFrameRate(int fps);
    static bool inFixedStep();

    // Runtime-only mutators.
    struct Internal;
};

struct TimeState {
    float deltaTime = 0, unscaledDeltaTime = 0;
    double time = 0, unscaledTime = 0, fixedTime = 0;
    float fixedDeltaTime = 0.02f;
    int frameCount = 0;
    float timeScale = 1.f;
    int targetFrameRate = -1;
    bool inFixedStep = false;
};
TimeState& GetTimeState();

}  // namespace engine
