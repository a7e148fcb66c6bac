/*
 * Picks the rating row for a departure's fill ratio and updates the combo that scales its money.
 * GetMultiplierPopUp must run before MoneyFactor, which reads the combo it leaves behind. The
 * state listener resets the last rating when a level ends.
 */
#include "economy/MultiplierPopUpManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "game/GameController.h"

namespace economy {

MultiplierPopUpData* MultiplierPopUpManager::GetMultiplierPopUp(float _Percentage, engine::Transform*) {
    std::vector<MultiplierPopUpData*> ordered;
    ordered.reserve(m_MultiplierPopUpDatas.size());
    for (auto& d : m_MultiplierPopUpDatas)
        if (d) ordered.push_back(d.get());
    // Sorts a list of raw pointers from highest threshold down, leaving the authored table in its
    // order; the table keeps ownership of the returned row.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const MultiplierPopUpData* a, const MultiplierPopUpData* b) { return a->m_Percentage > b->m_Percentage; });
    for (MultiplierPopUpData* d : ordered) {
        if (d->m_Percentage > _Percentage) continue;
        // Reads the previous rating before the next line overwrites it. With a factor 4 row that
        // follows itself, successive departures pay 4, 8, 16, 32 and then stay at 32.
        m_ComboValue = d->CheckCombo(m_LastMultiplier) ? std::min(m_ComboValue + 1, c_MAX_COMBO_VALUE) : 0;
        m_LastMultiplier = d->m_MultiplierPopUpType;
        return d;
    }
    return nullptr;
}

float MultiplierPopUpManager::GetMultiplierPopUpPercentageByType(EMultiplierPopUpType _Type) const {
    for (auto& d : m_MultiplierPopUpDatas)
        if (d && d->m_MultiplierPopUpType == _Type) return d->m_Percentage;
    return 0.f;
}

int MultiplierPopUpManager::MoneyFactor(const MultiplierPopUpData& data) const {
    return static_cast<int>(std::nearbyint(static_cast<double>(data.m_MultiplierValue) * std::ldexp(1.0, m_ComboValue)));
}

void MultiplierPopUpManager::Start() {
    // Zero means not registered, which prevents a second listener.
    if (m_StateListener == 0) m_StateListener = GameController::onStateChanged.Add([this](GameState s) { OnStateChanged(s); }, this);
}

void MultiplierPopUpManager::OnDestroy() {
    if (m_StateListener != 0) GameController::onStateChanged.Remove(m_StateListener);
    m_StateListener = 0;
}

void MultiplierPopUpManager::OnStateChanged(GameState state) {
    if (state == GameState::LevelCompleted || state == GameState::GameOver) OnLevelEnded();
}

}  // namespace economy
