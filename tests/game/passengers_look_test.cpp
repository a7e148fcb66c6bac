// People: model variants, colours, skins and the upgrade animation.
#include <gtest/gtest.h>

#include <memory>

#include "economy/MoneyManager.h"
#include "engine/render/Animator.h"
#include "engine/render/MeshRenderer.h"
#include "passengers_stage.h"

using namespace passengers_test;
using economy::SkinParameter;
using passengers::People;

namespace {

// Gives the tests a skin whose expected worth they can work out themselves, as GetReward of the
// same base reward and level. The skin is shared, so a test can raise its level after passengers
// are wearing it.
std::shared_ptr<SkinParameter::Skin> MakeSkin(const std::string& id, GameObject* tpl, double baseReward, int level) {
    auto s = std::make_shared<SkinParameter::Skin>();
    s->id = id;
    s->skin = tpl;
    s->baseReward = baseReward;
    s->level = level;
    s->maxLevel = 10;
    s->unlocked = true;
    return s;
}

// Runs both variants in turn on one passenger, so the second pass also proves that the variant
// shown first is hidden again. Material 1 carries the body colour and material 2 the head colour,
// taken from the F pair for variant 1 and the M pair for variant 0.
TEST_F(PassengerStage, ChangeModelShowsOneVariantAndChangeColorPaintsBodyAndHead) {
    spawner->SpawnWayfolk(1, 0);
    People* p = spawner->peopleList[0].get();
    Transform* holder = p->modelTf.get();
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(holder->childCount(), 2);
    for (int idx : {0, 1}) {
        p->ChangeModel(idx);
        p->ChangeColor();
        EXPECT_EQ(p->modelIdx, idx);
        EXPECT_EQ(holder->GetChild(idx)->gameObject()->activeSelf(), true);
        EXPECT_EQ(holder->GetChild(1 - idx)->gameObject()->activeSelf(), false);
        auto mats = holder->GetChild(idx)->gameObject()->GetComponent<engine::MeshRenderer>()->materials();
        ASSERT_EQ(mats.size(), 3u);
        EXPECT_EQ(mats[1]->color, idx == 1 ? p->insideColorF : p->insideColorM);
        EXPECT_EQ(mats[2]->color, idx == 1 ? p->headColorF : p->headColorM);
    }
    // Per-passenger instances: the template's shared materials keep their colours.
    People* other = spawner->SpawnAt({3.f, 0.6f, 0.f});
    auto shared = other->modelTf->GetChild(0)->gameObject()->GetComponent<engine::MeshRenderer>()->sharedMaterials;
    // Compares material pointers, not colours: two passengers may have the same colour, but
    // painting one must not reach a material another one shares.
    EXPECT_NE(shared[1].get(), holder->GetChild(0)->gameObject()->GetComponent<engine::MeshRenderer>()->materials()[1].get());
}

TEST_F(PassengerStage, SkinIdIsEmptyWithoutASkin) {
    People* p = spawner->SpawnAt({0.f, 0.6f, 0.f});
    EXPECT_EQ(p->skinId(), "");
    EXPECT_EQ(p->moneyValue, 0.0);
}

TEST_F(PassengerStage, SetSkinSetsTheWorthAndOptionallyTheSkinsModels) {
    // A skin template whose models are told apart by name.
    GameObject* skinPf = content::CreatePassengerTemplate(content::PassengerLooks()[3], 3);
    // Renames both variants because the skin's models would otherwise be hard to tell from the
    // passenger's own, whose first variant is called "Man".
    skinPf->transform()->Find("Model")->GetChild(0)->gameObject()->name = "SkinMan";
    skinPf->transform()->Find("Model")->GetChild(1)->gameObject()->name = "SkinWoman";
    auto skin = MakeSkin("punk", skinPf, 1.0, 7);

    People* p = spawner->SpawnAt({0.f, 0.6f, 0.f});
    Transform* holder = p->modelTf.get();
    // Variant 1 is chosen before any skin is set, so the checks after the model swap can show that
    // the choice survives it.
    p->ChangeModel(1);
    // With false only the id and the worth change; the figure keeps its own models.
    p->SetSkin(skin, false);
    EXPECT_EQ(p->skinId(), "punk");
    EXPECT_EQ(p->moneyValue, economy::MoneyManager::GetReward(1.0, 7));
    EXPECT_EQ(holder->GetChild(0)->gameObject()->name, "Man");

    p->SetSkin(skin, true);
    Frames(1);  // replaced parts are freed at the end of the frame
    // The passenger keeps its own holder and now wears the skin's variants, still variant 1.
    EXPECT_EQ(p->modelTf.get(), holder);
    EXPECT_EQ(p->transform()->GetChild(0), holder);
    ASSERT_EQ(holder->childCount(), 2);
    EXPECT_EQ(holder->GetChild(0)->gameObject()->name, "SkinMan");
    EXPECT_EQ(holder->GetChild(1)->gameObject()->name, "SkinWoman");
    EXPECT_FALSE(holder->GetChild(0)->gameObject()->activeSelf());
    EXPECT_TRUE(holder->GetChild(1)->gameObject()->activeSelf());
    // Counts the direct children called "Model": a skin holder added beside the old one, instead
    // of its variants moving into it, would make this 2.
    int models = 0;
    for (Transform* c : p->transform()->children()) models += c->gameObject()->name == "Model";
    EXPECT_EQ(models, 1);
    // Only one body and one behaviour on the figure.
    EXPECT_EQ(p->gameObject()->GetComponentsInChildren<engine::Rigidbody>(true).size(), 1u);
    EXPECT_EQ(p->gameObject()->GetComponentsInChildren<People>(true).size(), 1u);
}

// Four waiting and two aboard share one peopleList of six. Even indices wear skin a and odd ones
// b, so an upgrade of a must change three passengers and leave three alone.
TEST_F(PassengerStage, UpgradingASkinRefreshesEveryPassengerWearingItAboardOrNot) {
    auto a = MakeSkin("a", personPf, 2.0, 1);
    auto b = MakeSkin("b", personPf, 2.0, 1);
    spawner->SpawnWayfolk(4, 0);
    TestBus bus = BuildBus(kBusPos);
    Frames(1);
    spawner->AddWayfolkTo(bus.vm, 2);
    Frames(1);
    auto& list = spawner->peopleList;
    ASSERT_EQ(list.size(), 6u);
    for (size_t i = 0; i < list.size(); ++i) list[i]->SetSkin(i % 2 ? b : a, false);
    const double before = list[0]->moneyValue;

    // Raising the level does not touch the worth each passenger already stores; UpdatePeopleSkins
    // has to find the wearers by id and work it out again. Wearers of b stay at the level 1
    // reward.
    a->level = 5;
    spawner->UpdatePeopleSkins("a");
    Frames(1);  // the animator takes the trigger in LateUpdate
    for (auto& r : list) {
        const bool wearsA = r->skinId() == "a";
        EXPECT_EQ(r->moneyValue, economy::MoneyManager::GetReward(2.0, wearsA ? 5 : 1));
        EXPECT_EQ(r->animator->GetCurrentStateName(0), wearsA ? "Upgrade" : "Idle");
    }
    EXPECT_LT(before, list[0]->moneyValue);
    // The animation plays once: a second upgrade while it plays sets no new trigger.
    spawner->UpdatePeopleSkins("a");
    // No frame runs between the second call and this check, so a newly set trigger would still be
    // pending here and be seen.
    EXPECT_FALSE(list[0]->animator->GetTrigger("Upgrade"));
    // It settles back after 0.5 s.
    Frames(40);
    // 40 frames at 60 per second are about 0.67 s, enough for the 0.5 s animation to end.
    EXPECT_EQ(list[0]->animator->GetCurrentStateName(0), "Idle");
}

TEST_F(PassengerStage, UnlockingASkinRedressesOnlyTheWaitingPassengers) {
    GameObject* punkPf = content::CreatePassengerTemplate(content::PassengerLooks()[2], 2);
    punkPf->transform()->Find("Model")->GetChild(0)->gameObject()->name = "PunkMan";
    auto owned = MakeSkin("punk", punkPf, 3.0, 2);
    spawner->SpawnWayfolk(3, 0);
    TestBus bus = BuildBus(kBusPos);
    Frames(1);
    spawner->AddWayfolkTo(bus.vm, 2);
    Frames(1);

    // The first flag decides whether passengers aboard are included: false leaves the two in the
    // bus without a skin and with a worth of 0. A list of one skin makes the outcome certain for
    // the three who wait.
    spawner->ChangePeopleSkins(false, true, {owned});
    Frames(1);
    for (auto& r : spawner->peopleList) {
        const bool waiting = !r->insideVehicle;
        EXPECT_EQ(r->skinId(), waiting ? "punk" : "");
        EXPECT_EQ(r->moneyValue, waiting ? economy::MoneyManager::GetReward(3.0, 2) : 0.0);
        EXPECT_EQ(r->modelTf->GetChild(0)->gameObject()->name, waiting ? "PunkMan" : "Man");
    }
    // Both ways: everyone wears it.
    spawner->ChangePeopleSkins(true, true, {owned});
    for (auto& r : spawner->peopleList) EXPECT_EQ(r->skinId(), "punk");
    // Without owned skins nothing changes.
    spawner->ChangePeopleSkins(true, true, {});
    // An empty list must keep the skins already worn, not clear them.
    for (auto& r : spawner->peopleList) EXPECT_EQ(r->skinId(), "punk");
}

TEST_F(PassengerStage, MultiplierParticlesFollowTheMoneyMultiplier) {
    auto* money = GameObject::Create("Money")->AddComponent<economy::MoneyManager>();
    spawner->SpawnWayfolk(2, 0);
    Frames(2);
    People* p = spawner->peopleList[0].get();
    ASSERT_TRUE(p->MultiplierParticles);
    EXPECT_FALSE(p->MultiplierParticles->activeSelf());
    // The multiplier is written straight to the field, so the passenger has to pick up the change
    // in its own next frame. At 2 the particles show, and back at 1 they hide.
    money->m_CurrentMultiplierValue = 2.f;
    Frames(1);
    EXPECT_TRUE(p->MultiplierParticles->activeSelf());
    money->m_CurrentMultiplierValue = 1.f;
    Frames(1);
    EXPECT_FALSE(p->MultiplierParticles->activeSelf());
}

TEST_F(PassengerStage, RandomMoveHopsAndAPressPutsTheFigureBackDown) {
    spawner->SpawnWayfolk(1, 0);
    TestBus b = StandingBus();
    People* p = spawner->peopleList[0].get();
    // Height before the hop, which the press must restore exactly; otherwise the passenger would
    // be left hanging at its mid-hop height.
    const float base = p->transform()->position().y;
    p->RandomMove();
    EXPECT_TRUE(p->isMoving);
    Frames(9);  // 0.15 s into the 0.3 s rise
    EXPECT_GT(p->transform()->position().y, base);
    Press();
    // One frame is enough for the press to cancel the hop, long before the 0.3 s rise would have
    // finished.
    Frames(1);
    EXPECT_FALSE(p->isMoving);
    EXPECT_FLOAT_EQ(p->transform()->position().y, base);
    (void)b;
}

}  // namespace
