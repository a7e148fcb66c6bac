// Draw calls in the real main scene, headless (the null renderer builds and counts the same
// batches as the window): every frame of play stays within a phone's budget of 30, on a bus, a
// boat and a train level, with the swell, crowds, traffic and end screens on the way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "app/GameSession.h"
#include "engine/core/Runtime.h"
#include "engine/render/Renderer.h"
#include "game/GameController.h"

using namespace rushstop;

namespace {
constexpr int kBudget = 30;
}

TEST(DrawCalls, EveryFrameOfPlayStaysWithinThirty) {
    // Level 1 (bus, city), 9 (boat, double road), 15 (train, bonus crowd): the busiest kinds.
    for (int level : {1, 9, 15}) {
        SCOPED_TRACE("level " + std::to_string(level));
        const std::string dir = std::filesystem::temp_directory_path().string() + "/rushstop-draws-" +
                                std::to_string(::getpid()) + "-" + std::to_string(level);
        std::filesystem::remove_all(dir);
        Options o;
        o.headless = true;
        o.autoplay = true;
        o.seed = 5;
        o.levels = 1;
        o.startLevel = level;
        o.rewarded = false;
        o.frames = 60L * 60 * 3;  // a stuck level fails instead of hanging
        int worst = 0, home = 0;
        long playFrames = 0, worstFrame = 0;
        {
            GameSession s(o, dir);
            std::string error;
            ASSERT_TRUE(s.Start(error)) << error;
            while (s.Step()) {
                auto* r = engine::Renderer::Current();
                ASSERT_NE(r, nullptr);
                const int calls = r->stats().drawCalls;
                if (s.frame() == 2) home = calls;
                if (!GameController::IsPlaying()) continue;
                ++playFrames;
                if (calls > worst) {
                    worst = calls;
                    worstFrame = s.frame();
                }
            }
            // The run report carries the same figures (a windowed run writes the window's).
            const auto j = nlohmann::json::parse(s.report().ToJson(o.seed, true));
            EXPECT_EQ(j["play_draw_calls"]["max"].get<int>(), worst);
            EXPECT_GT(j["play_draw_calls"]["mean"].get<double>(), 5.0);
            EXPECT_EQ(s.Finish(), 0);
        }
        std::filesystem::remove_all(dir);
        EXPECT_GT(playFrames, 200) << "the level was played";
        EXPECT_GT(worst, 5) << "the scene was drawn";
        EXPECT_LE(worst, kBudget) << "at frame " << worstFrame;
        EXPECT_LE(home, kBudget) << "the first screen";
        std::printf("level %d: at most %d draw calls in %ld frames of play\n", level, worst, playFrames);
    }
}
