/*
 * Gives engine::Prefs a rule for each key it names: an integer range, a text check, or just the
 * kind. Keys of the Data enum go through KeyName, so rule and stored value share one spelling,
 * while the economy keys come from their managers' constants. The layout and money checks reuse
 * the parsers of the owning classes, which keeps the accepted form in step with what those parsers
 * can read.
 */
#include "game/SavedKeys.h"

#include <climits>

#include "economy/InventoryManager.h"
#include "economy/MoneyManager.h"
#include "economy/StarChestManager.h"
#include "engine/save/Prefs.h"
#include "game/Data.h"
#include "world/PfData.h"

namespace game {

void DeclareSavedKeys() {
    using engine::Prefs;
    // Paired with INT_MIN this admits the whole int range, so such a rule tests the kind alone.
    constexpr int kAnyInt = INT_MAX;
    constexpr int kIndexMax = 1'000'000;  // environment and vehicle-type positions, star counts
    auto key = [](Data d) { return std::string(KeyName(d)); };

    Prefs::ExpectInt(key(Data::Score), 0, 1'000'000'000);
    Prefs::ExpectInt(key(Data::Best), 0, 1'000'000'000);
    Prefs::ExpectInt(key(Data::Level), 1, kMaxSavedLevel);
    Prefs::ExpectInt(key(Data::Diamond), INT_MIN, kAnyInt);
    Prefs::ExpectInt(key(Data::Coin), INT_MIN, kAnyInt);
    Prefs::ExpectString(key(Data::Name), [](const std::string& s) { return s.size() <= 1024; });
    Prefs::ExpectInt(key(Data::EnvIdx), 0, kIndexMax);
    // Booleans read true exactly when the stored int is 1; any other int is false, not bad.
    Prefs::ExpectInt(key(Data::HideHomePanel), INT_MIN, kAnyInt);
    // Empty text passes without parsing; otherwise only TryParse's verdict counts and the parsed
    // layout is dropped.
    auto layout = [](const std::string& s) {
        PfDatas parsed;
        return s.empty() || PfDatas::TryParse(s, parsed);
    };
    Prefs::ExpectString(key(Data::PfDatas), layout);
    Prefs::ExpectString(key(Data::NaturePfDatas), layout);
    Prefs::ExpectString(key(Data::LastLevel));
    Prefs::ExpectInt(key(Data::VehicleTypeOrderIdx), 0, kIndexMax);
    Prefs::ExpectInt(key(Data::VehicleTypeIdx), 0, kIndexMax);

    // NaN fails the comparisons and infinity exceeds the cap, so neither passes even if ParseBank
    // accepts it.
    Prefs::ExpectString(economy::MoneyManager::PLAYER_PREFS_MONEY, [](const std::string& s) {
        double money = 0;
        return economy::MoneyManager::ParseBank(s, money) && money >= 0 && money <= kMaxSavedMoney;
    });
    Prefs::ExpectInt(economy::StarChestManager::c_STAR_CHEST_ID, 0, kIndexMax);
    Prefs::ExpectString("RVMultiplyTimer");
    // An owned skin is owned whatever its row holds: a bad value becomes 1, never a lock.
    Prefs::ExpectInt(std::string(economy::InventoryManager::UNLOCKED_SKIN) + "*", 1, 1, 1);
    Prefs::ExpectInt(std::string(economy::InventoryManager::SKIN_LEVEL) + "*", 1, kMaxSavedLevel);
    Prefs::ExpectString(economy::InventoryManager::CURRENT_SKIN);
    Prefs::ExpectInt("HapticActive", INT_MIN, kAnyInt);
    Prefs::ExpectInt("SoundActive", INT_MIN, kAnyInt);
    Prefs::ExpectInt("HalloweenPopUp", INT_MIN, kAnyInt);
}

}  // namespace game
