#pragma once
// InventoryManager: the skin catalogue, the skins the player owns, their levels and the saved
// state. One instance lives for the whole run (it survives scene loads; a second one destroys
// itself). Saved form:
//   "UNLOCKED_SKIN_" + id = 1 while owned (only its presence is read),
//   "SKIN_LEVEL_" + id = the level (default 1), "CURRENT_SKIN" = the id in use.
#include <memory>
#include <string>
#include <vector>

#include "economy/SkinParameter.h"
#include "engine/core/Component.h"
#include "ui/StarProgress.h"

namespace economy {

// Told of every unlock; the base does nothing.
class InventoryUnlock : public engine::Component {
    RS_COMPONENT(InventoryUnlock)
public:
    virtual void SkinUnlocked(::economy::SkinParameter::Skin& skin) {}
};

// The passengers' side of skins: the passenger spawner re-dresses and refreshes its crowd.
class IPeopleSkins {
public:
    virtual ~IPeopleSkins() = default;
    virtual void ChangePeopleSkins(bool changePeopleInside, bool changePeopleOutside) = 0;
    virtual void UpdatePeopleSkins(const std::string& id) = 0;
};

class InventoryManager : public engine::Component, public ui::ISkinInventory {
    RS_COMPONENT(InventoryManager)
public:
    static inline engine::Ref<InventoryManager> instance;
    static constexpr const char* UNLOCKED_SKIN = "UNLOCKED_SKIN_";
    static constexpr const char* SKIN_LEVEL = "SKIN_LEVEL_";
    static constexpr const char* CURRENT_SKIN = "CURRENT_SKIN";

    std::shared_ptr<::economy::SkinParameter> SkinParameter;  // authored catalogue
    std::vector<SkinPtr> skinList;                  // working copies, catalogue order
    std::vector<SkinPtr> playerSkinList;            // owned, in the order they became owned
    std::string defaultSkin;
    engine::Ref<InventoryUnlock> Unlocker;

    const std::vector<SkinPtr>& GetSkinList() const { return skinList; }
    const std::vector<SkinPtr>& GetPlayerSkinList() const { return playerSkinList; }
    void UnlockSkin(const std::string& id);
    void UpdgradeSkin(const std::string& id);
    void UseSkin(const std::string& id);
    SkinPtr GetCurrentSkin() const;
    SkinPtr GetSkin(const std::string& id) const;      // owned skin with that id
    SkinPtr GetNextSkin(const std::string& id) const;  // next in catalogue order
    int GetLastSkinIndex() const { return static_cast<int>(playerSkinList.size()) - 1; }
    int GetLastMaxLevelSkinIndex() const;
    bool IsSkinLast(const std::string& id) const;
    bool CanUpgradeSkin() const override;

    // Fills skinList and playerSkinList from the catalogue and the saved keys.
    void LoadCatalogue();

    void Awake() override;
    void OnDestroy() override;

private:
    SkinPtr FindInCatalogue(const std::string& id) const;
    static void RefreshShop();
};

}  // namespace economy
