/*
 * Copies each authored skin into a shared record, overlays the saved ownership and level on it,
 * and answers queries from two lists. Both lists hold pointers to the same records, so a level
 * raised through one is seen through the other. Unlocking and upgrading follow one path: change
 * the record, write the saved keys, then refresh the shop and the passengers. Queries rely on
 * LoadCatalogue having run, which Awake does before it publishes the instance.
 */
#include "economy/InventoryManager.h"

#include "economy/IncrementalCanvasManager.h"
#include "economy/MoneyManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/save/Prefs.h"
#include "game/ABTestManager.h"

namespace economy {

using engine::Prefs;

void InventoryManager::Awake() {
    // A duplicate leaves before loading anything, so the live instance and its records stay
    // untouched.
    if (InventoryManager* live = instance.get(); live && live != this) {
        engine::Destroy(gameObject());
        return;
    }
    LoadCatalogue();
    instance = this;
    if (!transform()->parent()) engine::DontDestroyOnLoad(gameObject());
}

void InventoryManager::OnDestroy() {
    // A duplicate being destroyed must not clear the pointer to the live instance.
    if (instance.get() == this) instance = nullptr;
}

void InventoryManager::LoadCatalogue() {
    skinList.clear();
    playerSkinList.clear();
    defaultSkin.clear();
    if (!SkinParameter || SkinParameter->skins.empty()) {
        engine::Log::Warning("economy", "the skin inventory has no catalogue: nobody owns a skin");
        return;
    }
    for (const economy::SkinParameter::Skin& authored : SkinParameter->skins) {
        auto s = std::make_shared<economy::SkinParameter::Skin>(authored);
        skinList.push_back(s);
        // A saved key or either authored flag is enough for ownership. Writing the key below makes
        // ownership outlast a later change of those flags.
        const bool owned = Prefs::HasKey(UNLOCKED_SKIN + s->id) || authored.unlocked || authored.defaultSkin;
        if (!owned) {
            s->unlocked = false;
            continue;
        }
        if (authored.defaultSkin) defaultSkin = s->id;
        s->unlocked = true;
        playerSkinList.push_back(s);
        Prefs::SetInt(UNLOCKED_SKIN + s->id, 1);
        s->level = Prefs::GetInt(SKIN_LEVEL + s->id, 1);
    }
    // With no skin flagged as default, the first catalogue id stands in; this does not make that
    // skin owned. If several are flagged, the last one wins.
    if (defaultSkin.empty()) defaultSkin = skinList.front()->id;
}

// Searches locked skins too, unlike GetSkin, which is why unlocking starts here.
SkinPtr InventoryManager::FindInCatalogue(const std::string& id) const {
    for (const SkinPtr& s : skinList)
        if (s->id == id) return s;
    return nullptr;
}

void InventoryManager::RefreshShop() {
    if (auto* shop = IncrementalCanvasManager::Instance()) shop->Refresh();
}

void InventoryManager::UnlockSkin(const std::string& id) {
    SkinPtr s = FindInCatalogue(id);
    if (!s || s->unlocked) return;
    // The record, the owned list and the saved keys are all updated before the unlocker, shop and
    // passengers are told, so they can read the new state.
    s->UnlockSkin();
    bool listed = false;
    for (const SkinPtr& p : playerSkinList) listed = listed || p == s;
    if (!listed) playerSkinList.push_back(s);
    Prefs::SetInt(UNLOCKED_SKIN + id, 1);
    Prefs::SetInt(SKIN_LEVEL + id, 1);
    s->level = 1;
    if (InventoryUnlock* u = Unlocker.get()) u->SkinUnlocked(*s);
    RefreshShop();
    for (IPeopleSkins* p : engine::FindObjectsOfType<IPeopleSkins>()) p->ChangePeopleSkins(false, true);
}

void InventoryManager::UpdgradeSkin(const std::string& id) {
    SkinPtr s = FindInCatalogue(id);
    if (!s) return;
    s->level += 1;
    const ABTestFlags& ab = ABTestManager::Current();
    // With both flags off the level is capped: at maximum 5, going from 4 to 5 raises the event,
    // and a further call reaches 6, is set back to 5 and raises it again. Either flag lets the
    // level grow past the maximum.
    if (!ab.CounterTestingStarSystem && !ab.CounterVersion && s->level >= s->maxLevel) {
        s->level = s->maxLevel;
        s->OnMaxLevelReached.Invoke();
    }
    Prefs::SetInt(SKIN_LEVEL + id, s->level);
    RefreshShop();
    for (IPeopleSkins* p : engine::FindObjectsOfType<IPeopleSkins>()) p->UpdatePeopleSkins(id);
}

void InventoryManager::UseSkin(const std::string& id) {
    if (GetSkin(id)) Prefs::SetString(CURRENT_SKIN, id);
}

// Null when the saved or default id is not among the owned skins.
SkinPtr InventoryManager::GetCurrentSkin() const { return GetSkin(Prefs::GetString(CURRENT_SKIN, defaultSkin)); }

SkinPtr InventoryManager::GetSkin(const std::string& id) const {
    for (const SkinPtr& s : playerSkinList)
        if (s->id == id) return s;
    return nullptr;
}

SkinPtr InventoryManager::GetNextSkin(const std::string& id) const {
    // Writing the bound as i + 1 keeps an empty list from underflowing and leaves the last skin
    // without a successor.
    for (size_t i = 0; i + 1 < skinList.size(); ++i)
        if (skinList[i]->id == id) return skinList[i + 1];
    return nullptr;
}

// The index refers to playerSkinList, so "last" means most recently owned, not furthest in the
// catalogue.
int InventoryManager::GetLastMaxLevelSkinIndex() const {
    for (int i = static_cast<int>(playerSkinList.size()) - 1; i >= 0; --i)
        if (playerSkinList[i]->HasReachedMaxLevel()) return i;
    return -1;
}

bool InventoryManager::IsSkinLast(const std::string& id) const {
    return !playerSkinList.empty() && playerSkinList.back()->id == id;
}

bool InventoryManager::CanUpgradeSkin() const {
    // A locked skin counts as room to upgrade, so this turns false once every catalogue skin is
    // unlocked and at its maximum.
    for (const SkinPtr& s : skinList)
        if (!s->unlocked || s->level < s->maxLevel) return true;
    return false;
}

// The best reward reachable along the chain of maxed skins that starts at `id`.
double MoneyManager::GetMaxLevelReward(const std::string& id) {
    InventoryManager* inv = InventoryManager::instance.get();
    if (!inv) return 0;
    std::string cur = id;
    // The bound ends the walk even if repeated ids in the catalogue made the chain loop.
    for (size_t guard = 0; guard <= inv->skinList.size(); ++guard) {
        SkinPtr skin = inv->GetSkin(cur);
        if (!skin) return 0;
        SkinPtr next = inv->GetNextSkin(cur);
        const double own = GetReward(skin->baseReward, skin->level);
        if (!next || !next->unlocked) return own;
        // Stepping on drops the reward of the skin left behind. With A and B maxed and C unlocked
        // below its maximum, the walk moves from A to B and returns the larger of B's and C's
        // rewards.
        if (next->HasReachedMaxLevel()) {
            cur = next->id;
            continue;
        }
        const double theirs = GetReward(next->baseReward, next->level);
        return theirs > own ? theirs : own;
    }
    return 0;
}

}  // namespace economy
