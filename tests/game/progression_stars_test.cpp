// Stars for a won level, the draw of a chest's hand, and granting or discarding it.
#include <set>

#include "economy/StarChestManager.h"
#include "progression_fixture.h"

using economy::EMultiplierPopUpType;
using economy::StarChestManager;
using namespace progression_test;

namespace {

// Tests the star chest manager by itself, with no window or shop. A test starts it on a saved star
// count, then either completes a level through GameController to earn stars or calls Draw to get a
// hand. Draw plays the part of the filled star bar and listens for the hand that the manager
// announces. OnStarCardContinue then grants that hand or throws it away, and the results are read
// from the inventory and Prefs.
class StarsTest : public Stage {
protected:
    // The saved count has to be in Prefs, and the chest size set, before the frame runs, because
    // the manager picks up its count when it is first enabled.
    StarChestManager* MakeManager(int savedStars = 0, int chestSize = 10) {
        engine::Prefs::SetInt(StarChestManager::c_STAR_CHEST_ID, savedStars);
        auto* m = engine::GameObject::Create("StarChestManager")->AddComponent<StarChestManager>();
        m->m_StarChestData.m_StarChestCount = chestSize;
        Frames(1);  // first enabled: reads the saved count and listens
        return m;
    }
    // Relies on the event being raised inside OnStarFillComplete; if none is, the hand comes back
    // empty. The listener writes to a local variable, so it must be removed before returning.
    std::vector<economy::PickedSkinData> Draw(StarChestManager* m) {
        std::vector<economy::PickedSkinData> hand;
        int id = m->OnStarChestReached.Add([&](const std::vector<economy::PickedSkinData>& h) { hand = h; });
        m->OnStarFillComplete();
        m->OnStarChestReached.Remove(id);
        return hand;
    }
};

}  // namespace

TEST_F(StarsTest, StarsByTheWorstRatingOfTheLevel) {
    using T = EMultiplierPopUpType;
    struct Case {
        std::vector<T> ratings;
        int stars;
    };
    // One BAD gives 1 star however good the rest are, a GOOD as the worst gives 2, and anything
    // better gives 3. A level without ratings counts as 3.
    const Case cases[] = {
        {{T::AMAZING, T::BAD, T::PERFECT}, 1}, {{T::BAD, T::GOOD}, 1}, {{T::INSANE, T::GOOD}, 2},
        {{T::PERFECT, T::AMAZING}, 3},         {{}, 3},
    };
    for (const Case& c : cases) {
        StarChestManager* m = MakeManager(0);
        for (T t : c.ratings) m->AddMultiplier(t);
        GameController::SetState(GameState::LevelCompleted);
        EXPECT_EQ(m->StarCountIncrement(), c.stars);
        EXPECT_EQ(m->CurrentStarCount(), c.stars);
        EXPECT_EQ(engine::Prefs::GetInt(StarChestManager::c_STAR_CHEST_ID), c.stars);
        EXPECT_TRUE(m->Multipliers().empty());  // emptied only at the level's end
        // The game state is static and outlives the manager, so it is put back for the next case
        // to enter LevelCompleted afresh. The old manager is destroyed so that it no longer takes
        // part.
        GameController::SetState(GameState::Starting);
        engine::Destroy(m->gameObject());
        Frames(1);
    }
}

TEST_F(StarsTest, AFullChestCapsTheIncrementAndTheWinScreenClosingResetsIt) {
    StarChestManager* m = MakeManager(9, 10);
    GameController::SetState(GameState::LevelCompleted);  // a 3-star level
    // 9 saved stars plus 3 would overfill a chest of 10, so only 1 is added.
    EXPECT_EQ(m->StarCountIncrement(), 1);
    EXPECT_EQ(m->CurrentStarCount(), 10);
    EXPECT_EQ(m->GetPreviousStarCount(), 9);
    EXPECT_TRUE(m->CheckCurrentStarCount());
    EXPECT_FLOAT_EQ(m->GetNormalizedStarCount(), 1.f);
    m->OnWinScreenClose();
    EXPECT_EQ(m->StarCountIncrement(), 0);
}

TEST_F(StarsTest, GrantedLevelsStayBelowTheUpperBoundAndTheRoomLeft) {
    // Only the default skin is owned and nothing follows it: every card upgrades it.
    auto* inv = MakeInventory({{"a", 10, 1, 11, true}});
    StarChestManager* m = MakeManager(10);
    // Three cards, each worth at least 1 level and fewer than 3: the upper bound is exclusive.
    m->m_StarCardsData = {3, 1, 3};
    std::set<int> seen;
    for (int i = 0; i < 60; ++i)
        for (const auto& d : Draw(m)) seen.insert(d.m_PickedCount);
    EXPECT_EQ(seen, (std::set<int>{1, 2}));  // 10 levels to go: 1 or 2, never 3

    inv->GetSkinList()[0]->level = 10;  // one below the maximum
    for (int i = 0; i < 20; ++i)
        for (const auto& d : Draw(m)) EXPECT_EQ(d.m_PickedCount, 1);
}

TEST_F(StarsTest, NewSkinIsDrawnAtMostOnceAndTheHandStopsWhenCandidatesRunOut) {
    auto* inv = MakeInventory(FourSkins());
    inv->GetSkinList()[0]->level = 10;  // the only owned skin is maxed: "b" is the only candidate
    StarChestManager* m = MakeManager(10);
    m->m_StarCardsData = {3, 1, 4};
    auto hand = Draw(m);
    ASSERT_EQ(hand.size(), 1u);
    EXPECT_EQ(hand[0].m_Skin->id, "b");
    EXPECT_EQ(hand[0].m_PickedCount, 1);
    EXPECT_EQ(m->CurrentStarCount(), 0);  // the stars are spent at the draw
    // The default of -1 tells a saved 0 from a key that was never written.
    EXPECT_EQ(engine::Prefs::GetInt(StarChestManager::c_STAR_CHEST_ID, -1), 0);
}

TEST_F(StarsTest, TheHandIsGrantedOnlyWhenTheChestWasOpened) {
    auto* inv = MakeInventory(FourSkins());
    StarChestManager* m = MakeManager(10);
    m->m_StarCardsData = {3, 2, 3};  // every upgrade card grants 2 levels
    auto hand = Draw(m);
    ASSERT_EQ(hand.size(), 3u);

    m->OnStarCardContinue(false);  // closed without the video
    EXPECT_EQ(inv->GetPlayerSkinList().size(), 1u);
    EXPECT_EQ(inv->GetSkinList()[0]->level, 1);
    EXPECT_EQ(m->CurrentStarCount(), 0);
    EXPECT_TRUE(m->PickedSkins().empty());

    hand = Draw(m);
    int upgrades = 0;
    bool newSkin = false;
    // The draw is random, so the expected result is added up from the hand itself. This happens
    // before the grant, while unlocked still tells an upgrade from a new skin. With two upgrade
    // cards, "a" goes from 1 to 5.
    for (const auto& d : hand) {
        if (d.m_Skin->unlocked) upgrades += d.m_PickedCount;
        newSkin = newSkin || !d.m_Skin->unlocked;
    }
    m->OnStarCardContinue(true);
    EXPECT_EQ(inv->GetSkinList()[0]->level, 1 + upgrades);
    EXPECT_EQ(engine::Prefs::GetInt("SKIN_LEVEL_a"), 1 + upgrades);
    EXPECT_EQ(inv->GetSkinList()[1]->unlocked, newSkin);
    EXPECT_TRUE(m->PickedSkins().empty());
}
