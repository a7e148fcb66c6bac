#pragma once
// SkinParameter: the authored skin catalogue. A skin is a passenger model with an upgrade level;
// the level raises the money each passenger wearing it earns (MoneyManager::GetReward).
//
// The catalogue is authored in assets/skins.json (see ParseSkinCatalogue for its form). Skins are
// shared: the inventory holds working copies and passengers and shop slots point at the same
// objects, so an upgrade is seen everywhere at once.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"

namespace economy {

class SkinParameter {
public:
    struct Skin {
        engine::Event<> OnMaxLevelReached;  // an upgrade reached or passed the maximum level
        engine::Event<> OnUnlocked;         // the skin became owned
        bool defaultSkin = false;           // owned from the start; the default in use
        bool unlocked = false;
        std::string id;                     // unique; part of the saved keys
        std::string icon, lockedIcon;       // picture names (shop, cards; while not owned)
        engine::Ref<engine::GameObject> skin;  // the passenger template wearing this skin
        double basePrice = 0, currentPrice = 0;
        double baseReward = 0, currentReward = 0;
        int level = 1;                      // 1 when first owned
        int maxLevel = 1;
        // The passenger look the template and the icon are drawn from (linear RGBA).
        std::string displayName;
        glm::vec4 bodyColor{1.f}, headColor{1.f}, accentColor{1.f};
        int modelVariant = 0;               // 0 the suited figure, 1 the dress figure
        std::string accessory;              // "", "cap", "tophat", "crown", "bow", "glasses", "halo", "horns"

        Skin() = default;
        // Every field but the events.
        Skin(bool defaultSkin_, bool unlocked_, std::string id_, std::string icon_, std::string lockedIcon_,
             engine::GameObject* skin_, double basePrice_, double currentPrice_, double baseReward_,
             double currentReward_, int level_, int maxLevel_)
            : defaultSkin(defaultSkin_), unlocked(unlocked_), id(std::move(id_)), icon(std::move(icon_)),
              lockedIcon(std::move(lockedIcon_)), skin(skin_), basePrice(basePrice_), currentPrice(currentPrice_),
              baseReward(baseReward_), currentReward(currentReward_), level(level_), maxLevel(maxLevel_) {}
        // Copies every field but the events: a copy starts with no listeners.
        Skin(const Skin& o)
            : defaultSkin(o.defaultSkin), unlocked(o.unlocked), id(o.id), icon(o.icon), lockedIcon(o.lockedIcon),
              skin(o.skin), basePrice(o.basePrice), currentPrice(o.currentPrice), baseReward(o.baseReward),
              currentReward(o.currentReward), level(o.level), maxLevel(o.maxLevel), displayName(o.displayName),
              bodyColor(o.bodyColor), headColor(o.headColor), accentColor(o.accentColor), modelVariant(o.modelVariant),
              accessory(o.accessory) {}
        Skin& operator=(const Skin&) = delete;

        bool HasReachedMaxLevel() const { return level >= maxLevel; }
        // At or past the maximum: clamp to it and raise OnMaxLevelReached.
        void CheckMaxLevelReached();
        // When owned, raise OnUnlocked.
        void CheckSkinUnlocked();
        void UnlockSkin();
    };

    std::vector<Skin> skins;  // the catalogue, in progression order
};

using SkinPtr = std::shared_ptr<SkinParameter::Skin>;

// Reads the catalogue text:
//   {"skins": [{"id": "commuter", "name": "Commuter", "default": true, "unlocked": false,
//               "basePrice": 20, "baseReward": 1, "maxLevel": 10, "level": 1,
//               "body": "#3478DB", "head": "#F1C4A0", "accent": "#FFFFFF",
//               "model": 0, "accessory": "cap"}, ...]}
// icon and lockedIcon are "SkinIcons/<id>" and "SkinIcons/<id>/Locked" unless given. Returns
// nothing with `error` naming the first entry and field at fault when the text cannot be used:
// bad JSON, a missing or duplicate id, a negative price or reward, maxLevel below 1, a bad
// colour, or no skin at all.
std::optional<SkinParameter> ParseSkinCatalogue(const std::string& text, std::string& error);

}  // namespace economy
