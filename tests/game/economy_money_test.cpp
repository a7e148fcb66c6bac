// The price and reward curves, the bank's saved text, income and payments.
#include <cmath>

#include <gtest/gtest.h>

#include "economy/MoneyManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/save/Prefs.h"
#include "game/GameController.h"

using economy::MoneyManager;

// Checks the money rules from the pure functions up to the component: price and reward by level,
// the text form of the bank, then a MoneyManager that saves through Prefs. The curves are held to
// tables of literal values, so a change in rounding shows at the exact level. The later tests
// create a second manager to see what was really saved.
TEST(MoneyCurves, PriceTable) {
    const double base1[] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    for (int l = 0; l < 10; ++l) EXPECT_EQ(MoneyManager::GetPrice(1, l), base1[l]) << "level " << l;
    const double base10[] = {10, 11, 12, 13, 15, 16, 18, 19};
    for (int l = 0; l < 8; ++l) EXPECT_EQ(MoneyManager::GetPrice(10, l), base10[l]) << "level " << l;
    // This row grows by a tenth per level and is rounded to whole numbers: 100 x 1.1^4 = 146.41
    // gives 146.
    const double base100[] = {100, 110, 121, 133, 146, 161, 177, 195};
    for (int l = 0; l < 8; ++l) EXPECT_EQ(MoneyManager::GetPrice(100, l), base100[l]) << "level " << l;
    EXPECT_EQ(MoneyManager::GetPrice(12.7, 0), 12.7);  // level 0 is not rounded
}

TEST(MoneyCurves, RewardTable) {
    const double base2[] = {2, 2, 3, 3, 3, 4, 4, 4, 4, 4, 5, 5};
    for (int l = 0; l < 12; ++l) EXPECT_EQ(MoneyManager::GetReward(2, l), base2[l]) << "level " << l;
    const double base5[] = {5, 5, 6, 7, 7, 8, 8, 9};
    for (int l = 0; l < 8; ++l) EXPECT_EQ(MoneyManager::GetReward(5, l), base5[l]) << "level " << l;
    EXPECT_EQ(MoneyManager::GetReward(12.7, 0), 12.7);
    // With a base of 1 the reward is the level number. The base just above it gives 1.07^7 = 1.61,
    // rounded to 2, plus 1, so 3 instead of 7.
    EXPECT_EQ(MoneyManager::GetReward(1, 7), 7);
    // Only a base of exactly 1 takes the linear rule; anything else follows the curve.
    EXPECT_EQ(MoneyManager::GetReward(1.0000001, 7), std::nearbyint(1.0000001 * std::pow(1.07, 7)) + 1);
}

TEST(MoneyBankText, RoundTripsExactly) {
    // Values that a short decimal form would lose: 0.1 and a third have no exact binary form,
    // 4.9e-324 is the smallest positive double, and the last literal lies just past 2^53, where
    // doubles are 2 apart.
    const double values[] = {0, 1, 0.1, 1.0 / 3.0, 123456789.123456789, 2.5e12, 1e300, 4.9e-324, 9007199254740993.0};
    for (double v : values) {
        // None of the values is -1, so a parse that reports success without writing its result is
        // noticed.
        double back = -1;
        ASSERT_TRUE(MoneyManager::ParseBank(MoneyManager::FormatBank(v), back)) << v;
        EXPECT_EQ(back, v) << MoneyManager::FormatBank(v);
    }
    double v = 0;
    // Spaces around the number and a decimal comma are accepted.
    EXPECT_TRUE(MoneyManager::ParseBank(" 12,5 ", v));
    EXPECT_EQ(v, 12.5);
    // Text after the number spoils the whole of it, and nan and inf are refused although they are
    // valid spellings of a double.
    for (const char* bad : {"", "abc", "12abc", "nan", "inf"}) EXPECT_FALSE(MoneyManager::ParseBank(bad, v)) << bad;
}

namespace {

class MoneyTest : public ::testing::Test {
protected:
    // Starts each test with empty in-memory prefs and a known level, as the last increment depends
    // on the level.
    void SetUp() override {
        engine::Prefs::OpenInMemory();
        engine::Prefs::DeleteAll();
        GameController::Level = 1;
    }
    // The controller's state is static and would otherwise carry over into the next test.
    void TearDown() override { GameController::ResetStaticState(); }
    // Each call adds a manager on a new object, so a second call stands in for a restart of the
    // game.
    MoneyManager* Make() { return engine::GameObject::Create("Money")->AddComponent<MoneyManager>(); }
    engine::Runtime rt;
};

}  // namespace

TEST_F(MoneyTest, BankIsSavedAfterEveryChangeAndReadBackExactly) {
    MoneyManager* m = Make();
    EXPECT_EQ(m->CurrentMoney(), 0);  // nothing saved reads as 0
    m->AddMoney(0.1);
    m->AddMoney(0.2);
    const double expected = 0.1 + 0.2;  // 0.30000000000000004: must survive the text form
    EXPECT_EQ(engine::Prefs::GetString(MoneyManager::PLAYER_PREFS_MONEY), MoneyManager::FormatBank(expected));
    MoneyManager* again = Make();
    EXPECT_EQ(again->CurrentMoney(), expected);
}

TEST_F(MoneyTest, PayRefusesMoreThanTheBankAndTakesAllOfIt) {
    MoneyManager* m = Make();
    m->AddMoney(150);
    int changes = 0;
    engine::GameObject* listener = engine::GameObject::Create("listener");
    // Added after the 150 are in the bank, so only the payments are counted.
    MoneyManager::OnMoneyChanged().Add([&] { ++changes; }, listener);

    EXPECT_FALSE(m->CanPay(150.5));
    EXPECT_FALSE(m->Pay(150.5));
    EXPECT_EQ(m->CurrentMoney(), 150);
    EXPECT_EQ(changes, 0);  // a refused payment changes and saves nothing
    EXPECT_EQ(engine::Prefs::GetString(MoneyManager::PLAYER_PREFS_MONEY), "150");

    EXPECT_TRUE(m->Pay(150));  // the whole bank
    EXPECT_EQ(m->CurrentMoney(), 0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Make()->CurrentMoney(), 0);
    // The lambda refers to the local `changes`, while the event is reached through a static
    // function; the listener has to go before this test returns.
    MoneyManager::OnMoneyChanged().RemoveOwner(listener);
}

TEST_F(MoneyTest, LastIncrementSumsOneLevelAndRestartsAtTheNext) {
    MoneyManager* m = Make();
    m->AddMoney(10);
    m->AddMoney(5);
    EXPECT_EQ(m->LastIncrement(), 15);
    // The level change alone starts a new sum: 7, not 22, while the bank keeps everything.
    GameController::Level = 2;
    m->AddMoney(7);
    EXPECT_EQ(m->LastIncrement(), 7);
    EXPECT_EQ(m->CurrentMoney(), 22);
}

TEST_F(MoneyTest, UnreadableSavedMoneyIsKeptAsideAndLogged) {
    // Has to be stored before Make, so that the manager finds it when it loads.
    engine::Prefs::SetString(MoneyManager::PLAYER_PREFS_MONEY, "12 coins");
    int errors = engine::Log::Count(engine::LogLevel::Error);
    MoneyManager* m = Make();
    EXPECT_EQ(m->CurrentMoney(), 0);
    EXPECT_GT(engine::Log::Count(engine::LogLevel::Error), errors);
    // The original text survives under a second key although the bank itself reads as 0.
    EXPECT_EQ(engine::Prefs::GetString(std::string(MoneyManager::PLAYER_PREFS_MONEY) + ".unreadable"), "12 coins");
}
