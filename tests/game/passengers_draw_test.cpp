// The crowd as drawn in the real main scene: each figure variant is one instanced draw whatever
// the passengers' colours, and a passenger's own colours (after a skin change too) reach its
// instance.
#include <gtest/gtest.h>

#include "content/Content.h"
#include "content/passengers/PassengerContent.h"
#include "economy/InventoryManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/save/Prefs.h"
#include "game/GameController.h"
#include "passengers/People.h"
#include "passengers/PeopleSpawner.h"
#include "sdk/Sundrel.h"

namespace {

// Runs the Main scene on a null renderer and reads back the batches and instances of its latest
// frame. The test first counts the figure batches, then reskins one passenger, steps two frames
// and finds that passenger's instance through its matrix to compare colours with the materials.
// Order matters: saves and static state are reset first, the renderer joins the runtime before
// content and scene load, and the runtime is gone before the services and saves close.
constexpr float kDt = 1.f / 60.f;

// The instance drawn for a renderer's matrix, or null.
const engine::InstanceData* InstanceOf(const engine::CameraView& v, const engine::MeshRenderer& r) {
    const glm::mat4& m = r.transform()->localToWorldMatrix();
    for (const engine::InstanceData& d : v.instances)
        if (d.model == m) return &d;
    return nullptr;
}

TEST(PassengersDraw, EachFigureIsOneDrawAndCarriesItsPassengersColoursAfterASkinChange) {
    GameController::ResetStaticState();
    engine::Prefs::OpenInMemory();
    engine::Prefs::DeleteAll();
    Sundrel::Reset();
    {
        engine::Runtime rt;
        auto* renderer = rt.AddSystem<engine::NullRenderer>();
        Sundrel::Configure({"", false, "", true, 1.f});
        ASSERT_TRUE(content::RegisterAllContent()) << content::LoadError();
        engine::SceneManager::LoadSceneNow("Preload");
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) rt.Frame(kDt);
        };
        frames(3);
        auto* spawner = passengers::PeopleSpawner::Instance();
        ASSERT_NE(spawner, nullptr);
        // Also guarantees that entries 0 and 1, used below, exist.
        ASSERT_GT(spawner->peopleList.size(), 10u);
        GameController::Instance()->StartGame();
        frames(2);
        ASSERT_TRUE(GameController::IsPlaying());

        // Every figure batch draws the whole mesh; one per figure variant at most.
        auto figureBatches = [&](int& instances) {
            // The count is returned and `instances` is overwritten on each call, so it needs no
            // reset by the caller.
            int batches = 0;
            instances = 0;
            for (const engine::DrawBatch& b : renderer->frame().views.at(0).opaque)
                if (b.mesh == content::PassengerFigureMesh(false) || b.mesh == content::PassengerFigureMesh(true)) {
                    ++batches;
                    instances += static_cast<int>(b.instanceCount);
                    // A whole-mesh draw covers all submeshes at once, so their separate colours
                    // have to travel in the instance.
                    EXPECT_EQ(b.subMesh, engine::DrawBatch::kWholeMesh);
                }
            return batches;
        };
        int instances = 0;
        const int batches = figureBatches(instances);
        EXPECT_GE(batches, 1);
        EXPECT_LE(batches, 2);
        // Half the list is enough, as some passengers may be outside the view; 11 passengers need
        // 5 instances.
        EXPECT_GE(instances, static_cast<int>(spawner->peopleList.size()) / 2) << "the crowd is in view";

        // A skin: the passenger wears the skin's figure, and its instance the skin's colours.
        auto* inventory = economy::InventoryManager::instance.get();
        ASSERT_NE(inventory, nullptr);
        ASSERT_FALSE(inventory->SkinParameter->skins.empty());
        // A copy of the last skin, so the expected colours below belong to this test's own object.
        auto skin = std::make_shared<economy::SkinParameter::Skin>(inventory->SkinParameter->skins.back());
        passengers::People* p = spawner->peopleList[0].get();
        ASSERT_NE(p, nullptr);
        p->SetSkin(skin, true);
        frames(2);
        // Looked up only after SetSkin, because a skin can switch `modelIdx` to another figure
        // variant.
        engine::Transform* variant = p->modelTf->GetChild(p->modelIdx);
        auto* r = variant->gameObject()->GetComponent<engine::MeshRenderer>();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->MaterialForSubMesh(1)->color, skin->bodyColor);
        EXPECT_EQ(r->MaterialForSubMesh(2)->color, skin->headColor);
        const engine::InstanceData* d = InstanceOf(renderer->frame().views.at(0), *r);
        ASSERT_NE(d, nullptr) << "the skinned passenger is drawn";
        // Instance colours follow the submesh order: `color` for 0, `color1` for 1 (body),
        // `color2` for 2 (head). The skin sets no expectation for submesh 0, so that one is
        // compared with its material.
        EXPECT_EQ(d->color, r->MaterialForSubMesh(0)->color);
        EXPECT_EQ(d->color1, skin->bodyColor);
        EXPECT_EQ(d->color2, skin->headColor);
        // Its neighbour keeps the crowd's look, in the same draws.
        passengers::People* q = spawner->peopleList[1].get();
        auto* qr = q->modelTf->GetChild(q->modelIdx)->gameObject()->GetComponent<engine::MeshRenderer>();
        const engine::InstanceData* qd = InstanceOf(renderer->frame().views.at(0), *qr);
        ASSERT_NE(qd, nullptr);
        EXPECT_EQ(qd->color1, qr->MaterialForSubMesh(1)->color);
        // Would fail if the skin's colour had been written to a material the crowd shares.
        EXPECT_NE(qd->color1, skin->bodyColor);
        // Counted again because the reskinned passenger must join an existing kind of batch, not
        // add a third.
        EXPECT_LE(figureBatches(instances), 2);
    }
    Sundrel::Reset();
    engine::Prefs::Close();
    GameController::ResetStaticState();
}

}  // namespace
