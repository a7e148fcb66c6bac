#pragma once
// The real Main scene played headless by the pointer, at a chosen level and vehicle type: the
// saved level and vehicle-type order index are set before the scene loads, as a player's save.
#include "main_scene.h"
#include "vehicles/TrainMovement.h"

namespace trains_test {

class MainScene : public main_scene::MainScene {
protected:
    MainScene() { settings.seed = 7; }

    // Holds until the current vehicle holds `fill` of its capacity, the level ends or
    // `maxFrames` pass, then lets go; returns the count at the release.
    int HoldUntil(float fill, int maxFrames = 1500) {
        vehicles::VehicleMovement* v = bus();
        Press();
        int n = 0;
        while (n < maxFrames && v->passengerCount < fill * v->capacity && GameController::IsPlaying()) {
            Frames(1);
            ++n;
        }
        const int count = v->passengerCount;
        Release();
        Frames(1);
        return count;
    }
};

}  // namespace trains_test
