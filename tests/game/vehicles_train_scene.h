#pragma once
#include <algorithm>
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

    // Holds the current vehicle as a careful player does: to at least `fill` and at least its share
    // of those still waiting over the seats left (at most 97 %); the last one until all are aboard.
    int HoldForShare(float fill = 0.9f) {
        if (spawner()->busList.size() == 1) return HoldUntil(2.f, 1800);
        int seats = 0;
        for (const auto& v : spawner()->busList)
            if (v && v->type == BusType::In) seats += v->capacity - v->passengerCount;
        const float share = seats > 0 ? static_cast<float>(GameController::PeopleCount) / static_cast<float>(seats) : 1.f;
        return HoldUntil(std::clamp(share + 0.02f, fill, 0.97f), 1800);
    }
};

}  // namespace trains_test
