// Boats lie alongside the quay (its edge 2 from the driving line): no water between the quay and
// the hull for the crowd to drop into, nothing solid of the boat over the quay as it sails past
// the waiting crowd, the doors' targets on the quay; second-road boats stay centred on their lane.
#include <gtest/gtest.h>

#include "content/vehicles/VehicleContent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "vehicles/Door.h"
#include "vehicles/VehicleSpawner.h"

namespace {

using engine::GameObject;

constexpr float kQuayEdge = 2.f;  // vehicle-local z of the quay edge on the driving lane

float HullNearFace(GameObject* t) {
    engine::Transform* hull = t->transform()->Find("Model/Body/Hull");
    auto* c = hull ? hull->gameObject()->GetComponent<engine::Collider>() : nullptr;
    return c ? c->bounds().max().z : -1e9f;
}

TEST(VehicleDock, BoatsLieAlongsideTheQuayAndSecondRoadBoatsOnTheirLane) {
    engine::Runtime rt;
    content::RegisterVehicleTemplates();
    auto* sp = GameObject::Create("Spawner")->AddComponent<vehicles::VehicleSpawner>();
    const auto& docked = content::BoatTemplatePaths();
    const auto& lane = content::SecondRoadBoatTemplatePaths();
    ASSERT_EQ(docked.size(), lane.size());
    for (size_t i = 0; i < docked.size(); ++i) {
        GameObject* d = engine::Resources::Load(docked[i]);
        GameObject* l = engine::Resources::Load(lane[i]);
        ASSERT_NE(d, nullptr) << docked[i];
        ASSERT_NE(l, nullptr) << lane[i];
        // A gap narrower than a passenger (0.4 across).
        EXPECT_NEAR(HullNearFace(d), kQuayEdge - 0.12f, 1e-3f) << docked[i];
        for (auto* c : d->GetComponentsInChildren<engine::Collider>(true)) {
            if (c->isTrigger()) continue;
            EXPECT_LT(c->bounds().max().z, kQuayEdge) << docked[i] << " " << c->gameObject()->name;
        }
        for (auto* door : d->GetComponentsInChildren<vehicles::Door>(true)) {
            EXPECT_FALSE(door->isRotate) << docked[i] << ": a swung leaf would stand across the quay";
            ASSERT_TRUE(door->triggerTf);
            EXPECT_GT(door->triggerTf->position().z, kQuayEdge) << docked[i] << ": door target over the water";
        }
        EXPECT_TRUE(d->transform()->Find("QuayRails")) << docked[i];
        // The same boat on the second road: centred, no quay rails, the same capacity.
        engine::Transform* hull = l->transform()->Find("Model/Body/Hull");
        ASSERT_TRUE(hull) << lane[i];
        EXPECT_NEAR(hull->gameObject()->GetComponent<engine::Collider>()->bounds().center.z, 0.f, 1e-4f) << lane[i];
        EXPECT_FALSE(l->transform()->Find("QuayRails")) << lane[i];
        EXPECT_EQ(sp->CalcCapacity(d->transform(), -1), sp->CalcCapacity(l->transform(), -1)) << docked[i];
    }
}

}  // namespace
