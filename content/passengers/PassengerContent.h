#pragma once
// Passenger content: the passenger templates (one per section look), the physics layers
// "PeopleMask" and "Passenger" with their collision rules, and the main scene's "PeopleSpawner".
#include <memory>
#include <vector>

#include <glm/glm.hpp>

namespace engine {
class GameObject;
class Mesh;
class Scene;
}  // namespace engine

namespace content {

// Physics layers of passengers: waiting or walking ("PeopleMask") and aboard ("Passenger").
constexpr int kPeopleMaskLayer = 8;
constexpr int kPassengerLayer = 9;
// The boarding volumes of a vehicle (its "Seat" and "Door" triggers): they only act on passengers
// not yet aboard, so they never meet the "Passenger" layer (a full vehicle's load no longer
// stands in its seat volumes every step for nothing).
constexpr int kBoardingLayer = 13;

// Passenger templates registered under "Passengers/Person<i>", in look order.
constexpr int kPassengerLookCount = 6;

// Registers the passenger templates with the resource store (once per process).
void RegisterPassengers();
// Names the passenger layers and sets which layers collide, in the current runtime's physics.
void SetupPassengerLayers();
// The "PeopleSpawner" object of the main scene, with every passenger look as a template.
void BuildPassengers(engine::Scene& scene);

// One passenger template: body colours of the two model variants, head colours.
struct PassengerLook {
    glm::vec4 insideColorM, insideColorF, headColorM, headColorF;
};
const std::vector<PassengerLook>& PassengerLooks();
engine::GameObject* CreatePassengerTemplate(const PassengerLook& look, int lookIdx);
// The shared figure mesh (sub-meshes 0 legs, 1 body, 2 head), also worn by the bots.
const std::shared_ptr<engine::Mesh>& PassengerFigureMesh(bool female);

// Collider size of a passenger (world units). Narrower than the footprint (0.45) the vehicle
// capacity is computed from, so a full load fits on the floor without being squeezed.
// Placed at height 0.6 (PeopleSpawner.spawnY), a 1.2 tall capsule stands on the ground.
constexpr float kPassengerRadius = 0.2f;
constexpr float kPassengerHeight = 1.2f;
constexpr float kPassengerMass = 1.f;       // kg; boarded passengers become near massless
// 1/s. A released walker glides speed / drag = 1.25 units, about one body length past the
// doorway it was in: letting go near full adds the few in the doorway, not the crowd behind.
constexpr float kPassengerDrag = 4.f;
// Walking speed (units per second) the scene's spawner hands every passenger. At 5 a 30-seat
// bus fills in about 1.3 s through its one door, slow enough to let go between two boarders.
constexpr float kPassengerWalkSpeed = 5.f;
// The squeeze at the door (PeopleSpawner): from the fill at which the vehicle starts to swell,
// boarding is held to at most `rateFrom` vehicles a second, easing to `rateFull` at full, and the
// walkers' pace to under 1 - `paceDrop` x how far into the squeeze the fill is. The gentle end
// gives a 30-seat bus its last seats one every 0.14 s; the harsh end about twice as fast, where
// a quarter-second-late release at 93 % bursts now and then.
constexpr float kSqueezeFrom = 0.5f;
constexpr float kSqueezeGentleRateFrom = 0.85f;
constexpr float kSqueezeGentleRateFull = 0.24f;
constexpr float kSqueezeGentlePaceDrop = 0.6f;
constexpr float kSqueezeHarshRateFrom = 0.9f;
constexpr float kSqueezeHarshRateFull = 0.44f;
constexpr float kSqueezeHarshPaceDrop = 0.25f;
// The risk a level carries for a quick player: one in eight in the first group, rising to 22 %
// by the eighth, then staying (at one in three, once the boarded moved down the vehicle, the
// late groups' levels fell under 60 % on the balance page by chance alone; at one in four they
// were won 68-70 % over 40 seeds).
constexpr float kSqueezeRiskFirst = 0.12f;
constexpr float kSqueezeRiskLast = 0.22f;
constexpr int kSqueezeRampGroups = 7;
// What a bus's share of the squeeze does to that player (fitted on the balance page: 2.6 % at
// the gentle end, 32 % at the harsh end).
constexpr float kSqueezeRiskGentle = 0.026f;
constexpr float kSqueezeRiskGrowth = 2.5f;
constexpr float kSqueezeMost = 1.4f;
// Gentler than the gentle end, for levels whose many vehicles (or a surging vehicle type) leave
// each less risk than the gentle end carries: boarding near full slows further (rate from 0.82
// and full 0.12 vehicles a second at the floor).
constexpr float kSqueezeLeast = -0.6f;
constexpr float kPassengerFriction = 0.1f;

}  // namespace content
