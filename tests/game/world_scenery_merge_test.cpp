// The route's scenery merged over the frames after a level starts, in the real main scene with
// the null renderer: a level played with the merge spread draws what a merge of everything at
// once drew, frame for frame, and ends with the same merged cells; a level left while its cells
// are still merging leaves nothing of them behind.
#include <cstring>

#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/Renderer.h"
#include "main_scene.h"

namespace {

class SceneryMerge : public main_scene::MainScene {
protected:
    SceneryMerge() {
        settings.launch = false;
        settings.analytics = false;
        settings.seed = 11;
    }
    void TearDown() override {
        engine::RenderSettings::staticBatchBudget = budget_;
        MainScene::TearDown();
    }

    // Per frame: what was drawn with culling off (every renderer, whichever way it is drawn)
    // and how far the merge has come.
    struct Trace {
        std::vector<int64_t> triangles;
        std::vector<int> draws, merges;
        std::vector<float> busX;  // the vehicle's way along the route (play must not change)
        std::vector<std::vector<float>> batches;  // at the end: each merged mesh's vertices
    };

    void AfterFrame() override {
        if (!trace_) return;
        const engine::Renderer::Stats& s = renderer_->stats();
        trace_->triangles.push_back(s.triangles);
        trace_->draws.push_back(s.meshDrawCalls);
        trace_->merges.push_back(renderer_->staticBatcher().merges());
        trace_->busX.push_back(bus() ? bus()->transform()->position().x : 0.f);
    }

    // Level `level` started by a tap and played for `frames` frames, merging at most `budget`
    // vertices a frame.
    Trace Play(int level, size_t budget, int frames) {
        Trace t;
        engine::RenderSettings::staticBatchBudget = budget;
        engine::Prefs::DeleteAll();  // a fresh save each time: the same level the same way
        Launch([&] {
            renderer_ = rt->AddSystem<engine::NullRenderer>();
            renderer_->frustumCulling = false;
        });
        trace_ = &t;
        StartLevel(level);
        Frames(frames);
        trace_ = nullptr;
        for (const engine::StaticBatcher::Batch* b : renderer_->staticBatcher().batches()) {
            std::vector<float> v;
            for (const glm::vec3& p : b->mesh->vertices()) v.insert(v.end(), {p.x, p.y, p.z});
            for (const glm::vec4& c : b->mesh->colors()) v.insert(v.end(), {c.r, c.g, c.b, c.a});
            t.batches.push_back(std::move(v));
        }
        return t;
    }

    engine::NullRenderer* renderer_ = nullptr;
    Trace* trace_ = nullptr;
    const size_t budget_ = engine::RenderSettings::staticBatchBudget;
};

// The level's first frame: the first that merged anything when everything is merged at once.
size_t FirstMerge(const std::vector<int>& merges) {
    size_t i = 0;
    while (i < merges.size() && merges[i] == 0) ++i;
    return i;
}

}  // namespace

TEST_F(SceneryMerge, ASpreadMergeDrawsWhatAnAllAtOnceMergeDrewAndEndsTheSame) {
    // A bus level and a train level (the longest route of scenery).
    for (int level : {1, 15}) {
        SCOPED_TRACE("level " + std::to_string(level));
        const Trace once = Play(level, SIZE_MAX, 240);
        const Trace spread = Play(level, budget_, 240);
        ASSERT_EQ(once.triangles.size(), spread.triangles.size());
        const size_t start = FirstMerge(once.merges);
        ASSERT_LT(start, once.merges.size());
        // All at once merges the route in the level's first frame; spread, that frame merges a
        // part and the frames after it the rest.
        EXPECT_LT(spread.merges[start], once.merges[start]);
        EXPECT_EQ(spread.merges.back(), once.merges.back());
        size_t done = start;
        while (done < spread.merges.size() && spread.merges[done] < once.merges[start]) ++done;
        EXPECT_LT(done, start + 60) << "merged within a second";
        for (size_t f = 0; f < once.triangles.size(); ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            EXPECT_EQ(spread.triangles[f], once.triangles[f]);  // nothing missing, nothing twice
            EXPECT_EQ(spread.busX[f], once.busX[f]);             // the same play
            EXPECT_GE(spread.draws[f], once.draws[f]);  // cells waiting: their members one by one
        }
        EXPECT_EQ(spread.draws.back(), once.draws.back());
        // The same cells in the end, vertex for vertex.
        ASSERT_EQ(spread.batches.size(), once.batches.size());
        for (size_t b = 0; b < once.batches.size(); ++b) EXPECT_EQ(spread.batches[b], once.batches[b]) << "batch " << b;
    }
}

TEST_F(SceneryMerge, ALevelLeftWhileItsSceneryMergesLeavesNothingOfIt) {
    Trace t = Play(15, budget_, 0);
    const engine::StaticBatcher& batcher = renderer_->staticBatcher();
    ASSERT_LT(batcher.batches().size(), batcher.cells()) << "cells still waiting";
    // The level is left as an ended one is: the Main scene loaded again.
    engine::SceneManager::LoadScene("Main");
    Frames(120);
    EXPECT_EQ(batcher.batches().size(), batcher.cells()) << "every cell merged";
    // What is merged is the new scene's scenery only: each batch's members are live renderers
    // in a loaded scene, as many as there are flagged renderers drawn through batches.
    size_t members = 0;
    for (const engine::StaticBatcher::Batch* b : batcher.batches()) members += static_cast<size_t>(b->members);
    size_t flagged = 0;
    for (engine::MeshRenderer* r : engine::detail::Registry<engine::MeshRenderer>::List())
        if (r->staticBatching && batcher.IsFullyBatched(r)) flagged += static_cast<size_t>(r->filter()->sharedMesh->subMeshCount());
    EXPECT_GT(members, 100u);
    EXPECT_EQ(members, flagged);
}
