// The rating words over departing vehicles and the vehicle's money label.
#include <gtest/gtest.h>

#include "content/ui/CanvasContent.h"
#include "economy/Extensions.h"
#include "economy/MoneyPopUp.h"
#include "economy/PopUpText.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/render/TextMesh.h"
#include "game/ABTestManager.h"
#include "game/GameController.h"

using namespace engine;

namespace {

constexpr float kDt = 1.f / 60.f;

class PopUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears the static game state that an earlier test may have left.
        GameController::ResetStaticState();
        std::string error;
        // Resources::Load finds the PopUps prefabs through this registration. If it fails, the
        // fatal assertion also keeps the test body from running.
        ASSERT_TRUE(content::RegisterCanvasContent(error)) << error;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt.Frame(kDt);
    }
    // The INSANE word created over a vehicle, as the departure does.
    economy::InsanePopUpText* Insane(int comboPlusOne) {
        GameObject* vehicle = GameObject::Create("Bus");
        // The word is a child of the vehicle, so its local position is relative to it.
        GameObject* word = Instantiate(Resources::Load("PopUps/INSANE"), vehicle->transform());
        auto* text = word->GetComponent<economy::InsanePopUpText>();
        text->Init(comboPlusOne);
        return text;
    }
    Runtime rt;
};

}  // namespace

TEST_F(PopUpTest, InsaneWordShowsTheComboFromTheSecondOnwards) {
    struct Case {
        int combo;
        bool counted, confetti;
        const char* text;
    };
    // The argument is the combo plus one: 1 is a first INSANE and shows only the stars, 2 adds the
    // count, and from 3 on the confetti joins in.
    const Case cases[] = {{1, false, false, ""}, {2, true, false, "X2"}, {3, true, true, "X3"}, {4, true, true, "X4"}};
    for (const Case& c : cases) {
        auto* w = Insane(c.combo);
        EXPECT_TRUE(w->m_StarParticles->activeSelf());
        EXPECT_EQ(w->m_ComboTxt->gameObject()->activeSelf(), c.counted) << c.combo;
        EXPECT_EQ(w->m_ConfettisParticles->activeSelf(), c.confetti) << c.combo;
        if (c.counted) {
            EXPECT_EQ(w->m_ComboTxt->text, c.text);
        }
    }
}

TEST_F(PopUpTest, CounterCohortsNeverShowTheComboCount) {
    // Each round sets exactly one of the two flags, so either alone must hide the count and the
    // confetti.
    for (int cohort = 0; cohort < 2; ++cohort) {
        auto* ab = GameObject::Create("AB")->AddComponent<ABTestManager>();
        ab->flags.CounterTestingAmazingPopUp = cohort == 0;
        ab->flags.CounterVersion = cohort == 1;
        // 4 would show both the count and the confetti without the flags, as in the test above.
        auto* w = Insane(4);
        EXPECT_TRUE(w->m_StarParticles->activeSelf());
        EXPECT_FALSE(w->m_ComboTxt->gameObject()->activeSelf()) << cohort;
        EXPECT_FALSE(w->m_ConfettisParticles->activeSelf()) << cohort;
        Destroy(ab->gameObject());
        // Lets the destruction take effect before the next round creates its own manager.
        Frames(1);
    }
}

TEST_F(PopUpTest, WordRisesFromNothingAndGoes) {
    GameObject* vehicle = GameObject::Create("Bus");
    GameObject* word = Instantiate(Resources::Load("PopUps/GOOD"), vehicle->transform());
    word->GetComponent<economy::PopUpText>()->Init(1);
    Frames(1);
    EXPECT_LT(word->transform()->localScale().x, 0.5f);
    // 21 frames, 0.35 s, are enough for the word to reach full size and its height of 7.
    Frames(20);
    EXPECT_NEAR(word->transform()->localScale().x, 1.f, 1e-4f);
    EXPECT_NEAR(word->transform()->localPosition().y, 7.f, 1e-4f);
    // The Ref turns null once the object is destroyed; the raw pointer would dangle and could not
    // be asked.
    Ref<GameObject> ref = word;
    Frames(120);  // it has its lifetime, then goes
    EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(PopUpTest, MoneyLabelColoursByFactorAndFactorOneChangesNothing) {
    GameObject* vehicle = GameObject::Create("Bus");
    GameObject* go = GameObject::Create("Money", vehicle->transform());
    auto* label = go->AddComponent<TextMesh>();
    auto* money = go->AddComponent<economy::MoneyPopUp>();
    money->MoneyCount = label;
    money->Init(6.f);
    EXPECT_FLOAT_EQ(go->transform()->localPosition().z, -5.1f);
    money->UpdateMoney(1250);
    EXPECT_EQ(label->text, "1,25k");

    const glm::vec4 before = label->color;
    // The amount differs from the 1250 on show, so a label that took it over would be noticed.
    money->ShowMultiplier(1, 99999);
    // Waits longer than the 33 frames a pulse is given below, so a late change of text or scale
    // would show too.
    Frames(40);
    EXPECT_EQ(label->text, "1,25k");
    EXPECT_EQ(label->color, before);
    EXPECT_EQ(label->transform()->localScale(), glm::vec3(1.f));

    struct Case {
        int factor;
        glm::vec4 color;
    };
    const Case cases[] = {{0, money->FailColor}, {2, money->PerfectColor}, {4, money->InsaneColor}};
    for (const Case& c : cases) {
        // The amount follows the factor, so each case ends on another text: 0, 5k and 10k.
        money->ShowMultiplier(c.factor, 2500.0 * c.factor);
        // The colour has to change at once, before a frame has run; the new text is only expected
        // once the pulse is over.
        EXPECT_EQ(label->color, c.color) << c.factor;
        Frames(3);
        EXPECT_GT(label->transform()->localScale().x, 1.f);  // the pulse
        Frames(30);
        EXPECT_EQ(label->text, economy::Extensions::ToShortString(2500.0 * c.factor));
        EXPECT_NEAR(label->transform()->localScale().x, 1.f, 1e-4f);
    }
}
