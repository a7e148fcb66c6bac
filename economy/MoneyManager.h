#pragma once
// MoneyManager: the player's bank (one 64-bit float amount kept across sessions), income and
// payments, and the two growth curves of the economy: the price of an item's level and the
// money one passenger of a skin level earns.
//
// Saved form: the bank is decimal text under PLAYER_PREFS_MONEY, the shortest text that parses
// back to exactly the same double. It is rewritten after every change.
#include <string>

#include "engine/core/Event.h"
#include "game/SingletonMB.h"

namespace economy {

class MoneyManager : public SingletonMB<MoneyManager> {
    RS_COMPONENT(MoneyManager)
public:
    static constexpr const char* PLAYER_PREFS_MONEY = "PLAYERS_PREFS_MONEY_COUNT";

    // Raised after every change of the bank (income or payment), once it is saved; the shop's
    // money text and slots and the HUD follow it.
    static engine::Event<>& OnMoneyChanged();

    // Price of `level` of an item whose level-0 price is `basePrice`: basePrice x 1.1^level
    // rounded half to even, one more when that equals the previous level's rounded price.
    // Level 0 returns basePrice unrounded.
    static double GetPrice(double basePrice, int level);
    // Money one passenger of a skin at `level` earns: as GetPrice with 1.07; a base of exactly 1
    // earns `level`.
    static double GetReward(double baseReward, int level);
    // The best reward reachable along the skin chain that starts at owned skin `id`: following
    // skins at their maximum are passed over (0 without an inventory). Defined with the inventory.
    static double GetMaxLevelReward(const std::string& id);

    double CurrentMoney() const { return currentMoney; }
    float CurrentMultiplierValue() const { return m_CurrentMultiplierValue; }
    // Sum of the income of the level number that last earned money.
    double LastIncrement() const { return lastIncrement; }

    bool CanPay(double cost) const { return currentMoney >= cost; }
    // Subtracts `cost` and returns true when the bank holds at least that much; else changes
    // nothing and returns false.
    bool Pay(double cost);
    void AddMoney(double increment);
    void SetMultiplier(float value) { m_CurrentMultiplierValue = value; }

    // Factor applied to each boarding passenger's worth; the coin boost raises it while it runs.
    float m_CurrentMultiplierValue = 1.f;

    // Text form of the saved bank, and its parse. Parse accepts what Format writes (and a
    // decimal comma); anything else returns false.
    static std::string FormatBank(double money);
    static bool ParseBank(const std::string& text, double& money);

    void Awake() override;

private:
    void GiveMoney(int amount) { AddMoney(amount); }
    void Save();

    double currentMoney = 0;
    double lastIncrement = 0;
    int lastIncrementLevel = -1;
};

}  // namespace economy
