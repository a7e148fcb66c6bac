// Trigger and collision events: order, timing, both sides, and safety when callbacks destroy,
// disable or re-parent objects; the layer matrix; ray and overlap queries.
#include <functional>

#include "PhysicsFixture.h"
#include "engine/physics/PhysicsInternal.h"

using namespace engine;
using physics_test::PhysicsTest;

namespace {
std::vector<std::string> g_log;

// Records every contact it hears as "<self>.<Event>(<other>)".
class Listener : public Component {
    RS_COMPONENT(Listener)
public:
    std::function<void(Listener&, const char*, Collider*)> react;
    int collisions = 0;
    Collision last;
    void OnTriggerEnter(Collider* o) override { Note("Enter", o); }
    void OnTriggerStay(Collider* o) override { Note("Stay", o); }
    void OnTriggerExit(Collider* o) override { Note("Exit", o); }
    void OnCollisionEnter(const Collision& c) override {
        ++collisions;
        last = c;
        Note("Hit", c.collider);
    }

private:
    void Note(const char* what, Collider* o) {
        g_log.push_back(name() + "." + what + "(" + (o ? o->name() : std::string("null")) + ")");
        if (react) react(*this, what, o);
    }
};

std::vector<std::string> Take() {
    auto out = g_log;
    g_log.clear();
    return out;
}
int Count(const std::vector<std::string>& log, const std::string& entry) {
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
}
}  // namespace

class ContactsTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        g_log.clear();
    }
    // A static trigger box of 2 m at the origin.
    GameObject* Gate() {
        GameObject* g = Box("gate", {0, 0, 0}, {2, 2, 2});
        g->GetComponent<BoxCollider>()->SetIsTrigger(true);
        g->AddComponent<Listener>();
        return g;
    }
    GameObject* Mover(const std::string& n, const glm::vec3& p, const glm::vec3& v) {
        GameObject* m = Ball(n, p, 0.25f);
        auto* rb = m->GetComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->SetVelocity(v);
        m->AddComponent<Listener>();
        return m;
    }
};

TEST_F(ContactsTest, BodyPassingThroughTriggerGetsEnterStaysExitOnBothSides) {
    Gate();
    GameObject* m = Mover("ball", {-3, 0, 0}, {5, 0, 0});
    float enterX = 0, exitX = 0;
    m->GetComponent<Listener>()->react = [&](Listener& self, const char* what, Collider*) {
        if (std::string(what) == "Enter") enterX = self.transform()->position().x;
        if (std::string(what) == "Exit") exitX = self.transform()->position().x;
    };
    Frames(90);  // 1.5 s: crosses from -3 to 4.5
    auto log = Take();
    std::vector<std::string> gateSide;
    for (auto& e : log)
        if (e.rfind("gate.", 0) == 0) gateSide.push_back(e);
    ASSERT_GE(gateSide.size(), 3u);
    EXPECT_EQ(gateSide.front(), "gate.Enter(ball)");
    EXPECT_EQ(gateSide.back(), "gate.Exit(ball)");
    for (size_t i = 1; i + 1 < gateSide.size(); ++i) EXPECT_EQ(gateSide[i], "gate.Stay(ball)");
    // Overlap spans x from -1.25 to 1.25 (2.5 m at 5 m/s = 25 steps); a Stay every step, the
    // first with the Enter.
    EXPECT_NEAR(static_cast<int>(gateSide.size()) - 2, 25, 1);
    EXPECT_EQ(Count(log, "ball.Enter(gate)"), 1);
    EXPECT_EQ(Count(log, "ball.Exit(gate)"), 1);
    EXPECT_EQ(Count(log, "ball.Stay(gate)"), Count(log, "gate.Stay(ball)"));
    // Events describe the poses at the start of the step (the callback sees the pose one step of
    // 0.1 m later): the first pose inside and the first pose outside.
    EXPECT_GT(enterX - 0.1f, -1.25f);
    EXPECT_LE(enterX - 0.1f, -1.25f + 0.1f + 1e-4f);
    EXPECT_GT(exitX - 0.1f, 1.25f);
    EXPECT_LE(exitX - 0.1f, 1.25f + 0.1f + 1e-4f);
}

TEST_F(ContactsTest, KinematicTriggerMovedOntoSleepingBodyKeepsReportingStay) {
    Box("floor", {0, 0, 0}, {20, 1, 20});
    GameObject* body = Ball("body", {0, 1, 0});
    body->AddComponent<Listener>();
    Frames(200);
    ASSERT_TRUE(body->GetComponent<Rigidbody>()->IsSleeping());
    Take();

    GameObject* door = Box("door", {5, 1, 0}, {1, 1, 1});
    door->GetComponent<BoxCollider>()->SetIsTrigger(true);
    door->AddComponent<Rigidbody>()->SetIsKinematic(true);
    door->AddComponent<Listener>();
    Steps(2);
    EXPECT_TRUE(Take().empty());
    door->transform()->SetPosition({0, 1, 0});
    Steps(10);
    auto log = Take();
    EXPECT_EQ(Count(log, "door.Enter(body)"), 1);
    EXPECT_EQ(Count(log, "door.Stay(body)"), 10);
    EXPECT_EQ(Count(log, "body.Stay(door)"), 10);
    EXPECT_TRUE(body->GetComponent<Rigidbody>()->IsSleeping()) << "a trigger does not wake it";
    door->transform()->SetPosition({5, 1, 0});
    Steps(2);
    log = Take();
    EXPECT_EQ(Count(log, "door.Exit(body)"), 1);
    EXPECT_EQ(Count(log, "body.Exit(door)"), 1);
    EXPECT_EQ(Count(log, "door.Stay(body)"), 0);
}

TEST_F(ContactsTest, DestroyingItselfInsideItsOwnTriggerCallback) {
    GameObject* gate = Gate();
    GameObject* a = Mover("a", {-1.5f, 0, 0.5f}, {5, 0, 0});
    Mover("b", {-1.5f, 0, -0.5f}, {5, 0, 0});
    Collider* aCol = a->GetComponent<Collider>();
    Collider* exitedWith = nullptr;
    a->GetComponent<Listener>()->react = [](Listener& self, const char* what, Collider*) {
        if (std::string(what) == "Enter") Destroy(self.gameObject());
    };
    gate->GetComponent<Listener>()->react = [&](Listener&, const char* what, Collider* o) {
        if (std::string(what) == "Exit") exitedWith = o;
    };
    Ref<GameObject> aRef = a;
    Frames(6);
    auto log = Take();
    EXPECT_FALSE(aRef);
    // Both entered in the same step; the event that had started reaches the gate too.
    EXPECT_EQ(Count(log, "a.Enter(gate)"), 1);
    EXPECT_EQ(Count(log, "gate.Enter(a)"), 1);
    EXPECT_EQ(Count(log, "gate.Enter(b)"), 1);
    // The destroyed one leaves at the end of its frame: one Exit, with the pointer the gate knew.
    EXPECT_EQ(Count(log, "gate.Exit(a)"), 1);
    EXPECT_EQ(exitedWith, aCol);
    EXPECT_EQ(Count(log, "a.Stay(gate)"), 0);
    EXPECT_EQ(Count(log, "a.Exit(gate)"), 0);
    EXPECT_GE(Count(log, "gate.Stay(b)"), 1);
    Frames(30);
    log = Take();
    for (auto& e : log) EXPECT_EQ(e.find("(a)"), std::string::npos) << e;
    EXPECT_EQ(Count(log, "gate.Exit(b)"), 1);
}

TEST_F(ContactsTest, TriggerDestroyingTheOtherInsideEnter) {
    GameObject* gate = Gate();
    GameObject* a = Mover("a", {-1.5f, 0, 0}, {5, 0, 0});
    gate->GetComponent<Listener>()->react = [](Listener&, const char* what, Collider* o) {
        if (std::string(what) == "Enter") Destroy(o->gameObject());
    };
    Ref<GameObject> aRef = a;
    Frames(5);
    auto log = Take();
    EXPECT_FALSE(aRef);
    // A destroyed object hears nothing more; the gate is told it left, once.
    EXPECT_EQ(log, (std::vector<std::string>{"gate.Enter(a)", "gate.Exit(a)"}));
}

TEST_F(ContactsTest, DisablingOrDeactivatingEndsTheOverlapOnceAndReenablingEntersAgain) {
    Gate();
    GameObject* m = Mover("m", {0, 0, 0}, {0, 0, 0});
    Steps(3);
    auto log = Take();
    EXPECT_EQ(Count(log, "gate.Enter(m)"), 1);

    m->GetComponent<Collider>()->SetEnabled(false);
    Frames(1);
    log = Take();
    EXPECT_EQ(Count(log, "gate.Exit(m)"), 1);
    EXPECT_EQ(Count(log, "m.Exit(gate)"), 1) << "its object is still active";
    Steps(3);
    EXPECT_TRUE(Take().empty());

    m->GetComponent<Collider>()->SetEnabled(true);
    Steps(1);
    log = Take();
    EXPECT_EQ(Count(log, "gate.Enter(m)"), 1);

    m->SetActive(false);
    Steps(2);
    log = Take();
    EXPECT_EQ(Count(log, "gate.Exit(m)"), 1);
    EXPECT_EQ(Count(log, "m.Exit(gate)"), 0) << "an inactive object hears nothing";
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(ContactsTest, ReparentingAndRelayeringInsideACallbackKeepsOneOverlap) {
    // As a passenger boarding: on entering a seat it moves under the vehicle and onto another layer.
    Physics::SetLayerName(9, "Passenger");
    GameObject* vehicle = GameObject::Create("vehicle");
    GameObject* seat = Box("seat", {0, 0, 0}, {2, 2, 2}, vehicle->transform());
    seat->GetComponent<BoxCollider>()->SetIsTrigger(true);
    seat->AddComponent<Listener>();
    GameObject* p = Mover("p", {-1.5f, 0, 0}, {5, 0, 0});
    p->GetComponent<Listener>()->react = [&](Listener& self, const char* what, Collider*) {
        if (std::string(what) != "Enter") return;
        self.transform()->SetParent(vehicle->transform());
        self.gameObject()->layer = Physics::NameToLayer("Passenger");
        self.GetComponent<Rigidbody>()->SetVelocity({0, 0, 0});
    };
    Frames(30);
    auto log = Take();
    EXPECT_EQ(Count(log, "seat.Enter(p)"), 1);
    EXPECT_EQ(Count(log, "p.Enter(seat)"), 1);
    EXPECT_EQ(Count(log, "seat.Exit(p)"), 0);
    EXPECT_GE(Count(log, "seat.Stay(p)"), 20);
    EXPECT_EQ(p->transform()->parent(), vehicle->transform());
}

TEST_F(ContactsTest, CollisionEnterOnceWithBothSidesAndContactData) {
    GameObject* floor = Box("floor", {0, 0, 0}, {10, 1, 10});
    floor->AddComponent<Listener>();
    GameObject* ball = Ball("ball", {0, 3, 0});
    ball->AddComponent<Listener>();
    Frames(240);
    auto log = Take();
    EXPECT_EQ(Count(log, "ball.Hit(floor)"), 1);
    EXPECT_EQ(Count(log, "floor.Hit(ball)"), 1);
    const Collision& c = ball->GetComponent<Listener>()->last;
    EXPECT_EQ(c.gameObject, floor);
    EXPECT_EQ(c.rigidbody, nullptr);
    EXPECT_LT(c.relativeVelocity.y, -5.f);  // it was falling onto the floor
    ASSERT_FALSE(c.contacts.empty());
    EXPECT_NEAR(c.contacts[0].normal.y, 1.f, 1e-3f);  // from the floor towards the ball
    EXPECT_NEAR(c.contacts[0].point.y, 0.5f, 0.05f);
    const Collision& f = floor->GetComponent<Listener>()->last;
    EXPECT_EQ(f.rigidbody, ball->GetComponent<Rigidbody>());
    EXPECT_GT(f.relativeVelocity.y, 5.f);
    EXPECT_NEAR(f.contacts[0].normal.y, -1.f, 1e-3f);
}

// Pairs nobody hears are not tracked; a listener added to one side while the pair already
// touches (a ball at rest on the floor) hears one Enter on the next step, then none while it
// stays; one added to the floor's side hears the other ball the same way.
TEST_F(ContactsTest, ListenerAddedDuringAContactHearsOneEnter) {
    GameObject* floor = Box("floor", {0, 0, 0}, {10, 1, 10});
    GameObject* ball = Ball("ball", {0, 0.75f, 0}, 0.25f);
    GameObject* other = Ball("other", {2, 0.75f, 0}, 0.25f);
    Frames(60);
    EXPECT_TRUE(Take().empty());
    ball->AddComponent<Listener>();
    Frames(60);
    auto log = Take();
    EXPECT_EQ(log, std::vector<std::string>{"ball.Hit(floor)"});
    floor->AddComponent<Listener>();
    Frames(60);
    log = Take();
    EXPECT_EQ(Count(log, "floor.Hit(other)"), 1);
    EXPECT_EQ(Count(log, "ball.Hit(floor)"), 0);  // the ball's pair stayed tracked
    EXPECT_EQ(Count(log, "floor.Hit(ball)"), 0);
    (void)other;
}

TEST_F(ContactsTest, LayerMatrixSwitchesPairsOff) {
    Physics::SetLayerName(8, "PeopleMask");
    Physics::SetLayerName(10, "Balloon");
    const int people = Physics::NameToLayer("PeopleMask");
    const int balloon = Physics::NameToLayer("Balloon");
    ASSERT_EQ(people, 8);
    EXPECT_EQ(Physics::LayerToName(0), "Default");
    EXPECT_EQ(Physics::NameToLayer("Nope"), -1);
    Physics::IgnoreLayerCollision(people, balloon);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(balloon, people));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(people, people));

    struct Case {
        int floorLayer, ballLayer;
        bool lands;
    } cases[] = {
        {balloon, people, false}, {people, balloon, false}, {0, people, true}, {people, people, true}};
    std::vector<GameObject*> balls;
    for (size_t i = 0; i < std::size(cases); ++i) {
        float x = 10.f * static_cast<float>(i);
        GameObject* f = Box("floor", {x, 0, 0}, {4, 1, 4});
        f->layer = cases[i].floorLayer;
        GameObject* b = Ball("ball", {x, 2, 0});
        b->layer = cases[i].ballLayer;
        balls.push_back(b);
    }
    Frames(90);
    for (size_t i = 0; i < std::size(cases); ++i) {
        float y = balls[i]->transform()->position().y;
        if (cases[i].lands)
            EXPECT_NEAR(y, 1.f, 0.05f) << "case " << i;
        else
            EXPECT_LT(y, -1.f) << "case " << i;
    }
    // A layer change at run time takes effect at the next step: the first ball now lands on the
    // next floor down.
    GameObject* low = Box("low", {0, -20, 0}, {4, 1, 4});
    low->layer = balloon;
    balls[0]->layer = 0;
    Frames(200);
    EXPECT_NEAR(balls[0]->transform()->position().y, -19.f, 0.05f);
    // And the matrix change is picked up by existing pairs too.
    Physics::IgnoreLayerCollision(0, balloon);
    Frames(60);
    EXPECT_LT(balls[0]->transform()->position().y, -20.f);
}

TEST_F(ContactsTest, RaycastAndOverlapQueries) {
    Physics::SetLayerName(8, "PeopleMask");
    GameObject* floor = Box("floor", {0, 0, 0}, {10, 1, 10});
    GameObject* zone = Box("zone", {0, 3, 0}, {2, 2, 2});
    zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
    GameObject* ball = Ball("ball", {3, 1, 0});
    ball->layer = 8;

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, &hit, 100.f, Physics::kDefaultRaycastLayers,
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider, floor->GetComponent<Collider>());
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-4f);
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.f, 1e-5f);
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, &hit));  // triggers hit by default
    EXPECT_EQ(hit.collider, zone->GetComponent<Collider>());
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, &hit, 5.f, ~0, QueryTriggerInteraction::Ignore));
    ASSERT_TRUE(Physics::Raycast({3, 10, 0}, {0, -1, 0}, &hit));
    EXPECT_EQ(hit.rigidbody, ball->GetComponent<Rigidbody>());
    ASSERT_TRUE(Physics::Raycast({3, 10, 0}, {0, -1, 0}, &hit, 100.f, ~(1 << 8)));
    EXPECT_EQ(hit.collider, floor->GetComponent<Collider>());

    auto near = Physics::OverlapSphere({3, 1, 0}, 0.7f);
    ASSERT_EQ(near.size(), 2u);  // the ball and the floor below it, in creation order
    EXPECT_EQ(near[0], floor->GetComponent<Collider>());
    EXPECT_EQ(near[1], ball->GetComponent<Collider>());
    EXPECT_EQ(Physics::OverlapSphere({3, 1, 0}, 0.7f, 1 << 8).size(), 1u);
    EXPECT_EQ(Physics::OverlapBox({0, 3, 0}, {0.5f, 0.5f, 0.5f}, glm::quat(1, 0, 0, 0)).size(), 1u);
    EXPECT_TRUE(Physics::OverlapBox({0, 3, 0}, {0.5f, 0.5f, 0.5f}, glm::quat(1, 0, 0, 0), ~0,
                                    QueryTriggerInteraction::Ignore)
                    .empty());
}

TEST_F(ContactsTest, PairRulesByKind) {
    // Each case: two overlapping volumes at their own spot; who hears what after a few steps.
    enum Side { StaticSolid, StaticTrigger, KinematicSolid, KinematicTrigger, DynamicSolid, DynamicTrigger };
    struct Case {
        Side a, b;
        const char* expected;  // the event a hears from b, or "" for none
    } cases[] = {
        {StaticTrigger, StaticSolid, ""},        {StaticTrigger, StaticTrigger, ""},
        {KinematicTrigger, StaticSolid, "Stay"}, {KinematicTrigger, StaticTrigger, "Stay"},
        {StaticTrigger, DynamicSolid, "Stay"},   {DynamicTrigger, StaticSolid, "Stay"},
        {KinematicSolid, StaticSolid, ""},       {KinematicSolid, KinematicSolid, ""},
        {KinematicSolid, DynamicSolid, "Hit"},   {StaticSolid, DynamicSolid, "Hit"},
    };
    auto make = [&](Side s, const std::string& n, const glm::vec3& p) {
        GameObject* go = Box(n, p, {1, 1, 1});
        go->GetComponent<BoxCollider>()->SetIsTrigger(s == StaticTrigger || s == KinematicTrigger ||
                                                      s == DynamicTrigger);
        if (s == KinematicSolid || s == KinematicTrigger) go->AddComponent<Rigidbody>()->SetIsKinematic(true);
        if (s == DynamicSolid || s == DynamicTrigger) go->AddComponent<Rigidbody>()->SetUseGravity(false);
        go->AddComponent<Listener>();
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        glm::vec3 at(10.f * static_cast<float>(i), 0, 0);
        make(cases[i].a, "a" + std::to_string(i), at);
        make(cases[i].b, "b" + std::to_string(i), at + glm::vec3(0.3f, 0, 0));
    }
    Steps(2);
    auto log = Take();
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string a = "a" + std::to_string(i), b = "b" + std::to_string(i);
        int heard = 0;
        for (auto& e : log)
            if (e.rfind(a + ".", 0) == 0) ++heard;
        if (std::string(cases[i].expected).empty())
            EXPECT_EQ(heard, 0) << "case " << i;
        else
            EXPECT_GE(Count(log, a + "." + cases[i].expected + "(" + b + ")"), 1) << "case " << i;
    }
}

TEST_F(ContactsTest, ShapeChangesAtRunTime) {
    GameObject* floor = Box("floor", {0, 0, 0}, {10, 1, 10});
    floor->AddComponent<Listener>();
    GameObject* ball = Ball("ball", {0, 2, 0});
    ball->AddComponent<Listener>();
    Frames(200);
    EXPECT_NEAR(ball->transform()->position().y, 1.f, 0.03f);
    ASSERT_TRUE(ball->GetComponent<Rigidbody>()->IsSleeping());
    Take();
    // A bigger floor lifts the resting ball; turned into a trigger it lets the ball fall through.
    floor->GetComponent<BoxCollider>()->SetSize({10, 2, 10});
    Frames(60);
    EXPECT_NEAR(ball->transform()->position().y, 1.5f, 0.05f);
    floor->GetComponent<BoxCollider>()->SetIsTrigger(true);
    ball->GetComponent<Rigidbody>()->WakeUp();
    Frames(60);
    EXPECT_LT(ball->transform()->position().y, -1.f);
    auto log = Take();
    EXPECT_EQ(Count(log, "floor.Enter(ball)"), 1);
    EXPECT_EQ(Count(log, "floor.Exit(ball)"), 1);
    // A sphere that grows at run time keeps its body and mass.
    ball->GetComponent<SphereCollider>()->SetRadius(1.f);
    EXPECT_EQ(ball->GetComponent<Collider>()->attachedRigidbody(), ball->GetComponent<Rigidbody>());
    EXPECT_NEAR(ball->GetComponent<Collider>()->bounds().extents.x, 1.f, 1e-5f);
}

namespace {
// Two kept trigger zones and a kept ball on a kept floor, with a scene's walkers and a two-box cart
// standing in the zones and against the ball; the scene then goes with a load, or (`byLoad`
// false) the walkers and the cart are destroyed in one frame, as a revive takes a crowd away.
// What the zones hear as they go, in order, and where the ball is a second later.
struct AfterTheLoad {
    std::vector<std::string> exits;
    glm::vec3 ball{0.f};
    int bodies = 0;
};
AfterTheLoad TakeTheCrowdAway(bool quick, bool byLoad = true) {
    physics_detail::QuickUnloadEnabled() = quick;
    AfterTheLoad out;
    {
        Runtime rt;
        SceneManager::Register("ZoneCrowd", [](Scene&) {
            for (int i = 0; i < 8; ++i) {
                auto* go = GameObject::Create("walker" + std::to_string(i));
                go->transform()->SetPosition(
                    {-1.2f + 0.35f * static_cast<float>(i), 0.6f, 0.3f * static_cast<float>(i % 3)});
                go->AddComponent<CapsuleCollider>(0.15f, 1.2f);
                go->AddComponent<Rigidbody>()->SetUseGravity(false);
            }
            auto* cart = GameObject::Create("cart");
            cart->transform()->SetPosition({0.2f, 0.5f, -0.6f});
            for (float dx : {-0.3f, 0.3f}) {
                auto* part = GameObject::Create(dx < 0 ? "cartL" : "cartR", cart->transform());
                part->transform()->SetLocalPosition({dx, 0, 0});
                part->AddComponent<BoxCollider>(glm::vec3(0.5f, 0.5f, 0.5f));
            }
            cart->AddComponent<Rigidbody>()->SetUseGravity(false);
            // The first walkers go last (under a later root): the order colliders leave in is not
            // the order of their ids.
            auto* group = GameObject::Create("group");
            for (int i = 0; i < 4; ++i)
                GameObject::Find("walker" + std::to_string(i))
                    ->transform()
                    ->SetParent(group->transform(), true);
        });
        SceneManager::Register("ZoneBare", [](Scene&) {});
        SceneManager::LoadSceneNow("ZoneCrowd");
        for (const auto& [name, x] : {std::pair{"zoneA", -0.6f}, std::pair{"zoneB", 0.6f}}) {
            auto* zone = GameObject::Create(name);
            zone->transform()->SetPosition({x, 0.5f, 0});
            zone->AddComponent<BoxCollider>(glm::vec3(1.6f, 2.f, 3.f))->SetIsTrigger(true);
            zone->AddComponent<Listener>();
            DontDestroyOnLoad(zone);
        }
        auto* floor = GameObject::Create("floor");
        floor->transform()->SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>(glm::vec3(20, 1, 20));
        DontDestroyOnLoad(floor);
        auto* ball = GameObject::Create("ball");
        ball->transform()->SetPosition({0.9f, 0.5f, 0.45f});
        ball->AddComponent<SphereCollider>(0.5f);
        ball->AddComponent<Rigidbody>();
        DontDestroyOnLoad(ball);
        for (int i = 0; i < 5; ++i) rt.Frame(1.f / 60.f);
        g_log.clear();
        if (byLoad) {
            SceneManager::LoadScene("ZoneBare");
        } else {
            Destroy(GameObject::Find("group"));
            for (int i = 4; i < 8; ++i) Destroy(GameObject::Find("walker" + std::to_string(i)));
            Destroy(GameObject::Find("cart"));
        }
        for (int i = 0; i < 60; ++i) rt.Frame(1.f / 60.f);
        for (const std::string& e : Take())
            if (e.find(".Exit(") != std::string::npos) out.exits.push_back(e);
        out.ball = ball->transform()->position();
        out.bodies = PhysicsWorld::Get()->bodyCount();
    }
    physics_detail::QuickUnloadEnabled() = true;
    return out;
}
}  // namespace

// A scene load takes the going scene's colliders out without rebuilding their bodies and purges
// their pairs in one pass, and destroyed bodies' colliders leave with them (no home of their own
// in between): the kept zones hear the very exits, in the same order, the kept ball ends bit for
// bit where it ends when each collider leaves as it would alone.
TEST(SceneLoadContacts, QuickUnloadLeavesWhatIsKeptAsBefore) {
    for (bool byLoad : {true, false}) {
        SCOPED_TRACE(byLoad ? "a scene load" : "destroyed in one frame");
        const AfterTheLoad quick = TakeTheCrowdAway(true, byLoad);
        const AfterTheLoad slow = TakeTheCrowdAway(false, byLoad);
        EXPECT_EQ(quick.exits, slow.exits);
        EXPECT_GE(quick.exits.size(), 10u);  // most walkers and both cart boxes stood in a zone
        EXPECT_EQ(quick.exits.front(), byLoad ? "zoneA.Exit(walker4)" : "zoneA.Exit(walker0)");  // in the order they left
        EXPECT_EQ(quick.ball.x, slow.ball.x);
        EXPECT_EQ(quick.ball.y, slow.ball.y);
        EXPECT_EQ(quick.ball.z, slow.ball.z);
        EXPECT_EQ(quick.bodies, 4);  // the zones, the floor and the ball
        EXPECT_EQ(slow.bodies, 4);
    }
}
