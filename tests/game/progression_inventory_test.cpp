// The skin inventory: first-run ownership, saved keys, unlocks, upgrades and the lookups.
#include "progression_fixture.h"

using engine::Prefs;
using namespace progression_test;

namespace {
class InventoryTest : public Stage {};
}  // namespace

TEST_F(InventoryTest, FirstRunOwnsTheDefaultAndAuthoredUnlockedSkinsAndSavesTheirKeys) {
    auto specs = FourSkins();
    // Index 2 is c, so the owned list is a (default) and c (authored as unlocked), with b skipped
    // between them.
    specs[2].unlocked = true;
    auto* inv = MakeInventory(specs);
    ASSERT_EQ(inv->GetPlayerSkinList().size(), 2u);
    EXPECT_EQ(inv->GetPlayerSkinList()[0]->id, "a");
    EXPECT_EQ(inv->GetPlayerSkinList()[1]->id, "c");
    EXPECT_EQ(inv->defaultSkin, "a");
    for (const char* id : {"a", "c"}) EXPECT_EQ(Prefs::GetInt(std::string("UNLOCKED_SKIN_") + id), 1) << id;
    EXPECT_FALSE(Prefs::HasKey("UNLOCKED_SKIN_b"));
    for (const auto& s : inv->GetPlayerSkinList()) EXPECT_EQ(s->level, 1);
    EXPECT_FALSE(inv->GetSkinList()[1]->unlocked);
}

TEST_F(InventoryTest, SavedInventoryRoundTripsIntoTheNextRun) {
    auto* inv = MakeInventory(FourSkins());
    inv->UnlockSkin("c");
    for (int i = 0; i < 4; ++i) inv->UpdgradeSkin("c");
    inv->UpdgradeSkin("a");
    inv->UseSkin("c");
    Prefs::SetInt("UNLOCKED_SKIN_d", 7);  // only the key's presence counts

    // Same save, new inventory object. Four upgrades took c from level 1 to 5 and one took a to 2;
    // d is owned through its key alone and has no saved level, so it starts at 1.
    auto* next = MakeInventory(FourSkins());
    ASSERT_EQ(next->GetPlayerSkinList().size(), 3u);
    EXPECT_EQ(next->GetPlayerSkinList()[1]->id, "c");  // catalogue order on reload
    EXPECT_EQ(next->GetSkin("c")->level, 5);
    EXPECT_EQ(next->GetSkin("a")->level, 2);
    EXPECT_EQ(next->GetSkin("d")->level, 1);
    EXPECT_EQ(next->GetCurrentSkin()->id, "c");
    EXPECT_EQ(next->GetSkin("b"), nullptr);
}

TEST_F(InventoryTest, UnlockingAnOwnedOrUnknownSkinChangesAndSavesNothing) {
    auto* inv = MakeInventory(FourSkins());
    // Lifts a to level 2 first, so an unlock that wrongly started the skin afresh would show up as
    // level 1.
    inv->UpdgradeSkin("a");
    int raised = 0;
    inv->GetSkinList()[0]->OnUnlocked.Add([&] { ++raised; });
    inv->UnlockSkin("a");
    inv->UnlockSkin("zzz");
    inv->UpdgradeSkin("zzz");
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(inv->GetSkin("a")->level, 2);
    EXPECT_EQ(Prefs::GetInt("SKIN_LEVEL_a"), 2);
    EXPECT_EQ(inv->GetPlayerSkinList().size(), 1u);
    EXPECT_FALSE(Prefs::HasKey("UNLOCKED_SKIN_zzz"));
}

TEST_F(InventoryTest, UpgradeAtAndPastTheMaximumByCohort) {
    struct Case {
        bool counterStar, counterVersion;
        int after1, after2, raised;
    };
    // Each case starts at level 9 of 10 and upgrades twice. With both flags off, the level stops
    // at 10 and OnMaxLevelReached is raised by both calls, the second one included. With either
    // flag on, the level runs on to 11 and the event is not raised.
    const Case cases[] = {{false, false, 10, 10, 2}, {true, false, 10, 11, 0}, {false, true, 10, 11, 0}};
    for (const Case& c : cases) {
        ABTestFlags f;
        f.CounterTestingStarSystem = c.counterStar;
        f.CounterVersion = c.counterVersion;
        ABTestManager* ab = Flags(f);
        auto* inv = MakeInventory(FourSkins());
        auto a = inv->GetSkin("a");
        // Set by hand in every pass, because the save still holds the level 10 or 11 written by
        // the case before.
        a->level = 9;
        int raised = 0;
        a->OnMaxLevelReached.Add([&] { ++raised; });
        inv->UpdgradeSkin("a");
        EXPECT_EQ(a->level, c.after1);
        inv->UpdgradeSkin("a");
        EXPECT_EQ(a->level, c.after2);
        EXPECT_EQ(Prefs::GetInt("SKIN_LEVEL_a"), c.after2);
        EXPECT_EQ(raised, c.raised);
        // Removes this case's flags and inventory, and the frame lets the destruction take effect
        // before the next case creates its own.
        engine::Destroy(ab->gameObject());
        engine::Destroy(inv->gameObject());
        Frames(1);
    }
}

TEST_F(InventoryTest, LookupsAtTheEnds) {
    auto* inv = MakeInventory(FourSkins());
    EXPECT_EQ(inv->GetNextSkin("d"), nullptr);
    EXPECT_EQ(inv->GetNextSkin("nope"), nullptr);
    EXPECT_EQ(inv->GetNextSkin("b")->id, "c");
    EXPECT_EQ(inv->GetLastMaxLevelSkinIndex(), -1);
    // Last is judged among the owned skins, not the catalogue: a counts while it is the only one
    // owned, then b takes over at index 1.
    EXPECT_TRUE(inv->IsSkinLast("a"));
    inv->UnlockSkin("b");
    EXPECT_TRUE(inv->IsSkinLast("b"));
    EXPECT_EQ(inv->GetLastSkinIndex(), 1);
    // Index 0 is the first owned skin, now at its maximum of 10; before this the lookup gave -1
    // for none.
    inv->GetSkin("a")->level = 10;
    EXPECT_EQ(inv->GetLastMaxLevelSkinIndex(), 0);
}

TEST_F(InventoryTest, CanUpgradeSkinIsFalseOnlyWhenEverythingIsOwnedAndMaxed) {
    auto* inv = MakeInventory(FourSkins());
    for (const char* id : {"b", "c", "d"}) inv->UnlockSkin(id);
    for (const auto& s : inv->GetSkinList()) s->level = s->maxLevel;
    EXPECT_FALSE(inv->CanUpgradeSkin());
    // One owned skin a single level short of its maximum is enough to turn the answer around.
    inv->GetSkin("c")->level = 9;
    EXPECT_TRUE(inv->CanUpgradeSkin());
}

// Parsing works from text alone, so this needs neither the fixture's save nor its runtime.
TEST(SkinCatalogue, AuthoredFileReadsAndBadEntriesAreNamed) {
    std::string error;
    auto ok = economy::ParseSkinCatalogue(
        R"({"skins":[{"id":"a","default":true,"basePrice":0,"baseReward":1,"maxLevel":10,"body":"#3478DB","head":"#F1C4A0"}]})",
        error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->skins[0].icon, "SkinIcons/a");
    // 0x34 is 52, so the red channel is 52 / 255, about 0.204.
    EXPECT_NEAR(ok->skins[0].bodyColor.r, 0x34 / 255.f, 1e-6);
    struct Case {
        const char* text;
        const char* mentions;
    };
    // Each text is paired with a word its error message must contain, so a failure has to name the
    // actual fault, not just be reported.
    const Case bad[] = {
        {"{", "JSON"},
        {R"({"skins":[]})", "no skin"},
        {R"({"skins":[{"id":"a","basePrice":1,"baseReward":1,"maxLevel":0,"body":"#000000","head":"#000000"}]})", "maxLevel"},
        {R"({"skins":[{"id":"a","basePrice":1,"baseReward":1,"maxLevel":3,"body":"red","head":"#000000"}]})", "body"},
        {R"({"skins":[{"id":"a","basePrice":1,"baseReward":1,"maxLevel":3,"body":"#000000","head":"#000000"},
                      {"id":"a","basePrice":1,"baseReward":1,"maxLevel":3,"body":"#000000","head":"#000000"}]})", "duplicate"},
        {R"({"skins":[{"id":"a","baseReward":1,"maxLevel":3,"body":"#000000","head":"#000000"}]})", "basePrice"},
    };
    for (const Case& c : bad) {
        // Cleared so that a message left by the previous case cannot satisfy the search below.
        error.clear();
        EXPECT_FALSE(economy::ParseSkinCatalogue(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}
