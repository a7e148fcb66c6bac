// Capacity from floor area (halves to even), cabin capacity (rounded down) and the pre-fill of an
// arriving vehicle.
#include <gtest/gtest.h>

#include <cmath>

#include "content/vehicles/VehicleContent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "vehicles/Cabin.h"
#include "vehicles/Door.h"
#include "vehicles/VehicleSpawner.h"

namespace {

using engine::GameObject;

// A vehicle-shaped hierarchy: a "Roof" of the given x/z scale and, optionally, a cabin variant
// whose compartments hold floor boxes of the given sizes.
GameObject* Shape(const glm::vec2& roof, const std::vector<std::vector<glm::vec2>>& compartments = {}) {
    GameObject* root = GameObject::Create("Vehicle");
    GameObject::Create("Roof", root->transform())->transform()->SetLocalScale({roof.x, 0.2f, roof.y});
    GameObject* cabins = GameObject::Create("Cabins", root->transform());
    GameObject* variant = GameObject::Create("Cabin0", cabins->transform());
    GameObject* triggers = GameObject::Create("Triggers", variant->transform());
    for (auto& boxes : compartments) {
        GameObject* c = GameObject::Create("Compartment", triggers->transform());
        for (auto& b : boxes) GameObject::Create("Box", c->transform())->transform()->SetLocalScale({b.x, 1.f, b.y});
    }
    return root;
}

TEST(VehicleCapacity, RoofAreaRoundsHalfToEven) {
    engine::Runtime rt;
    GameObject* go = GameObject::Create("Spawner");
    auto* sp = go->AddComponent<vehicles::VehicleSpawner>();
    struct Case {
        glm::vec3 footprint;
        glm::vec2 roof;
        int expected;
    };
    // With a 0.5 x 0.5 footprint the quotients are exact in binary: 2.5 -> 2, 3.5 -> 4.
    const Case cases[] = {
        {{0.5f, 0.f, 0.5f}, {1.25f, 0.5f}, 2},   // 2.5
        {{0.5f, 0.f, 0.5f}, {1.75f, 0.5f}, 4},   // 3.5
        {{0.5f, 0.f, 0.5f}, {2.25f, 0.5f}, 4},   // 4.5
        {{0.5f, 0.f, 0.5f}, {1.5f, 0.5f}, 3},    // 3
        {{0.45f, 0.f, 0.45f}, {9.f, 3.f}, 133},  // 133.33, the largest floor
        {{0.45f, 0.f, 0.45f}, {0.f, 3.f}, 0},
    };
    for (const Case& c : cases) {
        sp->PassengerSize = c.footprint;
        GameObject* v = Shape(c.roof);
        EXPECT_EQ(sp->CalcCapacity(v->transform(), -1), c.expected) << c.roof.x << " x " << c.roof.y;
    }
}

TEST(VehicleCapacity, CabinVariantSumsItsFloorBoxes) {
    engine::Runtime rt;
    auto* sp = GameObject::Create("Spawner")->AddComponent<vehicles::VehicleSpawner>();
    // Two compartments: 1 x 1 + 1 x 0.5, and 0.5 x 1 -> 2 square units -> 9.88 -> 10 for the
    // vehicle (nearest), while each Cabin rounds its own share down.
    GameObject* v = Shape({9.f, 3.f}, {{{1.f, 1.f}, {1.f, 0.5f}}, {{0.5f, 1.f}}});
    EXPECT_EQ(sp->CalcCapacity(v->transform(), 0), 10);
    // Past the last variant, or negative: no cabin, the roof decides.
    EXPECT_EQ(sp->CalcCapacity(v->transform(), 1), 133);
    EXPECT_EQ(sp->CalcCapacity(v->transform(), -1), 133);
}

TEST(VehicleCapacity, CabinOfTwoSquareUnitsHoldsNine) {
    engine::Runtime rt;
    GameObject* v = Shape({9.f, 3.f}, {{{2.f, 1.f}}});
    engine::Transform* compartment = v->transform()->Find("Cabins/Cabin0/Triggers")->GetChild(0);
    auto* cabin = compartment->gameObject()->AddComponent<vehicles::Cabin>();
    rt.Frame(1.f / 60.f);  // Start computes the capacity
    EXPECT_EQ(cabin->capacity, 9);  // 2 / 0.2025 = 9.88, rounded down
}

TEST(VehicleCapacity, AuthoredFloorsSpanTheDesignRange) {
    engine::Runtime rt;
    content::RegisterVehicleTemplates();
    auto* sp = GameObject::Create("Spawner")->AddComponent<vehicles::VehicleSpawner>();
    int lo = 1 << 30, hi = 0;
    for (auto* paths : {&content::BusTemplatePaths(), &content::BoatTemplatePaths()})
        for (const std::string& p : *paths) {
            GameObject* t = engine::Resources::Load(p);
            ASSERT_NE(t, nullptr) << p;
            int c = sp->CalcCapacity(t->transform(), -1);
            lo = std::min(lo, c);
            hi = std::max(hi, c);
            // Every cabin variant has a door in each compartment, and a capacity of its own.
            engine::Transform* cabins = t->transform()->Find("Cabins");
            for (int v = 0; cabins && v < cabins->childCount(); ++v) {
                EXPECT_GT(sp->CalcCapacity(t->transform(), v), 0) << p << " cabin " << v;
                for (auto* cab : cabins->GetChild(v)->gameObject()->GetComponentsInChildren<vehicles::Cabin>(true))
                    EXPECT_TRUE(cab->doorToClose) << p << " cabin " << v;
            }
        }
    EXPECT_GE(lo, 25);
    EXPECT_LE(lo, 40);
    EXPECT_EQ(hi, 133);
}

// No compartment wall stands in a doorway: a middle door on a half split had the partition right
// across its opening, and the seat point behind that door on its end, so whoever the crowd pushed
// onto it stood there for good (a DoubleRoad train level lost one so).
TEST(VehicleCapacity, NoPartitionStandsInADoorway) {
    engine::Runtime rt;
    content::RegisterVehicleTemplates();
    int partitions = 0;
    for (auto* paths : {&content::BusTemplatePaths(), &content::BoatTemplatePaths(), &content::TrainTemplatePaths()})
        for (const std::string& p : *paths) {
            GameObject* t = engine::Resources::Load(p);
            ASSERT_NE(t, nullptr) << p;
            engine::Transform* cabins = t->transform()->Find("Cabins");
            std::vector<vehicles::Door*> doors = t->GetComponentsInChildren<vehicles::Door>(true);
            for (int v = 0; cabins && v < cabins->childCount(); ++v) {
                engine::Transform* walls = cabins->GetChild(v)->Find("Walls");
                ASSERT_TRUE(walls) << p << " cabin " << v;
                for (engine::Transform* w : walls->children()) {
                    ++partitions;
                    const float wx = w->position().x, wh = w->localScale().x / 2.f;
                    for (vehicles::Door* d : doors) {
                        // The opening is the leaf's width and the gap round it (0.05).
                        const float dx = d->transform()->position().x, dh = (d->transform()->localScale().x + 0.05f) / 2.f;
                        EXPECT_GE(std::fabs(wx - dx), wh + dh - 1e-4f) << p << " cabin " << v << ": " << w->gameObject()->name
                                                                          << " at " << wx << ", a door at " << dx;
                    }
                }
            }
        }
    EXPECT_GT(partitions, 10);
}

TEST(VehiclePreFill, TableOfArrivals) {
    struct Case {
        int waiting, capacity;
        float pct;
        int expected;
    };
    const Case cases[] = {
        {30, 40, 0.5f, 9},    // 20 would overfill: (40 - 30) x 0.9 = 9; 30/40 >= 0.6
        {10, 40, 0.5f, 28},   // 10/40 < 0.6: 38 - 10
        {10, 40, 0.f, 28},    // no pre-load share, still topped up to 95 %
        {24, 40, 0.f, 0},     // exactly 60 % waiting: nothing
        {50, 40, 0.f, 0},     // more waiting than seats
        {50, 40, 0.5f, -9},   // negative: nobody is placed
    };
    for (const Case& c : cases)
        EXPECT_EQ(vehicles::PreFillCount(c.waiting, c.capacity, c.pct), c.expected)
            << c.waiting << " waiting, capacity " << c.capacity << ", pct " << c.pct;
}

}  // namespace
