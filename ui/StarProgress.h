#pragma once
// The win screen's view of the star-chest progression and the skin inventory. The star-chest
// manager, the star chest window and the inventory implement these and the screen finds them in
// the loaded scenes; without them the screen runs with the stars off (no bar, no stars lit, the
// claim offered at once), which is also what the star-system counter cohorts see of the bar.
#include "engine/core/Event.h"

namespace ui {

class IStarChestProgress {
public:
    virtual ~IStarChestProgress() = default;
    virtual int StarCountIncrement() const = 0;      // stars this level earned (0..3)
    virtual int CurrentStarCount() const = 0;        // stars towards the next chest, this one included
    virtual int StarChestCount() const = 0;          // stars in a full chest
    virtual int GetPreviousStarCount() const = 0;    // stars before this level
    virtual float GetNormalizedStarCount() const = 0;  // CurrentStarCount / StarChestCount
    virtual bool CheckCurrentStarCount() const = 0;  // the chest is full
    virtual void ResetStarCount() = 0;
};

class IStarChestWindow {
public:
    virtual ~IStarChestWindow() = default;
    // Raised with the card screen's continue; the win screen leads on from it.
    virtual engine::Event<bool>& OnStarCardContinue() = 0;
};

class ISkinInventory {
public:
    virtual ~ISkinInventory() = default;
    // False once every skin is owned and at its maximum level.
    virtual bool CanUpgradeSkin() const = 0;
};

}  // namespace ui
