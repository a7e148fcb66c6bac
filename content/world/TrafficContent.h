#pragma once
// Road traffic content: the car and background-boat templates ("Traffic/<name>"), the physics
// layer of the crossing cars, and the main scene's CarSpawner.
#include <string>
#include <vector>

namespace engine {
class Scene;
}

namespace content {

// Crossing cars live on this layer ("Balloon"). It meets passengers (both layers), other cars
// and the "RoadEnd" volumes, which sit on it too, but not the default layer: a car slides over
// the road without friction and passes through kerbs, stops and waypoint volumes.
constexpr int kBalloonLayer = 10;
// Passengers who have got off at a Crossroad stop stand on this layer ("Alighted"): it meets the
// ground and itself, not the passengers still walking nor the cars.
constexpr int kAlightedLayer = 11;
void SetupTrafficLayer();

// Template paths of the cars (each with a Car) and the background boats.
const std::vector<std::string>& CarTemplatePaths();
const std::vector<std::string>& BoatTrafficTemplatePaths();

// Crossing traffic tuning: speed range (units per second) and delay range (seconds).
struct CrossingTuning {
    float minSpeed = 10.f, maxSpeed = 12.f;
    float minDelay = 3.5f, maxDelay = 6.f;
};
CrossingTuning DefaultCrossingTuning();

void RegisterTraffic();
void BuildTraffic(engine::Scene& scene);

}  // namespace content
