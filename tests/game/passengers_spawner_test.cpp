// PeopleSpawner: the waiting crowd per level kind, the floor grid of passengers placed aboard,
// skins and removal.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/passengers/PassengerContent.h"
#include "passengers_stage.h"

using namespace passengers_test;
using passengers::People;
using passengers::PeopleSpawner;

namespace {

struct AreaCase {
    LevelType kind;
    int expected;     // passengers placed for a request of 40
    float centerZ;    // waiting area centre
    float spreadX, spreadZ;
};

class SpawnWayfolkTest : public PassengerStage, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(SpawnWayfolkTest, PlacesTheCrowdInTheLevelKindsWaitingArea) {
    const AreaCase c = GetParam();
    GameController::currentLevelType = c.kind;
    GameController::CurrentEnvChild = 2;
    GameObject::Create("busStop2")->transform()->SetPosition({-120.f, 0.f, 6.f});

    spawner->SpawnWayfolk(40, 0);

    const glm::vec3 centre{-125.f, 0.6f, c.centerZ};
    EXPECT_EQ(PeopleSpawner::SpawnPosition, centre);
    ASSERT_EQ(static_cast<int>(spawner->peopleList.size()), c.expected);
    for (auto& r : spawner->peopleList) {
        People* p = r.get();
        ASSERT_NE(p, nullptr);
        const glm::vec3 pos = p->transform()->position();
        EXPECT_LE(std::abs(pos.x - centre.x), c.spreadX / 2 + 1e-4f);
        EXPECT_LE(std::abs(pos.z - centre.z), c.spreadZ / 2 + 1e-4f);
        EXPECT_FLOAT_EQ(pos.y, 0.6f);
        EXPECT_EQ(p->transform()->parent(), spawner->transform());
        EXPECT_EQ(p->spawner.get(), spawner);
        EXPECT_FALSE(p->insideVehicle);
        // Turned to face -z (towards the road).
        EXPECT_NEAR(p->transform()->forward().z, -1.f, 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P(LevelKinds, SpawnWayfolkTest,
                         ::testing::Values(AreaCase{LevelType::Simple, 40, 0.5f, 15.f, 6.f},
                                           AreaCase{LevelType::Bonus, 40, 0.5f, 15.f, 6.f},
                                           AreaCase{LevelType::Bridge, 40, 8.f, 12.8f, 6.f},
                                           AreaCase{LevelType::DoubleRoad, 40, -2.2f, 20.f, 1.5f},
                                           AreaCase{LevelType::Crossroad, 0, 0.5f, 0.f, 0.f}));

TEST_F(PassengerStage, WaitingPassengersStandKinematicUntilTheyWalk) {
    spawner->SpawnWayfolk(5, 0);
    Frames(2);
    for (auto& r : spawner->peopleList) {
        ASSERT_TRUE(r->rb);
        EXPECT_TRUE(r->rb->isKinematic());
        EXPECT_EQ(r->gameObject()->layer, engine::Physics::NameToLayer("PeopleMask"));
        EXPECT_EQ(r->gameObject()->tag, "Human");
    }
}

// ---------------------------------------------------------------------------------------------
// Floor grid

TEST(FloorGrid, OneSquareMetreAtTheOriginGivesFourPointsRowByRowFromPlusX) {
    auto pts = PeopleSpawner::FloorGrid({{0.f, 0.f, 1.f, 1.f}}, 0.5f, 10, 0.6f);
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_EQ(pts[0], glm::vec3(0.25f, 0.6f, -0.25f));
    EXPECT_EQ(pts[1], glm::vec3(0.25f, 0.6f, 0.25f));
    EXPECT_EQ(pts[2], glm::vec3(-0.25f, 0.6f, -0.25f));
    EXPECT_EQ(pts[3], glm::vec3(-0.25f, 0.6f, 0.25f));
}

TEST(FloorGrid, EdgeCases) {
    // Narrower than one spacing: nothing fits.
    EXPECT_TRUE(PeopleSpawner::FloorGrid({{0.f, 0.f, 0.4f, 5.f}}, 0.5f, 10, 0.6f).empty());
    // A request of zero or less places nobody.
    EXPECT_TRUE(PeopleSpawner::FloorGrid({{0.f, 0.f, 3.f, 3.f}}, 0.5f, 0, 0.6f).empty());
    EXPECT_TRUE(PeopleSpawner::FloorGrid({{0.f, 0.f, 3.f, 3.f}}, 0.5f, -3, 0.6f).empty());
    // The walk stops at the requested count.
    EXPECT_EQ(PeopleSpawner::FloorGrid({{0.f, 0.f, 3.f, 3.f}}, 0.5f, 7, 0.6f).size(), 7u);
    // Two areas with a gap: points in the gap are not accepted, each area keeps its margin.
    auto two = PeopleSpawner::FloorGrid({{-1.f, 0.f, 1.f, 1.f}, {1.f, 0.f, 1.f, 1.f}}, 0.5f, 100, 0.f);
    ASSERT_EQ(two.size(), 8u);
    for (auto& p : two) EXPECT_TRUE(std::abs(std::abs(p.x) - 1.f) <= 0.25f + 1e-5f) << p.x;
    EXPECT_GT(two.front().x, 0.f);  // the +x area fills first
}

TEST_F(PassengerStage, AddWayfolkToPlacesPreSpawnedPassengersAboardOnTheGrid) {
    GameController::PeopleCount = 50;
    TestBus b = BuildBus(kBusPos);
    Frames(1);
    spawner->AddWayfolkTo(b.vm, 30);

    EXPECT_EQ(b.vm->passengerCount, 30);
    EXPECT_EQ(GameController::PeopleCount, 50);  // pre-spawned passengers are not to be carried
    ASSERT_EQ(b.vm->passengersTf->childCount(), 30);
    // d = 0.45 + 0.05: the first row sits at the +x end of the 9 x 3 roof, from -z.
    Transform* first = b.vm->passengersTf->GetChild(0);
    EXPECT_NEAR(first->position().x, kBusPos.x + 4.5f - 0.25f, 1e-4f);
    EXPECT_NEAR(first->position().z, kBusPos.z - 1.5f + 0.25f, 1e-4f);
    for (Transform* t : b.vm->passengersTf->children()) {
        People* p = t->gameObject()->GetComponent<People>();
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->isPreSpawn);
        EXPECT_TRUE(p->insideVehicle);
        EXPECT_EQ(p->currentBus.get(), b.vm);
        EXPECT_EQ(t->gameObject()->layer, engine::Physics::NameToLayer("Passenger"));
        EXPECT_FLOAT_EQ(p->rb->drag(), 1.f);
        EXPECT_EQ(p->rb->velocity(), glm::vec3(0.f));
        const float yaw = t->eulerAngles().y;
        EXPECT_TRUE(yaw >= 150.f - 1e-3f && yaw < 250.f) << yaw;
    }
}

TEST_F(PassengerStage, AddWayfolkToOnACrossroadLevelCorrectsTheCountByTheGridShortfall) {
    GameController::currentLevelType = LevelType::Crossroad;
    GameController::PeopleCount = 200;
    TestBus b = BuildBus(kBusPos, BusType::Out);
    Frames(1);
    // 9 x 3 at spacing 0.5: 18 rows of 6 = 108 points, fewer than asked.
    spawner->AddWayfolkTo(b.vm, 132);
    EXPECT_EQ(b.vm->passengerCount, 108);
    EXPECT_EQ(GameController::PeopleCount, 200 + 108 - 132);
}

TEST_F(PassengerStage, AddWayfolkToWithNothingToPlace) {
    TestBus b = BuildBus(kBusPos);
    b.root->Find("Roof")->SetLocalScale({0.4f, 0.1f, 3.f});  // narrower than one spacing
    Frames(1);
    spawner->AddWayfolkTo(b.vm, 10);
    spawner->AddWayfolkTo(b.vm, 0);
    EXPECT_EQ(b.vm->passengerCount, 0);
    EXPECT_TRUE(spawner->peopleList.empty());
}

// ---------------------------------------------------------------------------------------------
// Removal

TEST_F(PassengerStage, RemoveSpecificPassengerForgetsItAndFreezesItsBody) {
    spawner->SpawnWayfolk(3, 0);
    Frames(1);
    People* p = spawner->peopleList[1].get();
    p->rb->SetIsKinematic(false);
    spawner->RemoveSpecificPassenger(p);
    ASSERT_EQ(spawner->peopleList.size(), 2u);
    EXPECT_TRUE(std::none_of(spawner->peopleList.begin(), spawner->peopleList.end(),
                             [p](auto& r) { return r.get() == p; }));
    EXPECT_TRUE(p->rb->isKinematic());
    EXPECT_FALSE(p->IsDestroyed());
    spawner->RemoveSpecificPassenger(p);  // twice: nothing more
    EXPECT_EQ(spawner->peopleList.size(), 2u);
}

TEST_F(PassengerStage, RemoveCurrentWayfolkDestroysEveryPassenger) {
    spawner->SpawnWayfolk(4, 0);
    TestBus b = BuildBus(kBusPos);
    Frames(1);
    spawner->AddWayfolkTo(b.vm, 3);
    std::vector<engine::Ref<People>> all = spawner->peopleList;
    spawner->RemoveCurrentWayfolk();
    EXPECT_TRUE(spawner->peopleList.empty());
    for (auto& r : all) EXPECT_FALSE(r);
    Frames(1);
    EXPECT_EQ(spawner->transform()->childCount(), 0);
}

}  // namespace

// How hard the crowd pushes for the last seats: harsher group by group, gentler per vehicle for a
// level with more vehicles to time and for a vehicle type whose doors surge more, never past the
// harsh end's extension nor gentler than the gentle end.
TEST_F(PassengerStage, TheLevelsSqueezeFollowsItsGroupVehiclesAndCrushRisk) {
    spawner->squeezeGentle = {content::kSqueezeGentleRateFrom, content::kSqueezeGentleRateFull,
                              content::kSqueezeGentlePaceDrop};
    spawner->squeezeHarsh = {content::kSqueezeHarshRateFrom, content::kSqueezeHarshRateFull,
                             content::kSqueezeHarshPaceDrop};
    spawner->squeezeRiskFirst = content::kSqueezeRiskFirst;
    spawner->squeezeRiskLast = content::kSqueezeRiskLast;
    spawner->squeezeRampGroups = content::kSqueezeRampGroups;
    spawner->squeezeRiskGentle = content::kSqueezeRiskGentle;
    spawner->squeezeRiskGrowth = content::kSqueezeRiskGrowth;
    spawner->squeezeMost = content::kSqueezeMost;
    spawner->squeezeLeast = content::kSqueezeLeast;
    auto fullRate = [&](int group, int vehicles, float crush) {
        spawner->SetLevel(group, vehicles, crush);
        return spawner->LevelSqueeze().rateFull;
    };
    // A one-bus level and a two-bus level both have one vehicle to time.
    EXPECT_FLOAT_EQ(fullRate(1, 1, 1.f), fullRate(1, 2, 1.f));
    EXPECT_LT(fullRate(1, 2, 1.f), fullRate(4, 2, 1.f));
    EXPECT_LT(fullRate(4, 2, 1.f), fullRate(8, 2, 1.f));
    EXPECT_FLOAT_EQ(fullRate(8, 2, 1.f), fullRate(20, 2, 1.f)) << "the ramp ends at the eighth group";
    EXPECT_GT(fullRate(4, 2, 1.f), fullRate(4, 6, 1.f)) << "six buses: each is squeezed gentler";
    EXPECT_GT(fullRate(4, 3, 1.f), fullRate(4, 3, 2.f)) << "a surging vehicle type is squeezed gentler";
    // Bounds: a huge crush risk or many vehicles go gentler than the gentle end, down to the
    // floor; nothing beyond the cap.
    const float least = content::kSqueezeGentleRateFull +
                        (content::kSqueezeHarshRateFull - content::kSqueezeGentleRateFull) * content::kSqueezeLeast;
    EXPECT_LT(fullRate(4, 6, 2.1f), content::kSqueezeGentleRateFull) << "a five-carriage train level: gentler still";
    EXPECT_GT(fullRate(4, 6, 2.1f), least);
    EXPECT_FLOAT_EQ(fullRate(1, 30, 10.f), least);
    const float most = content::kSqueezeGentleRateFull +
                       (content::kSqueezeHarshRateFull - content::kSqueezeGentleRateFull) * content::kSqueezeMost;
    EXPECT_LE(fullRate(50, 2, 0.01f), most + 1e-5f);
    EXPECT_GT(spawner->LevelSqueeze().paceDrop, 0.f);
}
