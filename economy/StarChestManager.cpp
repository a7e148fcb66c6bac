/*
 * Turns finished levels into saved stars and full chests into skin cards. Subscribe ties it to the
 * game state, the win screen and the chest window, whose events drive the steps in order: count
 * the stars, draw a hand when the bar is full, clear the increment when the win screen closes, and
 * grant or drop the hand when the window continues. The hand lives in m_PickedSkinDatas between
 * the draw and that last step.
 */
#include "economy/StarChestManager.h"

#include <algorithm>

#include "economy/InventoryManager.h"
#include "economy/ListExtension.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/save/Prefs.h"
#include "game/GameController.h"
#include "ui/StarChestWindow.h"
#include "ui/WinScreenCanvasController.h"

namespace economy {

void StarChestManager::OnEnable() {}

void StarChestManager::Start() { Subscribe(); }

void StarChestManager::OnDestroy() { Unsubscribe(); }

// Reads the saved count and drops old ratings before listening. The win screen and the chest
// window are looked up only here, so one that does not exist yet is not listened to.
void StarChestManager::Subscribe() {
    if (m_Subscribed) return;
    m_Subscribed = true;
    m_CurrentStarCount = engine::Prefs::GetInt(c_STAR_CHEST_ID, 0);
    m_MultipliersTypes.clear();
    stateId_ = GameController::onStateChanged.Add(
        [this](GameState s) {
            if (s == GameState::LevelCompleted) OnLevelCompleted();
        },
        this);
    if (auto* win = ui::WinScreenCanvasController::Instance()) {
        m_WinScreenCanvasController = win;
        fillId_ = win->OnStarFillComplete.Add([this] { OnStarFillComplete(); }, this);
        closeId_ = win->OnClose.Add([this] { OnWinScreenClose(); }, this);
    }
    if (auto* window = ui::StarChestWindow::Instance()) {
        m_StarChestWindow = window;
        continueId_ = window->OnStarCardContinue().Add([this](bool ok) { OnStarCardContinue(ok); }, this);
    }
}

void StarChestManager::Unsubscribe() {
    if (!m_Subscribed) return;
    m_Subscribed = false;
    GameController::onStateChanged.Remove(stateId_);
    // Uses the refs stored by Subscribe, so the ids go back to the same objects that issued them.
    // One that was not found then casts to null and is skipped.
    if (auto* win = dynamic_cast<ui::WinScreenCanvasController*>(m_WinScreenCanvasController.get())) {
        win->OnStarFillComplete.Remove(fillId_);
        win->OnClose.Remove(closeId_);
    }
    if (auto* window = dynamic_cast<ui::StarChestWindow*>(m_StarChestWindow.get()))
        window->OnStarCardContinue().Remove(continueId_);
}

InventoryManager* StarChestManager::Inventory() const { return InventoryManager::instance.get(); }

void StarChestManager::SetCurrentStarCount(int count) {
    m_CurrentStarCount = count;
    engine::Prefs::SetInt(c_STAR_CHEST_ID, m_CurrentStarCount);
}

float StarChestManager::GetNormalizedStarCount() const {
    const int size = StarChestCount();
    return size > 0 ? static_cast<float>(m_CurrentStarCount) / static_cast<float>(size) : 0.f;
}

void StarChestManager::OnLevelCompleted() {
    auto has = [this](EMultiplierPopUpType t) {
        return std::find(m_MultipliersTypes.begin(), m_MultipliersTypes.end(), t) != m_MultipliersTypes.end();
    };
    // The worst rating wins: GOOD and BAD together give 1, and a level with neither gives 3.
    int stars = has(EMultiplierPopUpType::BAD) ? 1 : has(EMultiplierPopUpType::GOOD) ? 2 : 3;
    m_StarCountIncrement += stars;
    // Capped to the room left, so that GetPreviousStarCount stays right: at 9 of 10 with 3 stars
    // earned, the increment becomes 1, the count 10 and the previous count 9. OnWinScreenClose
    // must zero the increment between levels, or the old stars would be added again.
    m_StarCountIncrement = std::min(m_StarCountIncrement, StarChestCount() - m_CurrentStarCount);
    SetCurrentStarCount(m_CurrentStarCount + m_StarCountIncrement);
    SetCurrentStarCount(std::clamp(m_CurrentStarCount, 0, StarChestCount()));
    m_MultipliersTypes.clear();
}

// Draws from the owned skins below their maximum plus the one after the newest owned skin. With no
// inventory or no owned skin the hand is empty, but the event is still raised and the stars are
// still spent.
void StarChestManager::OnStarFillComplete() {
    InventoryManager* inv = Inventory();
    m_PickedSkinDatas.clear();
    if (inv && !inv->playerSkinList.empty()) {
        SkinPtr newest = inv->playerSkinList.back();
        SkinPtr next = inv->GetNextSkin(newest->id);
        std::vector<SkinPtr> candidates;
        for (const SkinPtr& s : inv->playerSkinList)
            if (s->level < s->maxLevel) candidates.push_back(s);
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const SkinPtr& a, const SkinPtr& b) { return a->baseReward > b->baseReward; });
        if (next) candidates.insert(candidates.begin(), next);

        const StarCardsData& cards = m_StarCardsData;
        for (int i = 0; i < cards.m_CardCount; ++i) {
            // Every owned skin at its maximum and the one new skin already drawn: the chest opens
            // with the cards drawn so far.
            if (candidates.empty()) break;
            const int pick = engine::Random::Range(0, static_cast<int>(candidates.size()));
            SkinPtr skin = candidates[static_cast<size_t>(pick)];
            int levels = 1;
            if (skin->unlocked) {
                const int room = skin->maxLevel - skin->level;
                // Both bounds are cut to the levels left, and the upper one is exclusive. With 1
                // and 4 set, 5 levels of room give 1 to 3; 1 level of room makes the bounds equal,
                // so it is taken without a draw.
                const int lo = std::min(cards.m_MinCount, room), hi = std::min(cards.m_MaxCount, room);
                levels = lo >= hi ? lo : engine::Random::Range(lo, hi);
            }
            m_PickedSkinDatas.push_back({skin, levels});
            // A new skin can be unlocked only once, so it leaves the pool. An owned skin stays and
            // may appear on several cards.
            if (!skin->unlocked) candidates.erase(candidates.begin() + pick);
        }
    }
    ListExtension::Shuffle(m_PickedSkinDatas);
    OnStarChestReached.Invoke(m_PickedSkinDatas);
    SetCurrentStarCount(0);
}

void StarChestManager::OnStarCardContinue(bool _Success) {
    if (_Success) {
        if (InventoryManager* inv = Inventory()) {
            // Loops over a copy, so a listener that changes m_PickedSkinDatas during the grants
            // cannot invalidate the iteration.
            std::vector<PickedSkinData> hand = m_PickedSkinDatas;
            for (const PickedSkinData& d : hand) {
                if (!d.m_Skin) continue;
                // Ownership is tested at the time of the grant, not of the draw: a new card whose
                // skin has become owned since gives its count of 1 as a level.
                if (d.m_Skin->unlocked) {
                    for (int i = 0; i < d.m_PickedCount; ++i) inv->UpdgradeSkin(d.m_Skin->id);
                } else {
                    inv->UnlockSkin(d.m_Skin->id);
                }
            }
        }
    }
    // Runs on success and refusal alike, so a hand cannot be granted twice.
    m_PickedSkinDatas.clear();
    SetCurrentStarCount(0);
}

}  // namespace economy
