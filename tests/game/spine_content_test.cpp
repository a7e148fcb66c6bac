// Start-up through the real content: "Preload" boots, loads "Main", and the main scene holds
// the game controller with the authored recipes and the road markers.
#include <gtest/gtest.h>

#include "content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/save/Prefs.h"
#include "game/ABTestManager.h"
#include "game/GameController.h"
#include "game/LevelTable.h"
#include "game/Preload.h"
#include "sdk/Sundrel.h"

namespace {

TEST(SpineContent, PreloadBootsIntoMainWithTheAuthoredLevels) {
    GameController::ResetStaticState();
    engine::Prefs::OpenInMemory();
    Sundrel::Reset();
    {
        engine::Runtime rt;
        Sundrel::Configure({"CounterVersion", false, "", true, 1.f});
        ASSERT_TRUE(content::RegisterAllContent()) << content::LoadError();
        engine::SceneManager::LoadSceneNow("Preload");
        for (int i = 0; i < 3; ++i) rt.Frame(1.f / 60.f);

        ASSERT_NE(engine::SceneManager::GetActiveScene(), nullptr);
        EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Main");
        ASSERT_NE(Preload::Instance(), nullptr);  // kept across the load
        ASSERT_NE(ABTestManager::Instance(), nullptr);
        EXPECT_TRUE(ABTestManager::Current().CounterVersion);
        EXPECT_FALSE(ABTestManager::Current().CounterTestingWheeling);

        GameController* gc = GameController::Instance();
        ASSERT_NE(gc, nullptr);
        auto table = engine::Resources::LoadAsset<LevelTable>(content::kLevelTableAsset);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(gc->levelDatasVariety.size(), table->levels.size());
        EXPECT_EQ(GameController::Level, 1);
        EXPECT_TRUE(GameController::IsStarting());

        // Road markers: entry ahead of the stop on +x, exit behind it towards the next section.
        RoadPoints road = gc->Road();
        ASSERT_TRUE(road.valid);
        EXPECT_GT(road.entry.x, road.stop.x);
        EXPECT_LT(road.exit.x, road.stop.x);
        EXPECT_GT(road.stop.x - road.exit.x, 20.f);
        EXPECT_NE(engine::GameObject::Find("Main Camera"), nullptr);

        // A second Preload (the main scene asks for it when none exists) does not duplicate.
        engine::SceneManager::LoadScene("Preload");
        for (int i = 0; i < 3; ++i) rt.Frame(1.f / 60.f);
        EXPECT_EQ(engine::FindObjectsOfType<Preload>().size(), 1u);
        EXPECT_EQ(engine::FindObjectsOfType<ABTestManager>().size(), 1u);
        EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Main");
    }
    Sundrel::Reset();
    engine::Prefs::Close();
    GameController::ResetStaticState();
}

// Every registered template copies without a handler bound to the template itself (Instantiate
// refuses those with an error: the copy's button would act on the template).
TEST(SpineContent, EveryTemplateCopiesWithoutHandlersCapturingTheTemplate) {
    GameController::ResetStaticState();
    engine::Prefs::OpenInMemory();
    Sundrel::Reset();
    {
        engine::Runtime rt;
        ASSERT_TRUE(content::RegisterAllContent()) << content::LoadError();
        engine::SceneManager::LoadSceneNow("Preload");
        rt.Frame(1.f / 60.f);
        std::vector<std::string> refused;
        int id = engine::Log::AddListener([&](const engine::LogMessage& m) {
            if (m.text.find("captures an object of the source") != std::string::npos) refused.push_back(m.text);
        });
        auto paths = engine::Resources::PathsUnder("");
        EXPECT_GT(paths.size(), 20u);
        std::string failing;
        for (const std::string& path : paths) {
            const size_t before = refused.size();
            if (engine::GameObject* tpl = engine::Resources::Load(path)) engine::Instantiate(tpl);
            if (refused.size() != before) failing += path + " ";
        }
        engine::Log::RemoveListener(id);
        EXPECT_TRUE(failing.empty()) << failing;
    }
    Sundrel::Reset();
    engine::Prefs::Close();
    GameController::ResetStaticState();
}

}  // namespace
