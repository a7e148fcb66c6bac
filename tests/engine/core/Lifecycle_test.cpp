// The component lifecycle order, activation rules, destruction and Instantiate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {
// Checks when and in what order the engine calls components back, by having a probe component
// write its callbacks into one shared list. Tests build objects in a fresh runtime, advance it in
// 1/60 s frames and drain the list with Take, so an expected list covers just the stretch since
// the last drain. Callbacks made inside a call are thus told apart from those that wait for a
// frame. Some tests count destructor runs too, because an object can read as gone and be called
// back frames before its memory is freed.
std::vector<std::string> g_calls;

// The id goes in front of the callback name, so the calls of several objects can be told apart in
// the one list and still be read in the order they happened.
class Recorder : public Component {
    RS_COMPONENT(Recorder)
public:
    std::string id = "r";
    Ref<GameObject> target;      // a reference that Instantiate must re-point
    bool destroyTargetInUpdate = false;
    bool throwInUpdate = false;
    void Awake() override { g_calls.push_back(id + ".Awake"); }
    void OnEnable() override { g_calls.push_back(id + ".OnEnable"); }
    void Start() override { g_calls.push_back(id + ".Start"); }
    void FixedUpdate() override { g_calls.push_back(id + ".FixedUpdate"); }
    // The call is recorded first, then the target is destroyed, then the exception leaves. With
    // the throw any earlier, a recorder with both flags set would never reach its Destroy.
    void Update() override {
        g_calls.push_back(id + ".Update");
        // The Ref reads null once its object is destroyed, so later frames skip this instead of
        // destroying the target again.
        if (destroyTargetInUpdate && target) Destroy(target.get());
        if (throwInUpdate) throw std::runtime_error("boom");
    }
    void LateUpdate() override { g_calls.push_back(id + ".LateUpdate"); }
    void OnDisable() override { g_calls.push_back(id + ".OnDisable"); }
    void OnDestroy() override { g_calls.push_back(id + ".OnDestroy"); }
};

// A button-like component with an event, and the slot its handler acts on.
class Clicker : public Component {
    RS_COMPONENT(Clicker)
public:
    Event<> onClick;
};
class Slot : public Component {
    RS_COMPONENT(Slot)
public:
    int clicks = 0;
};

// Only Awake: must never be put on the per-frame lists.
class AwakeOnly : public Component {
    RS_COMPONENT(AwakeOnly)
public:
    int awakes = 0;
    void Awake() override { ++awakes; }
};

// Hands over the calls recorded since the last drain and empties the list. Calling it without
// using the result discards setup noise such as Awake and Start.
std::vector<std::string> Take() {
    auto out = g_calls;
    g_calls.clear();
    return out;
}
// Shorter than the 0.02 s fixed step, so some frames contain no FixedUpdate.
constexpr float kDt = 1.f / 60.f;
}  // namespace

class LifecycleTest : public ::testing::Test {
protected:
    // The list is global and outlives a test, while googletest builds a new fixture, and with it a
    // new Runtime, for each one. Only the list needs clearing by hand.
    void SetUp() override { g_calls.clear(); }
    Runtime rt;
};

// Follows one component through its whole life. Awake and OnEnable come inside AddComponent, Start
// waits for the first frame, and the callbacks of a destroy wait for the end of a frame.
TEST_F(LifecycleTest, OrderOfFirstFrameAndOfDisableEnableDestroy) {
    GameObject* go = GameObject::Create("a");
    auto* r = go->AddComponent<Recorder>();
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.Awake", "r.OnEnable"}));

    // 1/60 s frames: the first frame has no fixed step yet (0.0167 < 0.02), the second has one.
    rt.Frame(kDt);
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.Start", "r.Update", "r.LateUpdate"}));
    rt.Frame(kDt);
    // Two frames make 0.0333 s, which holds one 0.02 s step and leaves 0.0133 s over. FixedUpdate
    // runs ahead of Update, and Start does not come back.
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.FixedUpdate", "r.Update", "r.LateUpdate"}));

    r->SetEnabled(false);
    // With the time left over, this frame reaches 0.03 s and has a fixed step due. The exact list
    // below therefore shows that a disabled component misses FixedUpdate as well as Update and
    // LateUpdate.
    rt.Frame(kDt);
    r->SetEnabled(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.OnDisable", "r.OnEnable"}));  // Start only once

    // The Ref notices the destroy; the raw pointers go and r do not, and must not be used after
    // the frame that frees them.
    Ref<Recorder> ref = r;
    Destroy(go);
    EXPECT_EQ(ref.get(), nullptr) << "a destroyed object reads as gone at once";
    EXPECT_TRUE(Take().empty()) << "callbacks come at the end of the frame";
    rt.Frame(kDt);
    auto calls = Take();
    // Guards the index below: size() is unsigned, so size() - 2 on a shorter list would wrap to a
    // huge number.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "r.OnDisable");
    EXPECT_EQ(calls.back(), "r.OnDestroy");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "r.Update"), 0) << "destroyed objects do not update";
}

// Waking depends on the object being active, enabling on both the object and the component. Each
// row gives the calls expected for one combination.
TEST_F(LifecycleTest, ActivationRules) {
    struct Case {
        const char* name;
        bool objectActive;
        bool componentEnabled;
        std::vector<std::string> expected;
    };
    // For the disabled row the expected list describes a second object, built inside the loop,
    // because a component added to an active object is enabled before anyone can disable it.
    const Case cases[] = {
        {"active+enabled", true, true, {"r.Awake", "r.OnEnable"}},
        {"active+disabled wakes but does not enable", true, false, {"r.Awake"}},
        {"inactive does not wake", false, true, {}},
    };
    for (const Case& c : cases) {
        // The previous round's destroy and frame left calls such as OnDestroy in the list, which
        // would otherwise count against this row.
        g_calls.clear();
        GameObject* go = GameObject::Create(c.name);
        // Must come before AddComponent: on an object that is still active, the component would
        // wake inside that call and the inactive row would see Awake and OnEnable.
        go->SetActive(c.objectActive);
        auto* r = go->AddComponent<Recorder>();
        if (!c.componentEnabled) r->SetEnabled(false);
        // SetEnabled(false) right after AddComponent on an active object disables after enable.
        auto calls = Take();
        if (!c.componentEnabled) {
            EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.OnDisable"})) << c.name;
            // Created disabled from the start: add to an inactive parent, disable, then activate.
            GameObject* go2 = GameObject::Create("x");
            go2->SetActive(false);
            auto* r2 = go2->AddComponent<Recorder>();
            r2->SetEnabled(false);
            // Activation wakes the component, but its own switch is already off, so Awake comes
            // without OnEnable.
            go2->SetActive(true);
            // Replaces the first object's calls, so the shared check after this block judges the
            // second object.
            calls = Take();
        }
        EXPECT_EQ(calls, c.expected) << c.name;
        Destroy(go);
        rt.Frame(kDt);
    }
}

// The child's own active flag is never touched; only its parent changes. No frame runs between the
// two switches and Take, so the callbacks must come from inside SetActive.
TEST_F(LifecycleTest, DeactivatingParentDisablesChildrenAndReactivatingEnablesThem) {
    GameObject* parent = GameObject::Create("p");
    GameObject* child = GameObject::Create("c", parent->transform());
    child->AddComponent<Recorder>()->id = "c";
    // Gets Awake, OnEnable, Start and the first updates over with, so that only the effect of the
    // switches is left to record.
    rt.Frame(kDt);
    Take();
    parent->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    parent->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.OnDisable", "c.OnEnable"}));
}

// Activity is kept between structure changes: moving an object under an inactive parent and out
// again must still switch it and its children off and on (and be read right at once).
TEST_F(LifecycleTest, ReparentingUnderAnInactiveParentDisablesAndBackEnables) {
    GameObject* on = GameObject::Create("on");
    GameObject* off = GameObject::Create("off");
    off->SetActive(false);
    GameObject* go = GameObject::Create("go", on->transform());
    GameObject* child = GameObject::Create("c", go->transform());
    child->AddComponent<Recorder>()->id = "c";
    rt.Frame(kDt);
    // Asked before the move on purpose: the answer may now be kept, and the reads after SetParent
    // would show it if it had gone stale.
    ASSERT_TRUE(child->activeInHierarchy());
    Take();
    // The component sits two levels below the inactive object, on the child of the one being
    // moved, so the change has to travel down the whole subtree. No frame runs before the checks.
    go->transform()->SetParent(off->transform());
    EXPECT_FALSE(go->activeInHierarchy());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.OnDisable"}));
    go->transform()->SetParent(on->transform());
    EXPECT_TRUE(child->activeInHierarchy());
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.OnEnable"}));
}

// A template holds one reference to its own door and one to an object outside. Copying must
// redirect the first and keep the second, and the copy wakes before Instantiate returns.
TEST_F(LifecycleTest, InstantiateWakesCopyAtOnceAndRepointsInnerRefs) {
    GameObject* outside = GameObject::Create("outside");
    GameObject* tpl = GameObject::CreateTemplate("Bus");
    // Being created under a template's transform is enough to keep the door asleep too, as the
    // empty list below shows.
    GameObject* door = GameObject::Create("Door", tpl->transform());
    auto* rootRec = tpl->AddComponent<Recorder>();
    rootRec->id = "bus";
    rootRec->target = door;
    auto* doorRec = door->AddComponent<Recorder>();
    doorRec->id = "door";
    doorRec->target = outside;
    EXPECT_TRUE(Take().empty()) << "templates never run";

    GameObject* copy = Instantiate(tpl);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Bus(Clone)");
    // Only the presence of both Awake calls is checked, so the order between root and door is left
    // open.
    auto calls = Take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "bus.Awake"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "door.Awake"), calls.end());

    auto* copyRec = copy->GetComponent<Recorder>();
    // The search starts at the copy's own transform, and the child keeps its plain name. Only the
    // copied root gets the \"(Clone)\" ending.
    GameObject* copyDoor = copy->transform()->Find("Door")->gameObject();
    EXPECT_EQ(copyRec->target.get(), copyDoor) << "an inner reference points into the copy";
    EXPECT_EQ(copyDoor->GetComponent<Recorder>()->target.get(), outside) << "an outer reference is kept";
    EXPECT_EQ(rootRec->target.get(), door) << "the template is untouched";

    // The typed form returns the corresponding component of the copy.
    Recorder* typed = Instantiate(doorRec);
    ASSERT_NE(typed, nullptr);
    EXPECT_NE(typed, doorRec);
    EXPECT_EQ(typed->id, "door");
}

// A template's button wired to the template's own slot: each copy's button must act on that
// copy's slot. Bound handlers are re-pointed; a lambda that captured the template's slot is
// refused (dropped with an error) rather than left acting on the template.
TEST_F(LifecycleTest, InstantiateRepointsBoundHandlersAndRefusesCapturesOfTheSource) {
    GameObject* outside = GameObject::Create("manager");
    auto* mgr = outside->AddComponent<Slot>();
    GameObject* tpl = GameObject::CreateTemplate("SkinSlot");
    auto* slot = tpl->AddComponent<Slot>();
    GameObject* buy = GameObject::Create("Buy", tpl->transform());
    auto* bound = buy->AddComponent<Clicker>();
    // The target is passed apart from the handler, which receives it as an argument. That is what
    // lets a copy swap in its own slot without changing the lambda.
    bound->onClick.Bind(slot, [](Slot& s) { ++s.clicks; });
    bound->onClick.Bind(mgr, [](Slot& s) { s.clicks += 10; });  // outside the copy: kept as is
    auto* raw = buy->AddComponent<Clicker>();
    // Here the pointer is baked into the lambda and cannot be swapped. The second argument names
    // the owner, which lies inside the template, so a copy has to drop this handler.
    raw->onClick.Add([slot] { ++slot->clicks; }, slot);
    int ownerless = 0;
    raw->onClick.Add([&ownerless] { ++ownerless; });  // owns nothing in the copy: kept
    raw->onClick.Add([mgr] { mgr->clicks += 100; }, mgr);  // owner outside the copy: kept

    // The test needs only the increase, so errors logged earlier do not matter.
    const int errors = Log::Count(LogLevel::Error);
    GameObject* a = Instantiate(tpl);
    GameObject* b = Instantiate(tpl);
    EXPECT_EQ(Log::Count(LogLevel::Error), errors + 2) << "one refused capture per copy";
    // GetComponents lists them in the order they were added: index 0 is the clicker with bound
    // handlers, index 1 the one with captured pointers.
    auto clickers = [](GameObject* copy) { return copy->transform()->Find("Buy")->gameObject()->GetComponents<Clicker>(); };
    clickers(a)[0]->onClick.Invoke();
    clickers(a)[0]->onClick.Invoke();
    clickers(b)[0]->onClick.Invoke();
    EXPECT_EQ(a->GetComponent<Slot>()->clicks, 2);
    EXPECT_EQ(b->GetComponent<Slot>()->clicks, 1);
    EXPECT_EQ(slot->clicks, 0) << "the template's slot is never the target";
    // Both copies kept the handler that acts on the manager, so three clicks in all, two on a and
    // one on b, add 3 x 10.
    EXPECT_EQ(mgr->clicks, 30);
    clickers(a)[1]->onClick.Invoke();
    // Three handlers were added to the source and the refused one is missing from the copy.
    EXPECT_EQ(clickers(a)[1]->onClick.Count(), 2u);
    EXPECT_EQ(slot->clicks, 0);
    EXPECT_EQ(ownerless, 1);
    // The 30 from before plus 100 from the captured manager pointer, which was kept because its
    // owner is not part of the copy.
    EXPECT_EQ(mgr->clicks, 130);

    // A destroyed target drops its bound handler.
    Destroy(a->GetComponent<Slot>());
    rt.Frame(kDt);
    // The count is read after an Invoke, with only the manager's handler left of the two. Had the
    // other stayed, this call would act on a slot that no longer exists.
    clickers(a)[0]->onClick.Invoke();
    EXPECT_EQ(clickers(a)[0]->onClick.Count(), 1u);
}

// One component destroys another object and then throws, both inside its Update. The exception has
// to be logged once, the frame has to go on, and the victim still gets its callbacks at the end.
TEST_F(LifecycleTest, DestroyFromAnotherUpdateAndExceptionsDoNotStopTheFrame) {
    GameObject* victim = GameObject::Create("victim");
    victim->AddComponent<Recorder>()->id = "v";
    GameObject* killer = GameObject::Create("killer");
    // Created after the victim, so the victim's Update has already run when the killer destroys
    // it.
    auto* k = killer->AddComponent<Recorder>();
    k->id = "k";
    k->target = victim;
    k->destroyTargetInUpdate = true;
    k->throwInUpdate = true;
    int exceptionsBefore = Log::Count(LogLevel::Exception);
    rt.Frame(kDt);
    EXPECT_EQ(Log::Count(LogLevel::Exception), exceptionsBefore + 1);
    auto calls = Take();
    // The victim was enabled first, so it updated before the killer ran; then it is destroyed.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "k.LateUpdate"), calls.end()) << "the frame went on";
    // Being last in the list, it comes after the killer's LateUpdate: the destroy requested during
    // Update is completed only when the updates are over.
    EXPECT_EQ(calls.back(), "v.OnDestroy");
    EXPECT_EQ(GameObject::Find("victim"), nullptr);
}

// GetComponent stops finding the component as soon as Destroy returns, before any frame. The
// object's component list is checked after the frame, when the removal is complete.
TEST_F(LifecycleTest, ComponentDestroyRemovesOnlyThatComponent) {
    GameObject* go = GameObject::Create("a");
    auto* r = go->AddComponent<Recorder>();
    auto* a = go->AddComponent<AwakeOnly>();
    EXPECT_EQ(a->awakes, 1);
    Destroy(r);
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
    rt.Frame(kDt);
    EXPECT_EQ(go->GetComponent<AwakeOnly>(), a);
    EXPECT_EQ(go->components().size(), 2u);  // Transform + AwakeOnly
}

// Fixed steps come from scaled game time and Update from frames. 60 frames of 1/60 s are 1 s, so 1
// / 0.02 = 50 steps; with a scale of 0 the 10 frames still update but no step falls due.
TEST_F(LifecycleTest, FixedStepsFollowGameTime) {
    GameObject* go = GameObject::Create("a");
    go->AddComponent<Recorder>();
    for (int i = 0; i < 60; ++i) rt.Frame(kDt);
    auto calls = Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "r.FixedUpdate"), 50) << "1 s of 0.02 s steps";
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "r.Update"), 60);

    Time::setTimeScale(0.f);
    for (int i = 0; i < 10; ++i) rt.Frame(kDt);
    calls = Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "r.FixedUpdate"), 0) << "paused game time";
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "r.Update"), 10);
}

TEST_F(LifecycleTest, SingleLoadKeepsOnlyDontDestroyOnLoadAndWakesBuiltSceneTogether) {
    // Static because a member function of a local class cannot use the automatic variables of the
    // function around it.
    static Ref<GameObject> seenPartner;
    struct Finder : Component {
        RS_COMPONENT(Finder)
    public:
        void Awake() override { seenPartner = GameObject::Find("second"); }
    };
    // The finder is created before its partner. If it woke inside AddComponent, the search would
    // come up empty, so waking has to wait until the builder has returned.
    SceneManager::Register("TestScene", [](Scene&) {
        GameObject::Create("first")->AddComponent<Finder>();
        GameObject::Create("second");
    });
    GameObject* kept = GameObject::Create("kept");
    DontDestroyOnLoad(kept);
    GameObject::Create("dropped")->AddComponent<Recorder>()->id = "d";
    // Lets the dropped object start and update once, so that its old calls can be discarded before
    // the load.
    rt.Frame(kDt);
    Take();

    SceneManager::LoadScene("TestScene");
    EXPECT_NE(GameObject::Find("dropped"), nullptr) << "a load takes effect at the end of the frame";
    rt.Frame(kDt);
    EXPECT_EQ(GameObject::Find("dropped"), nullptr);
    EXPECT_EQ(GameObject::Find("kept"), kept);
    EXPECT_NE(seenPartner.get(), nullptr) << "objects of a built scene wake after all exist";
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "TestScene");
    auto calls = Take();
    ASSERT_GE(calls.size(), 2u);
    // Only the end of the list is compared, since calls from earlier in the load frame may stand
    // before it.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"d.OnDisable", "d.OnDestroy"}));

    int errors = Log::Count(LogLevel::Error);
    // An unknown name is reported inside the call: the error count goes up without a frame being
    // run.
    SceneManager::LoadScene("NoSuchScene");
    EXPECT_EQ(Log::Count(LogLevel::Error), errors + 1);
}

// Separates three things that happen to a replaced scene: it stops being reachable, its callbacks
// run, and its memory is freed. The first two happen in the load frame, the last is spread out by
// a limit per frame.
TEST_F(LifecycleTest, ASingleLoadCallsTheOldSceneBackInItsFrameAndFreesItOverTheFramesAfter) {
    static int freed;
    // The static keeps its value when the test is repeated in one process, so it is reset by hand.
    freed = 0;
    struct Counted : Component {
        RS_COMPONENT(Counted)
    public:
        // Counts real freeing. OnDestroy would not do, as it already runs in the load frame.
        ~Counted() override { ++freed; }
    };
    SceneManager::Register("Fresh", [](Scene&) { GameObject::Create("fresh"); });
    // Three objects a tree, one counted component each: more than one frame's freeing.
    const int trees = static_cast<int>(Runtime::kFreedPerFrame) / 2;
    std::vector<Ref<GameObject>> old;
    for (int i = 0; i < trees; ++i) {
        GameObject* root = GameObject::Create("old");
        GameObject* child = GameObject::Create("child", root->transform());
        GameObject* leaf = GameObject::Create("leaf", child->transform());
        for (GameObject* g : {root, child, leaf}) {
            g->AddComponent<Counted>();
            old.push_back(g);
        }
        // One recorder at the deepest level is enough to show that the callbacks reach the bottom
        // of a tree, and it keeps the expected list short.
        if (i == 0) leaf->AddComponent<Recorder>()->id = "leaf";
    }
    rt.Frame(kDt);
    Take();

    SceneManager::LoadScene("Fresh");
    rt.Frame(kDt);  // the load frame: every callback, nothing freed, nothing reachable
    const auto calls = Take();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()), (std::vector<std::string>{"leaf.OnDisable", "leaf.OnDestroy"}));
    EXPECT_EQ(freed, 0);
    // The objects still occupy memory here, as the zero count above shows, yet references to them
    // already read null.
    for (const Ref<GameObject>& g : old) EXPECT_EQ(g.get(), nullptr);
    EXPECT_EQ(GameObject::Find("old"), nullptr);
    EXPECT_EQ(GameObject::Find("leaf"), nullptr);
    EXPECT_TRUE(FindObjectsOfType<Counted>(true).empty());
    EXPECT_NE(GameObject::Find("fresh"), nullptr);
    // Game objects are counted, not trees or components: three a tree, although one leaf carries
    // two components.
    EXPECT_EQ(rt.unfreedCount(), static_cast<size_t>(3 * trees));

    rt.Frame(kDt);  // the new scene's first frame (its Starts) is spared too
    EXPECT_EQ(freed, 0);
    rt.Frame(kDt);
    EXPECT_EQ(freed, static_cast<int>(Runtime::kFreedPerFrame));
    rt.Frame(kDt);
    // The second freeing frame takes what the limit left over.
    EXPECT_EQ(freed, 3 * trees);
    EXPECT_EQ(rt.unfreedCount(), 0u);
    // Freeing makes no further callbacks; the leaf had its OnDisable and OnDestroy in the load
    // frame.
    EXPECT_TRUE(Take().empty());
}

// Destroyed objects are called back in the frame of the destroy; a batch of many hierarchies (a
// whole crowd) is freed over the frames after it, a few in the frame itself.
TEST_F(LifecycleTest, AManyRootedDestroyIsFreedOverTheFramesAfterAndAFewRootsAtOnce) {
    static int freed;
    struct Counted : Component {
        RS_COMPONENT(Counted)
    public:
        ~Counted() override { ++freed; }
    };
    // The first size is one root short of the threshold, so it is freed at once. The second has
    // 2N/3 roots of two objects for a limit of N, or 4N/3 objects, too many for a single frame.
    for (size_t roots : {Runtime::kBuriedFromRoots - 1, 2 * Runtime::kFreedPerFrame / 3}) {
        SCOPED_TRACE(std::to_string(roots) + " roots");
        freed = 0;
        std::vector<Ref<GameObject>> crowd;
        for (size_t i = 0; i < roots; ++i) {
            GameObject* root = GameObject::Create("walker");
            root->AddComponent<Counted>();
            GameObject::Create("model", root->transform())->AddComponent<Counted>();
            crowd.push_back(root);
        }
        // The recorder sits on a child, while Destroy is called on roots only, so the callbacks
        // must come down through the hierarchy.
        crowd.front()->transform()->GetChild(0)->gameObject()->AddComponent<Recorder>()->id = "model";
        rt.Frame(kDt);
        Take();
        for (const Ref<GameObject>& g : crowd) Destroy(g.get());
        rt.Frame(kDt);
        // The whole list is compared: destroyed before the frame began, the object gets no Update
        // in it.
        EXPECT_EQ(Take(), (std::vector<std::string>{"model.OnDisable", "model.OnDestroy"}));
        for (const Ref<GameObject>& g : crowd) EXPECT_EQ(g.get(), nullptr);
        EXPECT_EQ(GameObject::Find("walker"), nullptr);
        EXPECT_TRUE(FindObjectsOfType<Counted>(true).empty());
        // Worked out from the constants, so the expectations follow if either of them is changed.
        const bool buried = roots >= Runtime::kBuriedFromRoots;
        EXPECT_EQ(freed, buried ? 0 : static_cast<int>(2 * roots));
        EXPECT_EQ(rt.unfreedCount(), buried ? 2 * roots : 0u);
        // 4N/3 objects need two frames of freeing, which leaves room for one frame that frees
        // nothing.
        for (int i = 0; i < 3; ++i) rt.Frame(kDt);
        EXPECT_EQ(freed, static_cast<int>(2 * roots));
        EXPECT_EQ(rt.unfreedCount(), 0u);
    }
}

// Removes one child, then every second one of 50 roots, so that gaps open all along the root list.
// The survivors must still be counted and found.
TEST_F(LifecycleTest, DestroyingAChildLeavesTheParentAndMassDestroyKeepsRootsConsistent) {
    GameObject* parent = GameObject::Create("p");
    GameObject* a = GameObject::Create("a", parent->transform());
    GameObject::Create("b", parent->transform());
    Destroy(a);
    rt.Frame(kDt);
    ASSERT_EQ(parent->transform()->childCount(), 1);
    EXPECT_EQ(parent->transform()->GetChild(0)->gameObject()->name, "b");

    std::vector<GameObject*> crowd;
    for (int i = 0; i < 50; ++i) crowd.push_back(GameObject::Create("c" + std::to_string(i)));
    // After the next frame the even entries of crowd point to freed objects; only odd ones may be
    // used.
    for (int i = 0; i < 50; i += 2) Destroy(crowd[i]);
    rt.Frame(kDt);
    size_t roots = SceneManager::GetActiveScene()->roots().size();
    EXPECT_EQ(roots, 26u);  // p + the 25 odd ones
    EXPECT_EQ(GameObject::Find("c1"), crowd[1]);
    EXPECT_EQ(GameObject::Find("c0"), nullptr);
}

// Two cases in which less happens than usual: a copy made under an inactive parent stays asleep
// until the parent is activated, and an additive load leaves the active scene and its objects in
// place.
TEST_F(LifecycleTest, InstantiateUnderInactiveParentWaitsAndAdditiveLoadKeepsTheActiveScene) {
    GameObject* tpl = GameObject::CreateTemplate("t");
    tpl->AddComponent<Recorder>()->id = "t";
    GameObject* shelf = GameObject::Create("shelf");
    shelf->SetActive(false);
    GameObject* copy = Instantiate(tpl, shelf->transform());
    EXPECT_TRUE(Take().empty()) << "nothing wakes under an inactive parent";
    shelf->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"t.Awake", "t.OnEnable"}));
    EXPECT_EQ(copy->transform()->parent(), shelf->transform());

    SceneManager::Register("Extra", [](Scene&) { GameObject::Create("extraRoot")->AddComponent<Recorder>()->id = "x"; });
    Scene* before = SceneManager::GetActiveScene();
    SceneManager::LoadScene("Extra", LoadSceneMode::Additive);
    rt.Frame(kDt);
    EXPECT_EQ(SceneManager::GetActiveScene(), before);
    EXPECT_NE(GameObject::Find("shelf"), nullptr) << "an additive load destroys nothing";
    ASSERT_NE(SceneManager::GetSceneByName("Extra"), nullptr);
    EXPECT_NE(GameObject::Find("extraRoot"), nullptr);
    // Discards the wake-up calls of the loaded root, so that the list below holds only what the
    // unload causes.
    Take();
    // Unlike a load by LoadScene, this takes effect inside the call: the object is gone and called
    // back with no frame in between.
    SceneManager::UnloadScene("Extra");
    EXPECT_EQ(GameObject::Find("extraRoot"), nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"x.OnDisable", "x.OnDestroy"}));
}

TEST_F(LifecycleTest, OnlyTheLastSingleLoadOfAFrameIsBuilt) {
    // The builder lambda captures nothing, so the counter it raises has to be static; the next
    // line resets it for repeated runs.
    static int builds = 0;
    builds = 0;
    SceneManager::Register("Counted", [](Scene&) { ++builds; });
    SceneManager::LoadScene("Counted");
    SceneManager::LoadScene("Counted");
    rt.Frame(kDt);
    EXPECT_EQ(builds, 1) << "the first load would be destroyed by the second at once";
}

// The finders answer from a cache until the structure changes: after every kind of change (and
// from inside callbacks) the answer must equal a fresh scan, for both the active-only and the
// include-inactive form.
TEST_F(LifecycleTest, FindObjectsOfTypeFollowsEveryStructureChange) {
    // Runs a finder in the middle of AddComponent, when the structure has just changed and an
    // answer kept from before would be out of date.
    struct Probe : Component {
        RS_COMPONENT(Probe)
    public:
        size_t seenInAwake = 0;
        void Awake() override { seenInAwake = FindObjectsOfType<AwakeOnly>(true).size(); }
    };
    int step = 0;
    // Compares the finders with an uncached scan. It is called after each change, so a kind of
    // change that fails to drop the cached answer shows up under its step number.
    auto same = [&] {
        ++step;
        for (bool inactive : {false, true}) {
            auto all = detail::ScanObjectsOfType<AwakeOnly>(inactive);
            // The first alone (a walk that stops there) before the list, asked twice, then the list.
            for (int twice = 0; twice < 2; ++twice)
                EXPECT_EQ(FindObjectOfType<AwakeOnly>(inactive), all.empty() ? nullptr : all.front())
                    << "after step " << step << (inactive ? " (inactive too)" : "");
            EXPECT_EQ(FindObjectsOfType<AwakeOnly>(inactive), all) << "after step " << step << (inactive ? " (inactive too)" : "");
            // Asked again now that the full list has been requested, since the single form may
            // then be answered from that list.
            EXPECT_EQ(FindObjectOfType<AwakeOnly>(inactive), all.empty() ? nullptr : all.front());
        }
    };
    same();
    GameObject* a = GameObject::Create("a");
    same();
    auto* ca = a->AddComponent<AwakeOnly>();
    same();
    GameObject* b = GameObject::Create("b");
    b->AddComponent<AwakeOnly>();
    GameObject* c = GameObject::Create("c", b->transform());
    c->AddComponent<AwakeOnly>();
    same();
    // There are only two roots, so an index of 5 means the end.
    a->transform()->SetSiblingIndex(5);  // order changes: b's first now
    same();
    EXPECT_EQ(FindObjectOfType<AwakeOnly>(), b->GetComponent<AwakeOnly>());
    b->SetActive(false);
    same();
    // Switching b off hides its child c as well, which leaves only the component on a.
    EXPECT_EQ(FindObjectsOfType<AwakeOnly>().size(), 1u);
    // Moves c from an inactive parent to an active one, so both the order and the active-only
    // answer change.
    c->transform()->SetParent(a->transform(), false);
    same();
    b->SetActive(true);
    same();
    // Checked before and after the frame that frees it: the component must be missing from the
    // answer as soon as it is destroyed, not only once it is freed.
    Destroy(ca);
    same();
    rt.Frame(kDt);  // frees it
    same();
    GameObject* copy = Instantiate(c);
    same();
    EXPECT_EQ(FindObjectsOfType<AwakeOnly>(true).size(), 3u);  // b, c, the copy
    DontDestroyOnLoad(b);
    same();
    // A component that looks in its own Awake already sees its object's others and itself.
    GameObject* d = GameObject::Create("d");
    d->AddComponent<AwakeOnly>();
    // The four are on b, c, the copy and d itself.
    EXPECT_EQ(d->AddComponent<Probe>()->seenInAwake, 4u);
    Destroy(copy);
    same();
    SceneManager::Register("FinderScene", [](Scene&) { GameObject::Create("e")->AddComponent<AwakeOnly>(); });
    // Loads without waiting for the end of a frame. Objects a, c and d go with the old scene,
    // while b was marked to stay.
    SceneManager::LoadSceneNow("FinderScene");
    same();
    // Kept b (and its child c moved away earlier) plus the new scene's e.
    EXPECT_EQ(FindObjectsOfType<AwakeOnly>(true).size(), 2u);
}
