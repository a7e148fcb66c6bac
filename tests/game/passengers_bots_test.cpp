// The bots and the player's figure in the real main scene: they wander inside their area while
// Playing and stand still otherwise, wear their leaderboard names on labels that face the camera,
// and fill the HUD's leaderboard with rows that follow their scores.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/TextMesh.h"
#include "engine/save/Prefs.h"
#include "engine/ui/Text.h"
#include "game/GameController.h"
#include "passengers/Bot.h"
#include "passengers/BotArea.h"
#include "passengers/BotRandomMoveController.h"
#include "passengers/Character.h"
#include "passengers/FollowName.h"
#include "main_scene.h"
#include "sdk/Sundrel.h"
#include "ui/UIData.h"

namespace {

// The fixture taps the booted scene into Playing, then collects the five bot objects and the area
// they roam. Each test steps whole frames and compares positions, labels or leaderboard rows with
// the state behind them. A failed assertion in SetUp keeps the test body from running, so the
// tests use the bots and the area unchecked. Those are raw pointers into the loaded scene, so a
// test must not reload it while using them.
class BotsScene : public main_scene::MainScene {
protected:
    BotsScene() {
        // Settings have to change here because MainScene::SetUp reads them. With analytics off,
        // `dir` stays empty, so Events and HasEvent have no log folder for these tests.
        settings.analytics = false;
        settings.videoSeconds = 1.f;
    }
    void SetUp() override {
        MainScene::SetUp();
        Boot();
        // A tap on the open street (above the name panel, below the HUD) starts play.
        Press({270.f, 560.f});
        // No frame runs between press and release, unlike in StartLevel: both wait in the queue
        // until Frames(2). The pointer must end up released, since the tests count on nobody
        // holding.
        Release({270.f, 560.f});
        Frames(2);
        ASSERT_TRUE(GameController::IsPlaying());
        for (auto* b : engine::FindObjectsOfType<passengers::Bot>()) bots_.push_back(b->gameObject());
        ASSERT_EQ(bots_.size(), 5u);
        area_ = engine::FindObjectOfType<passengers::BotArea>();
        ASSERT_NE(area_, nullptr);
    }
    glm::vec3 Local(engine::GameObject* bot) const {
        // World position to the area's own axes, so the bounds check holds however the area is
        // placed or turned. Compare local x with HalfExtents().x and local z with HalfExtents().y.
        return area_->transform()->InverseTransformPoint(bot->transform()->position());
    }

    std::vector<engine::GameObject*> bots_;
    passengers::BotArea* area_ = nullptr;
};

TEST_F(BotsScene, BotsWanderInsideTheirAreaWhilePlayingAndStandStillOtherwise) {
    const glm::vec2 half = area_->HalfExtents();
    std::map<engine::GameObject*, float> walked;
    std::map<engine::GameObject*, glm::vec3> last;
    // Seeded before the first frame; otherwise the first step would be measured from a default
    // vector and inflate the distance.
    for (auto* b : bots_) last[b] = b->transform()->position();
    // A minute of play: nobody holds, so the level stays in Playing with the vehicle waiting.
    for (int f = 0; f < 60 * 60; ++f) {
        Frames(1);
        ASSERT_TRUE(GameController::IsPlaying());
        for (auto* b : bots_) {
            const glm::vec3 p = Local(b);
            ASSERT_LE(std::abs(p.x), half.x) << b->name << " left the area at frame " << f;
            ASSERT_LE(std::abs(p.z), half.y) << b->name << " left the area at frame " << f;
            ASSERT_NEAR(b->transform()->position().y, 0.6f, 1e-3f) << "bots slide on the ground plane";
            // Adds up step lengths rather than net displacement, so a bot that turns back still
            // counts as walking. The 30 units asked for over 60 seconds average 0.5 units per
            // second.
            walked[b] += glm::length(b->transform()->position() - last[b]);
            last[b] = b->transform()->position();
        }
    }
    for (auto* b : bots_) EXPECT_GT(walked[b], 30.f) << b->name << " hardly moved";

    // Paused: every bot stops at once and keeps its heading for when play resumes.
    GameController::SetState(GameState::Paused);
    // One frame lets the pause reach the bots before the baseline position and heading are taken.
    Frames(1);
    std::map<engine::GameObject*, float> heading;
    for (auto* b : bots_) {
        last[b] = b->transform()->position();
        heading[b] = b->GetComponent<passengers::BotRandomMoveController>()->curAngle;
    }
    Frames(30);
    for (auto* b : bots_) {
        EXPECT_LT(glm::length(b->transform()->position() - last[b]), 1e-3f) << b->name;
        EXPECT_FLOAT_EQ(b->GetComponent<passengers::BotRandomMoveController>()->curAngle, heading[b]);
    }
    GameController::SetState(GameState::Playing);
    Frames(10);
    // `last` still holds the paused positions. The sum over five bots lets one of them lag: more
    // than 1 unit in 10 frames is about 0.2 units per bot.
    float moved = 0.f;
    for (auto* b : bots_) moved += glm::length(b->transform()->position() - last[b]);
    EXPECT_GT(moved, 1.f) << "bots resume walking when play resumes";
}

TEST_F(BotsScene, LabelsShowTheBoardNamesAndFaceTheCameraAfterItTurns) {
    std::set<std::string> names;
    for (auto* b : bots_) {
        auto* c = b->GetComponent<passengers::Character>();
        auto* label = b->GetComponent<passengers::FollowName>();
        ASSERT_TRUE(c->leaderBoardData);
        ASSERT_TRUE(label->labelText);
        EXPECT_EQ(label->labelText->text, c->leaderBoardData->data);
        EXPECT_EQ(label->labelText->color, c->leaderBoardData->fg1Col);
        EXPECT_NEAR(label->nameTf->position().y, 1.f, 1e-4f);
        EXPECT_NEAR(label->nameTf->localScale().x, 0.065f, 1e-6f);
        names.insert(c->leaderBoardData->data);
    }
    // The set drops duplicates, so its size matches only when no two bots share a name.
    EXPECT_EQ(names.size(), bots_.size()) << "bot names are distinct";
    engine::GameObject* me = engine::GameObject::FindWithTag("Player");
    ASSERT_NE(me, nullptr);
    auto* mine = me->GetComponent<passengers::Character>();
    ASSERT_TRUE(mine->leaderBoardData);
    EXPECT_TRUE(mine->leaderBoardData->isPlayer);
    EXPECT_EQ(me->GetComponent<passengers::FollowName>()->labelText->text, "Player");

    engine::Camera* cam = engine::Camera::main();
    ASSERT_NE(cam, nullptr);
    // Multiplying on the left turns the camera about the world's vertical axis and keeps its tilt.
    const glm::quat turned = glm::angleAxis(glm::radians(35.f), glm::vec3(0, 1, 0)) * cam->transform()->rotation();
    cam->transform()->SetRotation(turned);
    Frames(1);
    for (auto* b : bots_) {
        auto* label = b->GetComponent<passengers::FollowName>();
        const glm::quat q = label->nameTf->rotation();
        // The absolute value is needed because q and -q are the same rotation. The dot is the
        // cosine of half the angle between them: 0.9999 allows about 1.6 degrees, while a label
        // left 35 degrees behind would give about 0.954.
        EXPECT_GT(std::abs(glm::dot(q, cam->transform()->rotation())), 0.9999f) << b->name;
        // The label root rides with its figure.
        EXPECT_LT(glm::length(label->followName->transform()->position() - b->transform()->position()), 1e-4f);
    }
}

TEST_F(BotsScene, TheLeaderboardShowsTheTopRowsInScoreOrderAndTheyMoveAsTheLevelGoesOn) {
    auto* board = engine::FindObjectOfType<ui::LeaderBoard1>();
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(board->places.size(), 4u);
    auto rowText = [&](int i) { return board->places[static_cast<size_t>(i)].textData->text; };
    auto score = [&](const std::string& t) {  // "1 - 12pts Sophia"
        // In "1 - 12pts Sophia" dash is 1 and pts is 6, so the number is the 2 characters from
        // index 4: "12".
        const size_t dash = t.find(" - "), pts = t.find("pts ");
        return std::stof(t.substr(dash + 3, pts - dash - 3));
    };
    Frames(60 * 3);
    const std::string early = rowText(0);
    Frames(60 * 7);
    std::map<std::string, float> scores;
    // Keyed by name, which works only while names are distinct; the rows carry no other identity.
    for (auto* c : engine::FindObjectsOfType<passengers::Character>()) scores[c->leaderBoardData->data] = c->leaderBoardData->score;
    float prev = 1e9f;
    for (int i = 0; i < 3; ++i) {
        const std::string t = rowText(i);
        // rfind from position 0 can match only at the start, so this checks that row 0 begins with
        // "1 - ", row 1 with "2 - " and so on.
        ASSERT_EQ(t.rfind(std::to_string(i + 1) + " - ", 0), 0u) << t;
        const float s = score(t);
        EXPECT_LE(s, prev) << "rows are in score order";
        prev = s;
        const std::string name = t.substr(t.find("pts ") + 4);
        ASSERT_TRUE(scores.count(name)) << name;
        // The text may lag behind the live score between refreshes, hence the tolerance of 3
        // points.
        EXPECT_NEAR(scores[name], s, 3.f) << "the row shows the character's score (refreshed ten times a second)";
    }
    // Compares the top score at 3 and at 10 seconds, whoever holds first place at each moment.
    EXPECT_GT(score(rowText(0)), score(early)) << "scores rise while the level plays";
}

}  // namespace
