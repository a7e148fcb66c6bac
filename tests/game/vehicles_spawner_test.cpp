// The spawner's housekeeping: haptic rate limit, balloons, the level-change subscription,
// replacing the current vehicle, the emoji burst and the bin.
#include "vehicles_fixture.h"

#include "engine/render/Haptics.h"
#include "vehicles/Balloon.h"

namespace {

using vehicles_test::LevelFixture;

// Calls the spawner's methods directly and checks what they leave in the scene, outside a played
// level. The vehicle tests set the number of people still to carry, spawn from a short recipe and
// then look at the vehicle list or the objects under a vehicle. The crowd tests put passengers
// under the shared people object and follow where they and their bubbles end up. Frames are
// stepped by hand wherever time has to pass.
struct SpawnerTest : LevelFixture {};

TEST_F(SpawnerTest, HapticPulsesAtMostOncePerDelay) {
    auto haptics = std::make_unique<engine::DesktopHaptics>();
    // Taken before the move below empties the unique_ptr; usable until the last line installs
    // another instance.
    engine::DesktopHaptics* h = haptics.get();
    engine::Haptics::Install(std::move(haptics));
    spawner->Haptic();
    spawner->Haptic();  // same frame: dropped
    Frame(3);
    spawner->Haptic();  // 0.05 s later: dropped
    EXPECT_EQ(h->count(engine::HapticImpact::Light), 1);
    // Seven frames, about 0.117 s, since the first pulse but only four since the last dropped
    // call, so this also shows that a dropped call does not restart the delay.
    Frame(4);  // past 0.1 s
    spawner->Haptic();
    EXPECT_EQ(h->count(engine::HapticImpact::Light), 2);
    engine::Haptics::Install(std::make_unique<engine::DesktopHaptics>());
}

TEST_F(SpawnerTest, BalloonsOnePerSeatOverTheRoof) {
    gc->spawnBalloons = true;
    GameController::PeopleCount = 50;
    spawner->SpawnBuses({VehicleData{0, -1, 0.f}});
    vehicles::VehicleMovement* bus = spawner->busList[0];
    engine::Transform* holder = bus->transform()->Find("Balloons");
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->childCount(), bus->capacity);
    engine::Transform* roof = bus->transform()->Find("Roof");
    // The roof's local scale serves as its width: a roof 4 wide centred on x = 0 allows balloons
    // from -1.8 to 1.8.
    const glm::vec3 rp = roof->position(), rs = roof->localScale();
    for (engine::Transform* b : holder->children()) {
        glm::vec3 p = b->position();
        EXPECT_GE(p.x, rp.x - rs.x / 2.f + 0.2f - 1e-4f);
        EXPECT_LE(p.x, rp.x + rs.x / 2.f - 0.2f + 1e-4f);
        EXPECT_NEAR(p.y, rp.y - 1.f, 1e-4f);
        EXPECT_TRUE(b->gameObject()->GetComponent<vehicles::Balloon>());
    }
}

TEST_F(SpawnerTest, NextLevelInTheSameSceneClearsTheVehicles) {
    GameController::PeopleCount = 50;
    spawner->SpawnBuses({VehicleData{0, -1, 0.f}, VehicleData{0, -1, 0.f}});
    // Copied because the list is emptied below; a Ref tests false once its object is destroyed.
    std::vector<engine::Ref<vehicles::VehicleMovement>> spawned(spawner->busList.begin(), spawner->busList.end());
    gc->OnLevelCompleted.Invoke();
    EXPECT_TRUE(spawner->busList.empty());
    for (auto& v : spawned) EXPECT_FALSE(v);  // each vehicle removed itself
}

TEST_F(SpawnerTest, ReviveReplacesTheCurrentVehicleAtTheBackOfTheQueue) {
    GameController::PeopleCount = 50;
    spawner->SpawnBuses({VehicleData{0, -1, 0.f}, VehicleData{1, -1, 0.f}});
    spawner->StartNextBus();
    engine::Ref<vehicles::VehicleMovement> failed = spawner->currentBus;
    spawner->ReplaceCurrentBus();
    EXPECT_FALSE(failed);
    ASSERT_EQ(spawner->busList.size(), 2u);
    // The templates go from 0, 1 to 1, 0.
    EXPECT_EQ(spawner->busList[1]->levelIdx, 0);  // keeps its place in the recipe
    EXPECT_EQ(spawner->busList[1]->VehicleData.index, 0);
}

TEST_F(SpawnerTest, EmojiBurstOverTheWaitingCrowd) {
    for (int i = 0; i < 20; ++i) MakePassenger();
    spawner->ShowEmojis();
    Frame(30);
    int bubbles = 0;
    for (engine::Transform* p : people->transform()->children())
        for (engine::Transform* c : p->children())
            if (c->gameObject()->name.rfind("Emoji", 0) == 0) {
                ++bubbles;
                int on = 0;
                for (engine::Transform* v : c->GetChild(0)->children()) on += v->gameObject()->activeSelf();
                EXPECT_EQ(on, 1);  // one face per bubble
            }
    // For 20 passengers the two bounds leave exactly 3: 20 / 7 rounds up to 3, and 4 is excluded.
    EXPECT_GE(bubbles, 3);  // ceil(20 / 7)
    EXPECT_LT(bubbles, 4);  // below ceil(20 / 5)
}

TEST_F(SpawnerTest, TakenOutOfPlayPassengersWaitInTheBin) {
    for (int i = 0; i < 3; ++i) MakePassenger();
    spawner->DisablePeople();
    Frame();
    EXPECT_EQ(people->transform()->childCount(), 0);
    engine::GameObject* bin = engine::GameObject::Find("Bin");
    ASSERT_TRUE(bin);
    EXPECT_EQ(bin->transform()->childCount(), 3);
    for (engine::Transform* c : bin->transform()->children())
        EXPECT_FALSE(c->gameObject()->GetComponent<passengers::People>());
    spawner->EmptyBin();  // the next stop
    Frame();
    // The bin itself has to outlive its contents, as the lookup is dereferenced.
    EXPECT_EQ(engine::GameObject::Find("Bin")->transform()->childCount(), 0);
}

}  // namespace
