// The animator's state machine: triggers, bools, exit times, Play, and procedural clips.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/Animator.h"

using namespace engine;

namespace {

// The vehicle's brake: Idle --Brake--> Brake (a 0.5 s forward dip) --end--> Idle.
AnimatorControllerPtr BrakeController() {
    auto c = std::make_shared<AnimatorController>();
    c->layer().AddState("Idle");
    c->layer().AddState("Brake", AnimationClip::Procedural("Brake", 0.5f, [](float t) {
        AnimationClip::Pose p;
        p.euler.x = 8.f * std::sin(t * 3.14159265f);
        return p;
    }, "Body"));
    c->AddTriggerTransition("Idle", "Brake", "Brake");
    c->AddExitTransition("Brake", "Idle");
    // A chest: Closed --Open=true--> Opening --end--> Open (holds).
    auto& lid = c->layers.emplace_back();
    lid.name = "Lid";
    lid.AddState("Closed", AnimationClip::Rest("Closed", "Lid"));
    lid.AddState("Opening", AnimationClip::Procedural("Opening", 0.4f, [](float t) {
        AnimationClip::Pose p;
        p.euler.x = -100.f * t;
        return p;
    }, "Lid"));
    lid.AddState("Open");
    c->AddBoolTransition("Closed", "Opening", "Open", true, 1);
    c->AddExitTransition("Opening", "Open", 1);
    c->AddBoolTransition("Open", "Closed", "Open", false, 1);
    return c;
}

}  // namespace

TEST(Animator, TriggerPlaysTheClipAndReturns) {
    Runtime rt;
    GameObject* bus = GameObject::Create("bus");
    GameObject* body = GameObject::Create("Body", bus->transform());
    body->transform()->SetLocalPosition({0, 1, 0});
    GameObject::Create("Lid", bus->transform());
    auto* anim = bus->AddComponent<Animator>(BrakeController());
    const float dt = 1.f / 60.f;

    rt.Frame(dt);
    EXPECT_TRUE(anim->IsInState("Idle"));
    EXPECT_EQ(anim->GetCurrentStateName(1), "Closed");

    body->transform()->SetLocalScale({1.2f, 1.2f, 1.2f});  // game code owns the scale (the swell)
    anim->SetTrigger("Brake");
    rt.Frame(dt);
    EXPECT_EQ(anim->GetCurrentStateName(0), "Brake");
    EXPECT_FALSE(anim->GetTrigger("Brake"));  // consumed
    for (int i = 0; i < 14; ++i) rt.Frame(dt);  // 0.25 s: the dip is at its deepest
    EXPECT_NEAR(body->transform()->localEulerAngles().x, 8.f, 0.3f);
    EXPECT_EQ(body->transform()->localPosition(), glm::vec3(0, 1, 0));  // offsets are relative to rest
    body->transform()->SetLocalScale({1.3f, 1.3f, 1.3f});
    rt.Frame(dt);
    EXPECT_EQ(body->transform()->localScale(), glm::vec3(1.3f));  // a rotation clip leaves it alone
    for (int i = 0; i < 15; ++i) rt.Frame(dt);
    EXPECT_TRUE(anim->IsInState("Idle"));
    EXPECT_NEAR(body->transform()->localEulerAngles().x, 0.f, 0.01f);

    // A trigger nobody listens to in this state stays set; ResetTrigger clears it.
    anim->SetTrigger("Nothing");
    rt.Frame(dt);
    EXPECT_TRUE(anim->GetTrigger("Nothing"));
    anim->ResetTrigger("Nothing");
    EXPECT_FALSE(anim->GetTrigger("Nothing"));
}

TEST(Animator, BoolOpensAndHoldsPlayJumpsAndDisablingRestarts) {
    Runtime rt;
    GameObject* chest = GameObject::Create("chest");
    GameObject::Create("Body", chest->transform());
    GameObject* lid = GameObject::Create("Lid", chest->transform());
    auto* anim = chest->AddComponent<Animator>(BrakeController());
    const float dt = 1.f / 60.f;
    anim->SetBool("Open", true);
    EXPECT_TRUE(anim->GetBool("Open"));
    rt.Frame(dt);
    EXPECT_EQ(anim->GetCurrentStateName(1), "Opening");
    for (int i = 0; i < 30; ++i) rt.Frame(dt);
    EXPECT_EQ(anim->GetCurrentStateName(1), "Open");
    EXPECT_NEAR(glm::degrees(glm::angle(lid->transform()->localRotation())), 100.f, 0.5f);
    anim->SetBool("Open", false);
    rt.Frame(dt);
    EXPECT_EQ(anim->GetCurrentStateName(1), "Closed");

    anim->Play("Brake");
    EXPECT_TRUE(anim->IsInState("Brake"));
    anim->Play("NoSuchState");  // logged, state kept
    EXPECT_TRUE(anim->IsInState("Brake"));

    // Open again, then the chest is reset by switching its animator off and on: it starts over
    // in the default state, whose rest clip closes the lid.
    anim->SetBool("Open", true);
    for (int i = 0; i < 30; ++i) rt.Frame(dt);
    EXPECT_EQ(anim->GetCurrentStateName(1), "Open");
    anim->SetBool("Open", false);
    anim->SetEnabled(false);
    rt.Frame(dt);
    EXPECT_GT(glm::degrees(glm::angle(lid->transform()->localRotation())), 90.f);  // left as it was
    anim->SetEnabled(true);
    rt.Frame(dt);
    EXPECT_TRUE(anim->IsInState("Idle"));
    EXPECT_EQ(anim->GetCurrentStateName(1), "Closed");
    EXPECT_NEAR(glm::degrees(glm::angle(lid->transform()->localRotation())), 0.f, 0.01f);

    // A controller swapped in at run time (same layer count, fewer states) starts in its own
    // default states rather than indexing the old ones.
    auto single = std::make_shared<AnimatorController>();
    single->layer().AddState("Only");
    single->layers.emplace_back().AddState("Other");
    anim->Play("Brake");
    anim->controller = single;
    rt.Frame(dt);
    EXPECT_EQ(anim->GetCurrentStateName(0), "Only");
    EXPECT_EQ(anim->GetCurrentStateName(1), "Other");
}
