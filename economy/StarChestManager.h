#pragma once
// StarChestManager: stars for won levels and the chest they fill. A level earns 1 star when any
// departure was rated BAD, 2 when the worst was GOOD, else 3, never past a full chest. When the
// win screen's bar fills the chest, a hand of skin cards is drawn (new skins and levels for owned
// ones) and handed to the star chest window; the hand is granted only when the window reports
// the chest opened by a rewarded video. The star count is saved under "StarChestCount" and spent
// at the moment of the draw; the hand is never saved.
#include <vector>

#include "economy/MultiplierPopUpData.h"
#include "economy/SkinParameter.h"
#include "engine/core/Event.h"
#include "game/GameState.h"
#include "game/SingletonMB.h"
#include "ui/StarProgress.h"

namespace economy {

class InventoryManager;

struct StarChestData {
    int m_StarChestCount = 10;  // stars in a chest
};

struct StarCardsData {
    int m_CardCount = 3;  // cards per chest
    int m_MinCount = 1;   // levels granted to an owned skin: [min, max)
    int m_MaxCount = 4;
};

struct PickedSkinData {
    SkinPtr m_Skin;
    int m_PickedCount = 1;  // levels for an owned skin, 1 for a new one
};

class StarChestManager : public SingletonMB<StarChestManager>, public ui::IStarChestProgress {
    RS_COMPONENT(StarChestManager)
public:
    static constexpr const char* c_STAR_CHEST_ID = "StarChestCount";

    engine::Event<const std::vector<PickedSkinData>&> OnStarChestReached;

    StarChestData m_StarChestData;
    StarCardsData m_StarCardsData;

    int CurrentStarCount() const override { return m_CurrentStarCount; }
    void SetCurrentStarCount(int count);  // and saves
    int StarChestCount() const override { return m_StarChestData.m_StarChestCount; }
    int StarCountIncrement() const override { return m_StarCountIncrement; }
    float GetNormalizedStarCount() const override;
    int GetPreviousStarCount() const override { return m_CurrentStarCount - m_StarCountIncrement; }
    bool CheckCurrentStarCount() const override { return m_CurrentStarCount >= StarChestCount(); }
    void ResetStarCount() override { SetCurrentStarCount(0); }

    void AddMultiplier(EMultiplierPopUpType _Type) { m_MultipliersTypes.push_back(_Type); }
    const std::vector<EMultiplierPopUpType>& Multipliers() const { return m_MultipliersTypes; }
    const std::vector<PickedSkinData>& PickedSkins() const { return m_PickedSkinDatas; }

    // The level-end step (state LevelCompleted), the draw (win screen's OnStarFillComplete), the
    // reset of the lit stars (its OnClose) and the chest closing (the window's continue).
    void OnLevelCompleted();
    void OnStarFillComplete();
    void OnWinScreenClose() { m_StarCountIncrement = 0; }
    void OnStarCardContinue(bool _Success);

    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

private:
    void Subscribe();
    void Unsubscribe();
    InventoryManager* Inventory() const;

    std::vector<EMultiplierPopUpType> m_MultipliersTypes;
    std::vector<PickedSkinData> m_PickedSkinDatas;
    int m_CurrentStarCount = 0;
    int m_StarCountIncrement = 0;
    bool m_Subscribed = false;
    int stateId_ = 0, fillId_ = 0, closeId_ = 0, continueId_ = 0;
    engine::Ref<engine::Component> m_WinScreenCanvasController, m_StarChestWindow;
};

}  // namespace economy
