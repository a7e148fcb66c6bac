#pragma once
// IncrementalCanvasManager: the skin shop strip shown between levels (scene "IncrementalSkin").
// One slot per catalogue skin in a horizontal strip that slides up from the bottom of the screen
// (0.3 s) when a level ends and back down, leaving UIYOffset of it in sight, when play starts.
// While a slide runs, new show or hide requests are ignored. Opening scrolls the strip to the
// first owned skin not yet at its maximum. The shop button toggles it; the bank is shown on top.
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "game/LevelServices.h"
#include "game/SingletonMB.h"

namespace engine {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace economy {

class SkinSlot;

class IncrementalCanvasManager : public SingletonMB<IncrementalCanvasManager>, public IIncrementalCanvas {
    RS_COMPONENT(IncrementalCanvasManager)
public:
    engine::Ref<engine::GameObject> SkinSlotPf;  // template carrying a SkinSlot
    engine::Ref<engine::RectTransform> ScrollView;
    engine::Ref<engine::RectTransform> SkinListParent;
    engine::Ref<engine::Text> MoneyText;
    engine::Ref<engine::Button> PlayButton;
    engine::Ref<engine::GameObject> TapToPlay;
    engine::Ref<engine::Text> ShopButtonText;
    engine::Ref<engine::Image> ShopButtonImage;
    engine::Sprite CloseShopSprite, OpenShopSprite;
    std::vector<engine::Ref<SkinSlot>> slots;
    bool isIncrementalUIShown = false;
    bool hiding = false, showing = false;
    float UIYOffset = 150.f;
    engine::Ref<engine::GameObject> m_CloseShopButton;
    engine::Ref<engine::RectTransform> m_Content;

    bool IsIncrementalUiShown() const { return isIncrementalUIShown; }
    void Refresh();
    void UpdateMoney();
    void ShowIncrementalUI() override;
    void HideIncrementalUI() override;
    void ShowTapToPlay();
    void HideCloseShopButton(bool _Active);
    void OnHideOrShowButton();
    void OnButtonStartGame() {}

    void Start() override;
    void OnDestroy() override;

private:
    void CreateSlots();
    bool created_ = false;
    int moneyId_ = 0, stateId_ = 0;
};

// SkinList: a plain list of every catalogue skin, one slot each, refreshed when enabled.
class SkinList : public engine::Component {
    RS_COMPONENT(SkinList)
public:
    engine::Ref<engine::GameObject> skinSlotPf;
    std::vector<engine::Ref<SkinSlot>> slotList;

    void OnEnable() override;

private:
    bool created_ = false;
};

}  // namespace economy
