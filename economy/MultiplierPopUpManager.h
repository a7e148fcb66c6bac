#pragma once
// MultiplierPopUpManager: rates each departure by how full the vehicle left, from the authored
// rating table, and keeps the combo counter that doubles the money factor while combo ratings
// follow each other (at most 3 doublings). The combo spans departures and levels; the last rating
// is forgotten when a level ends, so a combo can only be extended within a level.
#include <memory>

#include "economy/MultiplierPopUpData.h"
#include "game/GameState.h"
#include "game/SingletonMB.h"

namespace economy {

class MultiplierPopUpManager : public SingletonMB<MultiplierPopUpManager> {
    RS_COMPONENT(MultiplierPopUpManager)
public:
    static constexpr int c_MAX_COMBO_VALUE = 3;
    static constexpr float GoodThresholdPct = 0.6f;

    MultiplierPopUpTable m_MultiplierPopUpDatas;  // authored; see ParseMultiplierPopUpTable

    // The rating earned by a fill ratio (aboard / capacity), or null when no threshold is met
    // (then nothing changes). Equal thresholds: the row authored first wins. `_Parent` is unused.
    MultiplierPopUpData* GetMultiplierPopUp(float _Percentage, engine::Transform* _Parent = nullptr);
    // Threshold of the first row of that rating; 0 when the table has none.
    float GetMultiplierPopUpPercentageByType(EMultiplierPopUpType _Type) const;

    int ComboValue() const { return m_ComboValue; }
    EMultiplierPopUpType LastMultiplier() const { return m_LastMultiplier; }
    // Money factor of a chosen row with the current combo: value x 2^combo, rounded half to even.
    int MoneyFactor(const MultiplierPopUpData& data) const;

    // A level ended (won or lost): the next rating cannot continue this level's combo trigger.
    void OnLevelEnded() { m_LastMultiplier = EMultiplierPopUpType::BAD; }

    // Listens to the game's state from the first enabling until destroyed.
    void Start() override;
    void OnDestroy() override;
    void OnStateChanged(GameState state);

private:
    EMultiplierPopUpType m_LastMultiplier = EMultiplierPopUpType::BAD;
    int m_ComboValue = 0;
    int m_StateListener = 0;
};

}  // namespace economy
