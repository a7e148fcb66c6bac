// Building a group's world: stops, structures, gap ground, surfaces, saving and restoring.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "world/CameraController.h"
#include "world_fixture.h"

using engine::GameObject;
using engine::Transform;
using worldtest::WarningLog;
using worldtest::WorldFixture;

namespace {

// The comparison is exact, with no tolerance on positions, scales or rotations. A layout that
// loses precision on its way through the saved text would therefore show up as a difference.
struct Placed {
    std::string name, firstChild;
    glm::vec3 p, s;
    glm::quat r;
    bool operator==(const Placed&) const = default;
};

// Position and rotation are taken in world space, so an object that stands unparented in a fresh
// world and under the builder in a restored one still compares equal. An object without children
// gets an empty child name.
Placed Snap(Transform* t) {
    return {t->gameObject()->name, t->childCount() ? t->GetChild(0)->gameObject()->name : "", t->position(),
            t->localScale(), t->rotation()};
}

// Stops, then structures, then buildings and props, as a restored world must show them again.
std::vector<Placed> Snapshot(EnvironmentSpawner* env) {
    std::vector<Placed> out;
    // The stops are the first busStopCount children of the environment; whatever follows them
    // there is not part of the snapshot.
    for (int i = 0; i < env->busStopCount; ++i) out.push_back(Snap(env->currentEnv->transform()->GetChild(i)));
    // Structures are looked up by name, because their parent depends on how the world came about.
    // Going by section and then by kind gives a fixed order for both worlds.
    for (int i = 0; i < env->busStopCount; ++i)
        for (const char* base : {"bridge", "secondRoad", "overRoad"})
            if (GameObject* s = GameObject::Find(base + std::to_string(i))) out.push_back(Snap(s->transform()));
    for (Transform* c : env->transform()->children()) {
        const std::string& n = c->gameObject()->name;
        // The route, the gap ground and the environment itself are left out. Gap ground is
        // compared by its piece count instead.
        if (n == "Route" || n.rfind("sGround", 0) == 0 || c->gameObject() == env->currentEnv.get()) continue;
        // Restored structures are children of the builder and were already taken above. Without
        // this line they would be listed twice in a restored world but once in a fresh one.
        if (n.rfind("bridge", 0) == 0 || n.rfind("secondRoad", 0) == 0 || n.rfind("overRoad", 0) == 0) continue;
        out.push_back(Snap(c));
    }
    return out;
}

// Removes every root object and lets the frame end, so a scene can be built again.
void ClearScene(engine::Runtime& rt) {
    // This is a copy of the list, so destroying objects cannot disturb the loop that walks it.
    auto roots = rt.activeScene()->roots();
    for (GameObject* g : roots) engine::Destroy(g);
    // Until a frame has ended the old objects may still be found by name, and a lookup in the next
    // world could return one of them.
    rt.Frame(1.f / 60.f);
}

// The index is the section number: bridges at 1 and 5, a double road at 2 and a crossroad at 3.
// Sections 0 and 4, Simple and Bonus, get no structure.
const std::vector<LevelType> kMixed{LevelType::Simple,    LevelType::Bridge, LevelType::DoubleRoad,
                                    LevelType::Crossroad, LevelType::Bonus,  LevelType::Bridge};

}  // namespace

TEST_F(WorldFixture, DefaultStopsAndStructuresStandWhereTheSectionKindsSay) {
    EnvironmentSpawner* env = BuildWorld(kMixed, 0);
    Transform* root = env->currentEnv->transform();
    // The environment may hold more children than the stops, so six is a lower limit; the stops
    // are the first six.
    ASSERT_GE(root->childCount(), 6);
    EXPECT_EQ(root->parent(), env->transform()) << "the environment ends under the builder";
    // The depth of a stop depends on the kind of its section: 13 for a bridge, -2.2 on the island
    // of a double road and 6 for the rest.
    const float localZ[6] = {6.f, 13.f, -2.2f, 6.f, 6.f, 13.f};
    // The first child carries the kind of the section in its name, and the saved records repeat
    // it. A Bonus section looks like a Simple one here.
    const char* childName[6] = {"Model", "bridge", "secondRoad", "overRoad", "Model", "bridge"};
    for (int i = 0; i < 6; ++i) {
        Transform* stop = root->GetChild(i);
        EXPECT_EQ(stop->gameObject()->name, "busStop" + std::to_string(i));
        EXPECT_FLOAT_EQ(stop->position().x, -60.f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(stop->localPosition().z, localZ[i]) << "stop " << i;
        EXPECT_EQ(stop->GetChild(0)->gameObject()->name, childName[i]);
    }
    struct S { const char* name; float x; };
    // A structure stands 5 further along negative x than its stop: section 1 gives -60 - 5 = -65
    // and section 5 gives -300 - 5 = -305.
    for (S s : {S{"bridge1", -65.f}, S{"secondRoad2", -125.f}, S{"overRoad3", -185.f}, S{"bridge5", -305.f}}) {
        GameObject* go = GameObject::Find(s.name);
        ASSERT_NE(go, nullptr) << s.name;
        EXPECT_FLOAT_EQ(go->transform()->position().x, s.x) << s.name;
        EXPECT_EQ(go->transform()->parent(), nullptr) << "fresh structures stay unparented";
    }
    for (const char* none : {"bridge0", "secondRoad0", "overRoad0", "bridge4", "overRoad4"})
        EXPECT_EQ(GameObject::Find(none), nullptr) << none;

    // The city layout is saved; the DoubleRoad stop names its island resource.
    PfDatas saved;
    ASSERT_TRUE(PfDatas::TryParse(TData::Get<std::string>(Data::PfDatas), saved));
    ASSERT_GE(saved.datas.size(), 10u);
    EXPECT_TRUE(saved.datas[2].path == "BusStops/Bench" || saved.datas[2].path == "BusStops/Lights")
        << saved.datas[2].path;
    // The first six records are the stops in section order, so the record index, the sibling index
    // and the section number agree.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(saved.datas[static_cast<size_t>(i)].siblingIdx, i);
        EXPECT_EQ(saved.datas[static_cast<size_t>(i)].childName, childName[i]);
    }
    // Structures follow the stops, again by section: bridge1 at 6, secondRoad2 at 7, overRoad3 at
    // 8 and bridge5 at 9. That puts the first building at record 10.
    EXPECT_EQ(saved.datas[6].name, "bridge1");
    EXPECT_EQ(saved.datas[6].path, "Bridges/Bridge");
    EXPECT_EQ(saved.datas[7].path, "Roads/SecondRoad");
    EXPECT_EQ(saved.datas[8].path, "Roads/OverRoad");
    EXPECT_EQ(saved.datas[8].childName, "overRoad");
    EXPECT_EQ(saved.datas[10].path.rfind("Buildings0/", 0), 0u);
    // A city is written under its own key only; the nature key must stay empty.
    EXPECT_TRUE(TData::Get<std::string>(Data::NaturePfDatas).empty());
    EXPECT_TRUE(env->m_CurrentPfDatas.empty()) << "records are dropped once the build ends";
}

TEST_F(WorldFixture, DoubleRoadStopsUseTheIslandStopsInEveryEnvironment) {
    // The indices stand for city, nature and beach, in that order.
    for (int envIdx : {0, 1, 2}) {
        std::vector<LevelType> kinds(6, LevelType::DoubleRoad);
        EnvironmentSpawner* env = MakeWorld(kinds, envIdx);
        // Keep the records: read them before the build drops them.
        env->Init();
        for (int i = 0; i < 6; ++i) {
            std::string n = env->currentEnv->transform()->GetChild(i)->GetChild(0)->gameObject()->name;
            EXPECT_EQ(n, "secondRoad");
        }
        if (envIdx == 2) {
            EXPECT_TRUE(TData::Get<std::string>(Data::PfDatas).empty()) << "a beach world is never saved";
            EXPECT_TRUE(TData::Get<std::string>(Data::NaturePfDatas).empty()) << "a beach world is never saved";
        } else {
            PfDatas saved;
            // City and nature layouts are stored under different keys, so the key has to match the
            // environment just built.
            ASSERT_TRUE(PfDatas::TryParse(TData::Get<std::string>(envIdx == 0 ? Data::PfDatas : Data::NaturePfDatas), saved));
            for (int i = 0; i < 6; ++i) {
                // The choice between the two island stops is random, so either is accepted; what
                // must not appear is the environment's ordinary stop.
                const std::string& p = saved.datas[static_cast<size_t>(i)].path;
                EXPECT_TRUE(p == "BusStops/Bench" || p == "BusStops/Lights") << p;
            }
        }
        ClearScene(rt);
        // Both saved texts are emptied between rounds, because a layout left behind could be
        // restored in the next round instead of a new one being built.
        TData::Set(Data::PfDatas, std::string());
        TData::Set(Data::NaturePfDatas, std::string());
        GameController::ResetStaticState();
    }
}

TEST_F(WorldFixture, GapGroundPiecesTable) {
    // A bare builder: edges at x = 0 and x = -d, and a gap piece of width w. Pieces are laid
    // from offset 5 in steps of their width while the offset is below d.
    struct Case {
        float d, w;
        int pieces;
        float width;  // of every piece
    };
    // The piece count is d / w rounded half to even, and the gap is then split evenly. For 17.5
    // and 5 that is 3.5, so 4, and a width of 4.375. Offsets 5, 9.375 and 13.75 are laid, but
    // 18.125 is past 17.5, so only three pieces appear. For 12.5, rounding 2.5 up to 3 would also
    // lay two pieces, but of 4.17 each, so it is the width that tells the two rules apart.
    const Case cases[] = {
        {5.f, 5.f, 0, 0.f},       // exactly 5: nothing to pave
        {5.01f, 5.f, 1, 5.01f},   // just over: one piece
        {12.5f, 5.f, 2, 6.25f},   // 2.5 rounds to even: two of 6.25, at 5 and 11.25
        {17.5f, 5.f, 3, 4.375f},  // 3.5 rounds to 4
        {22.5f, 5.f, 4, 5.625f},  // 4.5 rounds to 4 as well
        {5.5f, 12.f, 1, 5.5f},    // piece wider than twice the gap: one of the gap's width
        {30.f, 0.5f, 50, 0.5f},   // narrow pieces
    };
    // Objects of earlier cases stay in the scene, so the number gives every builder a name of its
    // own.
    int round = 0;
    for (const Case& c : cases) {
        GameObject* tpl = GameObject::CreateTemplate("sGround");
        // The x scale of the template is the width w that the builder works with.
        tpl->transform()->SetLocalScale({c.w, 1.f, 1.f});
        GameObject* builderGo = GameObject::Create("Builder" + std::to_string(round++));
        // Init is never called on this builder. It gets only the ground template and an
        // environment with two edges, so the children counted below can only be gap pieces.
        auto* env = builderGo->AddComponent<EnvironmentSpawner>();
        env->smallGround = tpl;
        GameObject* envGo = GameObject::Create("Env");
        auto* sw = envGo->AddComponent<Sidewalk>();
        GameObject* a = GameObject::Create("A", envGo->transform());
        GameObject* b = GameObject::Create("B", envGo->transform());
        // The second edge lies at negative x, the direction in which the world runs, so the gap
        // between the edges is d.
        b->transform()->SetPosition({-c.d, 0.f, 0.f});
        sw->FirstSide = a->transform();
        sw->SecondSide = b->transform();
        env->currentEnv = envGo;
        env->BRBetweenGround();

        const auto& pieces = builderGo->transform()->children();
        ASSERT_EQ(static_cast<int>(pieces.size()), c.pieces) << "d = " << c.d << ", w = " << c.w;
        EXPECT_EQ(env->gapPieceCount(), c.pieces);
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_NEAR(pieces[i]->localScale().x, c.width, 1e-5f) << "d = " << c.d;
            // Piece i lies at offset 5 + i * width from the first edge: for 12.5 that gives x = -5
            // and x = -11.25.
            EXPECT_NEAR(pieces[i]->position().x, -(5.f + static_cast<float>(i) * c.width), 1e-3f)
                << "d = " << c.d << " piece " << i;
            EXPECT_FLOAT_EQ(pieces[i]->position().y, -0.41f);
            EXPECT_FLOAT_EQ(pieces[i]->position().z, 1.22f);
        }
        EXPECT_TRUE(env->BRList.empty());
    }
}

TEST_F(WorldFixture, SurfaceAndRoadColliderFollowTheVehicleType) {
    struct Case {
        VehicleType type;
        const char* shown;
        bool roadCollider;
    };
    for (Case c : {Case{VehicleType::Bus, "Road", true}, Case{VehicleType::Boat, "River", false},
                   Case{VehicleType::Train, "TrainRail", true}}) {
        EnvironmentSpawner* env = BuildWorld(AllSimple(), 0, c.type);
        // The route is the first child of the builder, and each of its segments holds one model
        // per surface under "Models".
        Transform* route = env->transform()->GetChild(0);
        ASSERT_GE(route->childCount(), 6);
        for (Transform* seg : route->children()) {
            Transform* models = seg->Find("Models");
            ASSERT_NE(models, nullptr);
            // Activity is compared with the name in both directions: the wanted surface must be
            // shown and the others hidden.
            for (Transform* m : models->children())
                EXPECT_EQ(m->gameObject()->activeSelf(), m->gameObject()->name == c.shown)
                    << m->gameObject()->name << " for " << c.shown;
        }
        GameObject* road = GameObject::Find("Road");
        ASSERT_NE(road, nullptr);
        // The collider is switched off for a boat, not removed, so the component must exist for
        // every type.
        ASSERT_NE(road->GetComponent<engine::Collider>(), nullptr);
        EXPECT_EQ(road->GetComponent<engine::Collider>()->enabled(), c.roadCollider) << c.shown;
        ClearScene(rt);
        // The saved city has to go, or the next vehicle type would start from a restored layout.
        TData::Set(Data::PfDatas, std::string());
        GameController::ResetStaticState();
    }
}

TEST_F(WorldFixture, GroundTakesTheReferenceColour) {
    BuildWorld(AllSimple(), 1);
    GameObject* g1 = GameObject::Find("Ground1");
    ASSERT_NE(g1, nullptr);
    glm::vec4 ref = g1->GetComponent<engine::MeshRenderer>()->sharedMaterial()->color;
    auto grounds = GameObject::FindGameObjectsWithTag("ConstantGround");
    // The minimum count keeps the loop below from passing on an empty or nearly empty list.
    EXPECT_GT(grounds.size(), 20u) << "the gap pieces, the environment's and the structures' ground";
    // Colours are compared exactly: each ground must have taken the value of Ground1, not one
    // close to it.
    for (GameObject* g : grounds) EXPECT_EQ(g->GetComponent<engine::MeshRenderer>()->material()->color, ref);
}

TEST_F(WorldFixture, ChangeLevelDataCheckAgainstTheSavedStops) {
    EnvironmentSpawner* env = MakeWorld(AllSimple(), 0);
    EXPECT_TRUE(env->CheckChangeLevelData()) << "nothing saved";

    // A city saved when section 2 was a Bridge section.
    std::vector<PfData> recs;
    // Only stops are recorded here, and the last argument, the child name, tells which kind of
    // section each was saved for. Section 2 says "bridge" while the current recipes are all
    // Simple.
    for (int i = 0; i < 6; ++i)
        recs.emplace_back("busStop" + std::to_string(i), "BusStops/CityStop", glm::vec3(-60.f * i, 0, 6), glm::quat(1, 0, 0, 0),
                          glm::vec3(1), i, i == 2 ? "bridge" : "Model");
    const std::string old = PfDatas(recs).SaveToString();
    TData::Set(Data::PfDatas, old);
    EXPECT_FALSE(env->CheckChangeLevelData());
    // The same text with a Bridge recipe at section 2 matches.
    GameController::Instance()->levelDatasVariety[2].levelType = LevelType::Bridge;
    EXPECT_TRUE(env->CheckChangeLevelData());
    GameController::Instance()->levelDatasVariety[2].levelType = LevelType::Simple;

    // A nature layout is read when no city layout is saved.
    TData::Set(Data::PfDatas, std::string());
    // The same mismatching text is stored under the nature key, while the city key is empty.
    TData::Set(Data::NaturePfDatas, old);
    EXPECT_FALSE(env->CheckChangeLevelData());
    TData::Set(Data::NaturePfDatas, std::string());

    // Building with the mismatching city text lays out a fresh city and saves it over the old.
    TData::Set(Data::PfDatas, old);
    env->Init();
    std::string now = TData::Get<std::string>(Data::PfDatas);
    EXPECT_NE(now, old);
    PfDatas fresh;
    ASSERT_TRUE(PfDatas::TryParse(now, fresh));
    EXPECT_EQ(fresh.datas[2].childName, "Model");
    // The old text had six stops and nothing else, so any further record proves that the layout
    // was built anew.
    EXPECT_GT(fresh.datas.size(), 6u) << "the fresh city has its buildings";
}

TEST_F(WorldFixture, SavedCityIsRestoredObjectForObject) {
    EnvironmentSpawner* env = BuildWorld(kMixed, 0);
    const std::vector<Placed> before = Snapshot(env);
    const std::string text = TData::Get<std::string>(Data::PfDatas);
    // Everything needed for the comparison is taken now, since the objects are gone once the scene
    // is cleared.
    const int gapsBefore = env->gapPieceCount();
    ASSERT_FALSE(text.empty());

    // The scene and the static state are reset but the saved text is kept, so the second build has
    // a layout to restore.
    ClearScene(rt);
    GameController::ResetStaticState();
    engine::Random::InitState(999);  // a restore draws nothing: another seed changes nothing
    env = BuildWorld(kMixed, 0);
    EXPECT_EQ(TData::Get<std::string>(Data::PfDatas), text) << "a restore does not save again";
    const std::vector<Placed> after = Snapshot(env);
    // The sizes are asserted first, because the loop below reads both lists with the same index.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]) << "object " << i << " " << before[i].name;
    EXPECT_EQ(GameObject::Find("bridge1")->transform()->parent(), env->transform())
        << "restored structures sit under the builder";
    EXPECT_EQ(env->gapPieceCount(), gapsBefore) << "gap ground is laid again from the restored edges";
}

TEST_F(WorldFixture, RecordsWithoutTemplateAreSkippedAndStopsKeepTheirPlace) {
    std::vector<PfData> recs;
    // Two records are spoiled: number 1 names a template that does not exist, and number 4 has a
    // usable path but no name.
    for (int i = 0; i < 6; ++i)
        recs.emplace_back(i == 4 ? "" : "busStop" + std::to_string(i), i == 1 ? "BusStops/NoSuchStop" : "BusStops/CityStop",
                          glm::vec3(-60.f * i, 0, 6), glm::quat(1, 0, 0, 0), glm::vec3(1), i, "Model");
    // A building follows the stops in the list. It must still appear, which shows that a bad
    // record is skipped without ending the restore.
    recs.emplace_back("Shop(Clone)", "Buildings0/Shop", glm::vec3(20, -0.5f, 20.5f), glm::quat(1, 0, 0, 0), glm::vec3(1), 0, "");
    TData::Set(Data::PfDatas, PfDatas(recs).SaveToString());
    WarningLog log;
    EnvironmentSpawner* env = BuildWorld(AllSimple(), 0);
    // Exactly one warning is expected, for the unknown path; the record with the empty name is
    // built without it.
    EXPECT_EQ(log.Count("wrong path on instantiation"), 1);
    Transform* root = env->currentEnv->transform();
    // Stop 2 must stay child 2 and not slide into the place of the lost stop 1, as the game finds
    // stops by index. Stop 4 gets its name from its position, since its record had none.
    for (int i : {2, 3, 4, 5}) {
        ASSERT_LT(i, root->childCount());
        EXPECT_EQ(root->GetChild(i)->gameObject()->name, "busStop" + std::to_string(i)) << "sibling " << i;
    }
    EXPECT_EQ(root->GetChild(0)->gameObject()->name, "busStop0");
    EXPECT_EQ(GameObject::Find("busStop1"), nullptr);
    EXPECT_NE(GameObject::Find("Shop(Clone)"), nullptr);
}

TEST_F(WorldFixture, UnreadableSavedTextIsReplacedByAFreshWorld) {
    // The three texts fail in different ways: JSON cut off in the middle, no JSON at all, and
    // valid JSON in which "datas" is an object instead of a list.
    for (const char* bad : {"{\"datas\":[{\"path\":", "not a layout", "{\"datas\":{}}"}) {
        TData::Set(Data::PfDatas, std::string(bad));
        WarningLog log;
        EnvironmentSpawner* env = BuildWorld(AllSimple(), 0);
        EXPECT_TRUE(log.Has("cannot be read")) << bad;
        PfDatas saved;
        // The stored text can be read again, so the fresh world has overwritten the bad one and
        // the next start will not meet it.
        ASSERT_TRUE(PfDatas::TryParse(TData::Get<std::string>(Data::PfDatas), saved)) << bad;
        EXPECT_GT(saved.datas.size(), 6u);
        EXPECT_EQ(env->currentEnv->transform()->GetChild(5)->gameObject()->name, "busStop5");
        ClearScene(rt);
        GameController::ResetStaticState();
    }
}

TEST_F(WorldFixture, CatalogueLookupsThatFindNothingFallBackToTheFirstEntry) {
    EnvironmentSpawner* env = MakeWorld(AllSimple(), 1);
    // Catalogue without an entry for index 1, and stops only for beaches.
    auto data = std::make_shared<EnvironmentData>(*env->m_EnvironmentData);
    data->m_EnvironmentsType.erase(data->m_EnvironmentsType.begin() + 1);
    env->m_EnvironmentData = data;
    auto stops = std::make_shared<BusStopsData>();
    // The only entry left is the beach one, so a lookup for any other environment finds nothing
    // and has to take it.
    stops->m_BusStopsData.push_back(env->m_BusStopData->m_BusStopsData[2]);
    env->m_BusStopData = stops;
    WarningLog log;
    env->Init();
    EXPECT_TRUE(log.Has("no environment catalogue entry for index 1"));
    EXPECT_TRUE(log.Has("no stop catalogue entry for CITY"));
    // The two fallbacks work in a chain. Index 1 is missing, so the first environment, the city,
    // is taken. The stop lookup then asks for the city, finds only the beach entry and uses that,
    // so a city is built with beach stops.
    EXPECT_EQ(env->m_CurrentEnvironment, EEnvironmentType::CITY);
    EXPECT_EQ(env->m_CurrentEnvironmentData.m_EnvironmentID, 0);
    ASSERT_GE(env->currentEnv->transform()->childCount(), 6);
    // The layout is stored under the city key although index 1 was asked for, because the
    // environment actually built decides.
    PfDatas saved;
    ASSERT_TRUE(PfDatas::TryParse(TData::Get<std::string>(Data::PfDatas), saved));
    EXPECT_EQ(saved.datas[0].path, "BusStops/BeachStop");

    // An environment index beyond the list falls back to the first environment.
    ClearScene(rt);
    GameController::ResetStaticState();
    TData::Set(Data::PfDatas, std::string());
    // A second log starts empty, so the warnings of the first half cannot satisfy the check below.
    WarningLog log2;
    env = BuildWorld(AllSimple(), 9);
    EXPECT_TRUE(log2.Has("out of range"));
    // The index itself is corrected, not just the lookup, so later readers of EnvIdx see a valid
    // value.
    EXPECT_EQ(GameController::EnvIdx, 0);
    ASSERT_NE(env->currentEnv.get(), nullptr);
}

TEST_F(WorldFixture, SameSeedSameWorld) {
    auto layoutOf = [&](int envIdx) {
        GameController::ResetStaticState();
        // The seed is set right before the build, so both runs start drawing from the same point.
        engine::Random::InitState(42);
        BuildWorld(kMixed, envIdx);
        std::string text = TData::Get<std::string>(envIdx == 0 ? Data::PfDatas : Data::NaturePfDatas);
        ClearScene(rt);
        // Without this the second run would restore the text of the first, and the two would match
        // without a single draw being compared.
        TData::Set(Data::PfDatas, std::string());
        TData::Set(Data::NaturePfDatas, std::string());
        return text;
    };
    for (int envIdx : {0, 1}) {
        std::string a = layoutOf(envIdx), b = layoutOf(envIdx);
        // Two empty texts would be equal as well, so at least one must be shown to hold a layout.
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, b) << "environment " << envIdx;
    }
    // Beach worlds are not saved; compare their scenery directly.
    auto beach = [&] {
        GameController::ResetStaticState();
        engine::Random::InitState(42);
        EnvironmentSpawner* env = BuildWorld(kMixed, 2);
        // The snapshot holds plain values, so it stays valid after the scene has been cleared.
        std::vector<Placed> snap = Snapshot(env);
        ClearScene(rt);
        return snap;
    };
    std::vector<Placed> a = beach(), b = beach();
    EXPECT_GT(a.size(), 200u) << "6 stops, 2 bridges, a road each, the strip and 200 props";
    EXPECT_EQ(a, b);
}

TEST_F(WorldFixture, AnEmptyStopEntryBorrowsAnotherEntrysStop) {
    EnvironmentSpawner* env = MakeWorld(AllSimple(), 0);
    // A copy again, so that clearing the city's templates leaves the shared stop data alone.
    auto stops = std::make_shared<BusStopsData>(*env->m_BusStopData);
    stops->m_BusStopsData[0].m_BusStopPfs.clear();  // the city entry has no templates
    env->m_BusStopData = stops;
    WarningLog log;
    env->Init();
    EXPECT_TRUE(log.Has("no stop template for section 0; using NatureStop"));
    // The borrowed template must not change the names: stops are still numbered by section.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(env->currentEnv->transform()->GetChild(i)->gameObject()->name, "busStop" + std::to_string(i));
}
