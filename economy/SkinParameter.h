#pragma once
// SkinParameter: the authored skin catalogue. A skin is a passenger model with an upgrade level;
// the level raises the money each passenger wearing it earns (MoneyManager::GetReward).
#include <string>
#include <vector>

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

        Skin() = default;
        // Every field but the events.
        Skin(bool defaultSkin_, bool unlocked_, std::string id_, std::string icon_, std::string lockedIcon_,
             engine::GameObject* skin_, double basePrice_, double currentPrice_, double baseReward_,
             double currentReward_, int level_, int maxLevel_)
            : defaultSkin(defaultSkin_), unlocked(unlocked_), id(std::move(id_)), icon(std::move(icon_)),
              lockedIcon(std::move(lockedIcon_)), skin(skin_), basePrice(basePrice_), currentPrice(currentPrice_),
              baseReward(baseReward_), currentReward(currentReward_), level(level_), maxLevel(maxLevel_) {}
        Skin(const Skin& o)
            : defaultSkin(o.defaultSkin), unlocked(o.unlocked), id(o.id), icon(o.icon), lockedIcon(o.lockedIcon),
              skin(o.skin), basePrice(o.basePrice), currentPrice(o.currentPrice), baseReward(o.baseReward),
              currentReward(o.currentReward), level(o.level), maxLevel(o.maxLevel) {}
        Skin& operator=(const Skin&) = delete;

        bool HasReachedMaxLevel() const { return level >= maxLevel; }
    };

    std::vector<Skin> skins;  // the catalogue, in progression order
};

}  // namespace economy
