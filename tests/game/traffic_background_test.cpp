// Background traffic beside the route, the road surface of the second road, and the traffic of
// one seed.
#include <map>

#include "engine/physics/Rigidbody.h"
#include "traffic_scene.h"
#include "world/Car.h"
#include "world/RoadModelChanger.h"
#include "world_fixture.h"

using namespace traffic_test;

namespace {

// Every background vehicle now on the road, by instance id.
std::map<uint64_t, engine::GameObject*> Background(CarSpawner* cars) {
    std::map<uint64_t, engine::GameObject*> out;
    // Children without a Car are left out, and so is a vehicle already destroyed but still listed
    // under the spawner, so callers don't measure one on its way out.
    for (engine::Transform* c : cars->transform()->children())
        if (c->gameObject()->GetComponent<Car>() && !c->gameObject()->IsDestroyed()) out[c->gameObject()->instanceId()] = c->gameObject();
    return out;
}

TEST_F(TrafficScene, BackgroundTrafficDrivesTheFarLaneTouchingNothingAndStandsStillOutsidePlay) {
    // The first vehicle stands at the stop in front of its crowd while the traffic goes by.
    Open(Recipe(LevelType::Simple, 2, 1), VehicleType::Bus);
    // Positions of the previous frame. An id without an entry marks a vehicle's first sighting,
    // which has no step to measure and only adds its name to the order.
    std::map<uint64_t, glm::vec3> last;
    std::vector<std::string> order;  // templates in the order the vehicles appeared
    const float entryX = gc->Road().entry.x;
    int moved = 0;
    // 1200 frames of 1/60 s, so 20 seconds. No press is queued, which leaves the passengers
    // waiting and the level running.
    for (int i = 0; i < 60 * 20; ++i) {
        Frames(1);
        for (auto& [id, go] : Background(cars)) {
            glm::vec3 p = go->transform()->position();
            EXPECT_FLOAT_EQ(p.y, -0.55f);
            EXPECT_FLOAT_EQ(p.z, -9.76f);
            EXPECT_TRUE(go->GetComponentsInChildren<engine::Collider>(true).empty()) << go->name;
            EXPECT_TRUE(go->GetComponentsInChildren<engine::Rigidbody>(true).empty()) << go->name;
            // Vehicles drive towards larger x, so this also demands that one passing the entry is
            // gone by the end of that frame.
            EXPECT_LE(p.x, entryX + 1e-3f);
            if (auto it = last.find(id); it != last.end()) {
                if (GameController::IsPlaying()) {
                    // The step is a fixed distance per frame, not a speed scaled by time; the
                    // tolerance only absorbs float rounding.
                    EXPECT_NEAR(p.x - it->second.x, Car::kStep, 1e-4f);  // towards the entry side
                    // Counts steps, not vehicles: a single vehicle seen in 102 consecutive frames
                    // already gives 101.
                    ++moved;
                }
            } else {
                order.push_back(go->name);
            }
            last[id] = p;
        }
        ASSERT_TRUE(GameController::IsPlaying());
    }
    ASSERT_GE(order.size(), 4u) << "hardly any background traffic";
    EXPECT_GT(moved, 100);
    for (size_t i = 1; i < order.size(); ++i) EXPECT_NE(order[i], order[i - 1]) << "the same look twice in a row";

    // Paused: every background vehicle stands still; back in play they drive on.
    ASSERT_FALSE(Background(cars).empty());
    GameController::SetState(GameState::Paused);
    std::map<uint64_t, glm::vec3> at;
    for (auto& [id, go] : Background(cars)) at[id] = go->transform()->position();
    Frames(60);
    // Compared exactly, since a paused vehicle must not be moved at all. A vehicle appearing
    // during the pause fails too: `at[id]` would give it a zero vector, while the lane lies at y
    // -0.55.
    for (auto& [id, go] : Background(cars)) EXPECT_EQ(go->transform()->position(), at[id]);
    GameController::SetState(GameState::Playing);
    Frames(2);
    for (auto& [id, go] : Background(cars)) EXPECT_GT(go->transform()->position().x, at[id].x);
}

TEST_F(TrafficScene, BoatLevelsGetBoatsAndTrainLevelsNoBackgroundTraffic) {
    Open(Recipe(LevelType::Simple, 1, 1), VehicleType::Boat);
    Frames(60 * 8);
    std::vector<std::string> boats;
    for (engine::GameObject* t : cars->boatList) boats.push_back(t->name);
    auto seen = Background(cars);
    ASSERT_FALSE(seen.empty());
    for (auto& [id, go] : seen) {
        bool isBoat = false;
        // `rfind` from position 0 is a starts-with test, so a spawned copy matches even if its
        // name carries a suffix after the template's.
        for (auto& b : boats) isBoat |= go->name.rfind(b, 0) == 0;
        EXPECT_TRUE(isBoat) << go->name << " on a boat level";
    }

    // This replaces the runtime and sets `cars` anew; the pointers in `seen` belong to the first
    // run and must not be used from here on.
    Open(Recipe(LevelType::Simple, 1, 0), VehicleType::Train);
    Frames(60 * 8);
    EXPECT_TRUE(cars->transform()->children().empty());
}

// What the traffic of a run looked like: each vehicle's look, the frame it appeared and, for
// crossing cars, its speed.
std::vector<std::string> TrafficOf(TrafficScene& s, CarSpawner* cars, vehicles::VehicleSpawner* vs, int frames) {
    std::vector<std::string> log;
    std::map<uint64_t, bool> known;
    for (int f = 0; f < frames && GameController::IsPlaying(); ++f) {
        float lo = 0.f, hi = 0.f;
        s.Stretch(lo, hi);
        // The decision depends on game state alone, so runs with equal traffic also get equal
        // input.
        const bool want = vs->isBusStopped() && cars->SecondsUntilCarIn(lo, hi) > 1.8f;
        // Input is queued only when the wish changes, giving one press or release per change
        // instead of one per frame.
        if (want != s.IsHeld()) {
            if (want) s.Hold();
            else s.Let();
        }
        s.Step();
        for (engine::Transform* c : cars->transform()->children()) {
            engine::GameObject* go = c->gameObject();
            // Looking up an unknown id inserts false, so each vehicle is logged once, in the frame
            // it first shows.
            if (known[go->instanceId()]) continue;
            known[go->instanceId()] = true;
            auto* rc = go->GetComponent<RoadCar>();
            // A crossing car with speed 7.5 first seen in frame 120 gives "120 <name> 7.500000";
            // other vehicles end after the name.
            log.push_back(std::to_string(f) + " " + go->name + (rc ? " " + std::to_string(rc->speed) : ""));
        }
    }
    return log;
}

TEST_F(TrafficScene, TheSameSeedGivesTheSameTraffic) {
    Open(Recipe(LevelType::Crossroad, 2, 1), VehicleType::Bus, 11);
    const auto first = TrafficOf(*this, cars, vs, 60 * 25);
    Open(Recipe(LevelType::Crossroad, 2, 1), VehicleType::Bus, 11);
    const auto second = TrafficOf(*this, cars, vs, 60 * 25);
    // Without a minimum, two empty logs would count as equal traffic.
    ASSERT_GT(first.size(), 6u);
    EXPECT_EQ(first, second);
    // Another seed must change the log, or the equality above would also hold for traffic that
    // ignores the seed.
    Open(Recipe(LevelType::Crossroad, 2, 1), VehicleType::Bus, 12);
    EXPECT_NE(TrafficOf(*this, cars, vs, 60 * 25), first);
}

// The second road shows the surface of the group's vehicle type.
class SecondRoadSurface : public worldtest::WorldFixture {};

TEST_F(SecondRoadSurface, FitsTheVehicleType) {
    struct Case {
        VehicleType type;
        const char* shown;
    };
    for (Case c : {Case{VehicleType::Bus, "Road"}, Case{VehicleType::Boat, "River"}, Case{VehicleType::Train, "TrainRail"}}) {
        SCOPED_TRACE(c.shown);
        std::vector<LevelType> kinds = AllSimple();
        // The index in the list becomes the number in the object's name, hence "secondRoad2"
        // below.
        kinds[2] = LevelType::DoubleRoad;
        BuildWorld(kinds, 0, c.type);
        rt.Frame(1.f / 60.f);
        engine::GameObject* road = engine::GameObject::Find("secondRoad2");
        ASSERT_NE(road, nullptr);
        engine::Transform* models = road->transform()->Find("Models");
        ASSERT_NE(models, nullptr);
        int active = 0;
        for (engine::Transform* m : models->children())
            if (m->gameObject()->activeSelf()) {
                ++active;
                EXPECT_EQ(m->gameObject()->name, c.shown);
            }
        // The loop checks only active models, so a road showing none would pass without this
        // count.
        EXPECT_EQ(active, 1);
        // The lane underfoot is the same whatever it shows.
        engine::Transform* lane = road->transform()->Find("Lane");
        ASSERT_NE(lane, nullptr);
        EXPECT_TRUE(lane->gameObject()->GetComponent<engine::Collider>()->enabled());
        // Each case builds a road of the same name, so the old world has to go first or the next
        // lookup could find the previous road.
        for (engine::GameObject* g : engine::SceneManager::GetActiveScene()->roots()) engine::Destroy(g);
        rt.Frame(1.f / 60.f);
        GameController::ResetStaticState();
    }
    EXPECT_EQ(RoadModelChanger::VariantName(VehicleType::Boat), "River");
    // With no road object to work on, the call must report false.
    EXPECT_FALSE(RoadModelChanger::Show(nullptr, "Road"));
}

}  // namespace
