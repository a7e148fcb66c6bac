// Dressing: the building strip, props and the polyline helpers.
#include <gtest/gtest.h>

#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "world/EnvironmentUtils.h"
#include "world_fixture.h"

using engine::GameObject;
using engine::Transform;
using worldtest::WorldFixture;

namespace {

// A box-collider building template of the given footprint (width along the route).
GameObject* Building(const std::string& name, float width, float depth) {
    // A building's width along the route goes into the box's z and its depth into x, while grass
    // has them the other way round. The strip test below measures both kinds by width, so swapping
    // the axes here would change every expected sum and position.
    GameObject* t = GameObject::CreateTemplate(name);
    if (name == "grass") t->AddComponent<engine::BoxCollider>(glm::vec3(width, 1.f, depth));
    else t->AddComponent<engine::BoxCollider>(glm::vec3(depth, 1.f, width));
    return t;
}

// A builder with three stops at 0, -60, -120 and the strip templates, ready for SpawnBuildings.
EnvironmentSpawner* StripBuilder(const std::vector<GameObject*>& templates) {
    GameObject* go = GameObject::Create("Builder");
    auto* env = go->AddComponent<EnvironmentSpawner>();
    GameObject* root = GameObject::Create("Env");
    for (int i = 0; i < 3; ++i) {
        GameObject* s = GameObject::Create("busStop" + std::to_string(i), root->transform());
        s->transform()->SetPosition({-60.f * i, 0.f, 6.f});
    }
    // The stops become children of root in index order, so child i is stop i. Each template goes
    // into both lists at the same index.
    env->currentEnv = root;
    env->busStopCount = 3;
    for (GameObject* t : templates) {
        env->buildings.push_back(t);
        env->m_CurrentEnvironmentData.m_BackgroundEnvironmentPfs.push_back(t);
    }
    return env;
}

// Names come from the saved records in placement order, with the folder before the first slash cut
// off. A path without a slash comes back whole, because npos + 1 wraps to 0.
std::vector<std::string> StripNames(EnvironmentSpawner* env) {
    std::vector<std::string> out;
    for (const PfData& d : env->m_CurrentPfDatas) out.push_back(d.path.substr(d.path.find('/') + 1));
    return out;
}

}  // namespace

// Equal limits fix the run length, so the random choice of template cannot change the count. With
// limits 2, 2 each cycle is A and B in some order plus grass, 10 + 6 + 4 = 20, and nine cycles
// fill 180. With 0, 0 the strip is 45 pieces of grass.
TEST_F(WorldFixture, BuildingRunsBetweenSpacers) {
    struct Case {
        glm::ivec2 limits;
        int run;  // buildings between spacers
    };
    for (Case c : {Case{{2, 2}, 2}, Case{{0, 0}, 0}, Case{{1, 1}, 1}}) {
        EnvironmentSpawner* env = StripBuilder({Building("A", 10, 8), Building("B", 6, 8), Building("grass", 4, 8)});
        env->SpawnBuildings(c.limits, 4.f);
        std::vector<std::string> names = StripNames(env);
        // Stops the test here on an empty strip, since back() and front() below need an element.
        ASSERT_FALSE(names.empty());
        int run = 0;
        float sum = 0.f;
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == "grass") {
                // A run is checked only when a grass closes it, so one cut short by the end of the
                // strip is not compared.
                EXPECT_EQ(run, c.run) << "limits " << c.limits.x << ", placement " << i;
                run = 0;
            } else {
                ++run;
                if (i > 0) {
                    EXPECT_NE(names[i], names[i - 1]) << "no template twice in a row";
                }
            }
            sum += names[i] == "A" ? 10.f : names[i] == "B" ? 6.f : 4.f;
        }
        EXPECT_GE(sum, 180.f) << "the strip runs to its end";
        EXPECT_LT(sum - (names.back() == "A" ? 10.f : names.back() == "B" ? 6.f : 4.f), 180.f)
            << "and stops at the first placement that reaches it";
        // Flush against each other from x = 30 along -x, near face 4 beyond z = 13.
        const PfData& first = env->m_CurrentPfDatas.front();
        // The first centre depends on which template was drawn: x = 25 for A, 27 for B, 28 for
        // grass.
        float w0 = StripNames(env)[0] == "A" ? 10.f : StripNames(env)[0] == "B" ? 6.f : 4.f;
        EXPECT_FLOAT_EQ(first.t.x, 30.f - w0 / 2.f);
        EXPECT_FLOAT_EQ(first.t.z, 13.f + 4.f + 4.f);
        EXPECT_FLOAT_EQ(first.t.y, -0.5f);
        // Each case makes its own Builder and Env, so both are destroyed and a frame is run before
        // the next case.
        engine::Destroy(env->gameObject());
        engine::Destroy(env->currentEnv.get());
        rt.Frame(1.f / 60.f);
    }
}

TEST_F(WorldFixture, SingleTemplateRepeatsAndBridgeSideBuildingsStandBack) {
    MakeController({LevelType::Simple, LevelType::Bridge, LevelType::Simple});
    EnvironmentSpawner* env = StripBuilder({Building("A", 10, 8)});
    env->SetBridgeDataFromLvl({0, 1, 2});
    env->SpawnBuildings({2, 4}, 4.f);
    ASSERT_EQ(env->m_CurrentPfDatas.size(), 18u) << "180 of strip in 10-wide copies of the only template";
    for (const PfData& d : env->m_CurrentPfDatas) {
        // Nearest stop by x: stop 1 (x = -60) is the Bridge section's.
        int nearest = static_cast<int>(std::lround(-d.t.x / 60.f));
        bool bridge = nearest == 1;
        // Ordinary depth is 13 + 4 + 4 = 21, and beside the bridge section it is 27.
        EXPECT_FLOAT_EQ(d.t.z, 21.f + (bridge ? 6.f : 0.f)) << "building at x = " << d.t.x;
    }
    // StripBuilder put this stop at z = 6, so 13 shows that it was moved.
    EXPECT_FLOAT_EQ(env->currentEnv->transform()->GetChild(1)->localPosition().z, 13.f)
        << "the bridge stop is (again) at its bridge depth";
}

TEST_F(WorldFixture, PropsScatterInTheBiasedBox) {
    EnvironmentSpawner* env = BuildWorld(AllSimple(), 1);  // nature: 300 props
    int props = 0;
    for (Transform* c : env->transform()->children()) {
        std::string n = c->gameObject()->name;
        // The suffix is cut so that clones match the template names. The size test comes first so
        // that the subtraction cannot wrap below zero.
        if (n.size() > 7 && n.compare(n.size() - 7, 7, "(Clone)") == 0) n.resize(n.size() - 7);
        if (n != "Tree" && n != "Pine" && n != "Bush" && n != "Rock" && n != "Flowers") continue;
        ++props;
        glm::vec3 p = c->position();
        EXPECT_GE(p.x, -385.f);
        EXPECT_LE(p.x, 65.f);
        EXPECT_GE(p.z, 5.5f);
        EXPECT_LE(p.z, 20.5f);
        EXPECT_FLOAT_EQ(p.y, 0.f);
    }
    EXPECT_EQ(props, 300);
}

TEST(WorldUtils, PolylineResamplingAndSplines) {
    using EnvironmentUtils::PntsSameDisBetPnts;
    // The last step may be shorter: 2 to 2.5 is only half a step, yet the end point is kept.
    auto four = PntsSameDisBetPnts({{0, 0, 0}, {2.5f, 0, 0}}, 1.f);
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[1], glm::vec3(1, 0, 0));
    EXPECT_EQ(four[2], glm::vec3(2, 0, 0));
    EXPECT_EQ(four[3], glm::vec3(2.5f, 0, 0));
    EXPECT_TRUE(PntsSameDisBetPnts({}, 1.f).empty());
    // Around a corner the step is kept from the current point, not from the corner.
    auto corner = PntsSameDisBetPnts({{0, 0, 0}, {1.5f, 0, 0}, {1.5f, 0, 3}}, 1.f);
    // The loop leaves out the final, possibly shorter step. From (1, 0, 0) the next point lies on
    // the second leg at z = 0.866, a straight distance of 1; measuring along the path would give z
    // = 0.5 and a distance of only 0.707.
    for (size_t i = 1; i + 1 < corner.size(); ++i) EXPECT_NEAR(glm::distance(corner[i - 1], corner[i]), 1.f, 1e-5f);
    EXPECT_EQ(corner.back(), glm::vec3(1.5f, 0, 3));

    glm::vec3 p0{0, 0, 0}, p1{1, 0, 0}, p2{2, 1, 0}, p3{3, 1, 0};
    EXPECT_EQ(EnvironmentUtils::GetCatmullRomPosition(p0, p1, p2, p3, 0.f), p1);
    EXPECT_EQ(EnvironmentUtils::GetCatmullRomPosition(p0, p1, p2, p3, 1.f), p2);
    auto seg = EnvironmentUtils::CatmullRomSpline(p0, p1, p2, p3, 10, true, false);
    ASSERT_EQ(seg.size(), 10u);
    EXPECT_EQ(seg.front(), p1);
    // With the last argument true the list ends on p2; the call above passes false and gets
    // exactly ten points.
    EXPECT_EQ(EnvironmentUtils::CatmullRomSpline(p0, p1, p2, p3, 10, true, true).back(), p2);
}

TEST(WorldUtils, RandomPointInBoxSpreadsThreeTenthsBelowAndSevenAbove) {
    engine::Random::InitState(5);
    // The bounds start inverted so that the first sample replaces both.
    glm::vec3 lo{1e9f}, hi{-1e9f};
    for (int i = 0; i < 4000; ++i) {
        glm::vec3 p = EnvironmentUtils::RandomPointInBox({-250, 2, 10}, {450, 0, 15});
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
        EXPECT_FLOAT_EQ(p.y, 2.f);
    }
    // The limits follow from centre and size: -250 - 0.3 * 450 = -385 and -250 + 0.7 * 450 = 65;
    // for z, 10 - 4.5 = 5.5 and 10 + 10.5 = 20.5. A y size of 0 leaves y at 2.
    EXPECT_GE(lo.x, -385.f);
    EXPECT_LE(hi.x, 65.f);
    // Checks that the range is really filled, not just respected: some samples must land within 10
    // of each x end.
    EXPECT_LT(lo.x, -375.f);
    EXPECT_GT(hi.x, 55.f);
    EXPECT_GE(lo.z, 5.5f);
    EXPECT_LE(hi.z, 20.5f);
}
