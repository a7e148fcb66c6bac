// The train: a head coupling its carriages, bringing them one by one to the stop, leaving on a
// loss, standing still while the game does not run, painted in one colour.
#include <gtest/gtest.h>

#include "engine/render/MeshRenderer.h"
#include "vehicles/TrainMovement.h"
#include "vehicles_fixture.h"

namespace {

using vehicles::TrainMovement;
using vehicles::VehicleMovement;
using vehicles_test::LevelFixture;

constexpr int kShort = 0, kLong = 1;  // VehicleData.index of the Short and Long carriages

class Train : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        GameController::_vehicleType = VehicleType::Train;
        GameController::currentLevelType = LevelType::Simple;
    }
    // Spawns a train of carriages of the given template indexes (the level is Starting until
    // `Play`), with `people` passengers still to carry.
    TrainMovement* Spawn(const std::vector<int>& indexes, int people = 100) {
        std::vector<VehicleData> data;
        for (int i : indexes) data.push_back({i, -1, 0.f});
        GameController::SetState(GameState::Starting);
        spawner->SpawnBuses(data);
        GameController::PeopleCount = people;
        return head();
    }
    TrainMovement* head() { return spawner->ServedHead(); }
    VehicleMovement* carriage(int i) { return spawner->busList.size() > size_t(i) ? spawner->busList[i].get() : nullptr; }
    void Play() {
        GameController::SetState(GameState::Playing);
        spawner->StartNextBus();
    }
    bool WaitOpen(VehicleMovement* v, int maxFrames = 600) {
        return RunUntil([&] { return v->isStopped() && !v->openDoors.empty() && !v->isDoorsClosed; }, maxFrames);
    }
    // Holds for half a second and lets go: the doors close, the departure follows.
    void LetGo() {
        Press();
        Frame(30);
        Release();
        Frame(1);
    }
};

TEST_F(Train, CarriagesFollowTheLocomotiveCentreToCentre) {
    TrainMovement* h = Spawn({kLong, kShort, kLong});
    ASSERT_TRUE(h);
    engine::Transform* t = h->transform();
    EXPECT_FLOAT_EQ(t->GetChild(0)->localScale().x, 4.f) << "a locomotive of length 4";
    ASSERT_EQ(t->childCount(), 5);
    // 4 + 0.7 + 5.4, then + 5.4 + 0.7 + 3.75, then + 3.75 + 0.7 + 5.4.
    EXPECT_NEAR(t->GetChild(2)->localPosition().x, 10.1f, 1e-4f);
    EXPECT_NEAR(t->GetChild(3)->localPosition().x, 19.95f, 1e-4f);
    EXPECT_NEAR(t->GetChild(4)->localPosition().x, 29.8f, 1e-4f);
    EXPECT_EQ(t->GetChild(2)->gameObject()->GetComponent<VehicleMovement>()->trainType, TrainType::Long);
    EXPECT_EQ(t->GetChild(3)->gameObject()->GetComponent<VehicleMovement>()->trainType, TrainType::Short);
    // The body lengths the head advances by are the length classes.
    EXPECT_NEAR(h->CarriageLength(2), 10.8f, 1e-4f);
    EXPECT_NEAR(h->CarriageLength(3), 7.5f, 1e-4f);
}

TEST_F(Train, StandsStillUntilPlayThenBringsTheFirstCarriageToTheStop) {
    TrainMovement* h = Spawn({kLong, kShort});
    const glm::vec3 start = h->transform()->position();
    for (GameState s : {GameState::Starting, GameState::Paused}) {
        GameController::SetState(s);
        Frame(30);
        EXPECT_EQ(h->transform()->position(), start) << ToString(s);
    }
    Play();
    VehicleMovement* first = carriage(0);
    ASSERT_TRUE(WaitOpen(first));
    EXPECT_EQ(spawner->currentBus.get(), first);
    // Centred on the stopping point (x = 0), the carriages' own driving switched off.
    EXPECT_NEAR(first->transform()->position().x, 0.f, 0.11f);
    EXPECT_FALSE(carriage(1)->canMove);
    // Paused mid-level: nothing moves, not the head, not a carriage.
    GameController::SetState(GameState::Paused);
    const glm::vec3 at = h->transform()->position();
    Frame(30);
    EXPECT_EQ(h->transform()->position(), at);
}

// Each departure moves the head on by the distance between the departing carriage's centre and
// the next one's (half of each and the 0.7 gap), so every carriage stands where the first stood,
// centred on the stopping point: moving on by the departed carriage's length alone left each next
// one 0.7 further along (and a Short after a Long 1.65), 3.5 off by a sixth Long carriage.
TEST_F(Train, EachDepartureBringsTheNextCarriageToTheStoppingPoint) {
    TrainMovement* h = Spawn({kLong, kShort, kShort, kLong});
    Play();
    struct Step {
        int carriage;
        float centres;  // from the departing carriage's centre to the next one's
    };
    for (Step s : {Step{0, 5.4f + 0.7f + 3.75f}, Step{1, 3.75f + 0.7f + 3.75f}, Step{2, 3.75f + 0.7f + 5.4f}}) {
        SCOPED_TRACE(s.carriage);
        VehicleMovement* v = carriage(0);  // the served one is always first in the list
        ASSERT_TRUE(WaitOpen(v));
        EXPECT_NEAR(v->transform()->position().x, 0.f, 0.11f) << "not centred on the stopping point";
        const float x = h->transform()->position().x;
        const int idx = h->childIdx;
        LetGo();
        ASSERT_TRUE(v->isDoorsClosed);
        // The departure routine, after the doors shut and the wait, aims the head.
        ASSERT_TRUE(RunUntil([&] { return h->childIdx == idx + 1; }, 300));
        EXPECT_NEAR(h->targetPos.x, x - s.centres, 1e-4f);
        EXPECT_TRUE(h->move);
        EXPECT_TRUE(GameController::IsPlaying());
    }
    // The last opens on arrival, centred like the others.
    ASSERT_TRUE(WaitOpen(carriage(0)));
    EXPECT_EQ(spawner->currentBus.get(), carriage(0));
    EXPECT_NEAR(carriage(0)->transform()->position().x, 0.f, 0.11f);
}

TEST_F(Train, TheLastDepartureWithPassengersLeftLosesAndTheHeadLeaves) {
    TrainMovement* h = Spawn({kShort});
    Play();
    ASSERT_TRUE(WaitOpen(carriage(0)));
    LetGo();
    ASSERT_TRUE(RunUntil([] { return GameController::IsGameOver(); }, 300));
    const float exitX = road->GetChild(2)->position().x;
    EXPECT_NEAR(h->targetPos.x, exitX - 20.f, 1e-4f);
    // It keeps driving after the loss, until it is there.
    ASSERT_TRUE(RunUntil([&] { return !h->move; }, 600));
    EXPECT_NEAR(h->transform()->position().x, exitX - 20.f, 0.11f);
}

// Arrived at the exit, the carriages switch off one a frame (a full train's riders leaving the
// physics world at once was a long frame), the head last; switched on again it comes back whole.
TEST_F(Train, AHeadSentOffLeavesCarriageByCarriageAndComesBackWhole) {
    TrainMovement* h = Spawn({kLong, kShort, kLong});
    Play();
    ASSERT_TRUE(WaitOpen(carriage(0)));
    engine::Transform* t = h->transform();
    const int children = t->childCount();
    ASSERT_EQ(children, 5);
    spawner->SendTrainOff(road->GetChild(2)->position().x - 5.f);
    auto activeChildren = [&] {
        int n = 0;
        for (engine::Transform* c : t->children()) n += c->gameObject()->activeInHierarchy();
        return n;
    };
    int before = activeChildren(), frames = 0;
    ASSERT_EQ(before, children);
    while (h->gameObject()->activeSelf() && frames < 900) {
        Frame(1);
        ++frames;
        const int now = activeChildren();
        EXPECT_LE(before - now, 1) << "more than one carriage switched off in frame " << frames;
        before = now;
    }
    ASSERT_FALSE(h->gameObject()->activeSelf()) << "the head never left";
    for (engine::Transform* c : t->children()) EXPECT_TRUE(c->gameObject()->activeSelf());
    h->gameObject()->SetActive(true);
    EXPECT_EQ(activeChildren(), children);
}

TEST_F(Train, HeadAndCarriagesShareOneColourOnAnOrdinaryLevel) {
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        spawner->OnLevelCompleted();
        TrainMovement* h = Spawn({kLong, kShort, kLong});
        auto* paint = h->transform()->GetChild(1)->gameObject()->GetComponent<engine::MeshRenderer>();
        ASSERT_TRUE(paint && paint->material());
        const glm::vec4 c = paint->material()->color;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(carriage(k)->initColor, c);
    }
}

TEST_F(Train, ADoubleRoadLevelGivesEachVehicleAHeadTheSecondOnTheSecondRoad) {
    GameController::currentLevelType = LevelType::DoubleRoad;
    Spawn({kShort, kLong, kShort});
    ASSERT_EQ(spawner->trainList.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        TrainMovement* h = spawner->trainList[i];
        EXPECT_EQ(h->transform()->childCount(), 3) << "one carriage per head";
        EXPECT_EQ(h->gameObject()->activeSelf(), i == 0);
    }
    Play();
    ASSERT_TRUE(WaitOpen(carriage(0)));
    LetGo();
    // The second head comes in on the second road, turned about, and opens its carriage
    // centred on the stop.
    VehicleMovement* second = carriage(0);
    ASSERT_EQ(second->levelIdx, 1);
    ASSERT_TRUE(WaitOpen(second, 900));
    TrainMovement* h1 = spawner->trainList[1];
    EXPECT_TRUE(h1->gameObject()->activeInHierarchy());
    EXPECT_NEAR(h1->transform()->position().z, spawner->secondRoadTrainZ, 1e-4f);
    EXPECT_NEAR(second->transform()->position().x, 0.f, 0.11f);
    EXPECT_FALSE(spawner->trainList[0]->gameObject()->activeInHierarchy() &&
                 spawner->trainList[0]->transform()->position().x > -20.f)
        << "the first head has driven off";
    // The third comes back on the first road.
    LetGo();
    VehicleMovement* third = carriage(0);
    ASSERT_EQ(third->levelIdx, 2);
    ASSERT_TRUE(WaitOpen(third, 900));
    EXPECT_NEAR(third->transform()->position().x, 0.f, 0.11f);
}

TEST_F(Train, TheNextLevelInTheSceneTakesEveryHeadOfThisOneAway) {
    GameController::currentLevelType = LevelType::DoubleRoad;
    Spawn({kShort, kLong});
    std::vector<engine::Ref<TrainMovement>> heads(spawner->trainList.begin(), spawner->trainList.end());
    spawner->OnLevelCompleted();
    Frame(1);
    for (auto& h : heads) EXPECT_FALSE(h) << "a head of the finished level is still in the scene";
    GameController::currentLevelType = LevelType::Simple;
    TrainMovement* next = Spawn({kShort});
    EXPECT_EQ(engine::FindObjectOfType<TrainMovement>(true), next);
    EXPECT_EQ(spawner->trainIdx, 0);
}

}  // namespace
