/*
 * Runs the skin shop panel: it fills a row with slots for the inventory's skins, shows the current
 * money and slides the panel in and out. Start builds the slots and subscribes to money, video and
 * game state events, which then refresh the slots or switch the close button; OnDestroy ends those
 * subscriptions. The showing and hiding flags mark a slide in progress, and the shop button does
 * nothing until it ends. SkinList is a separate list that builds its own slots when first enabled.
 */
#include "economy/IncrementalCanvasManager.h"

#include "economy/Extensions.h"
#include "economy/InventoryManager.h"
#include "economy/MoneyManager.h"
#include "economy/SkinSlot.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITweens.h"
#include "game/ABTestManager.h"
#include "game/GameController.h"
#include "sdk/Sundrel.h"
#include "ui/Widgets.h"

namespace economy {

using ui::SetObjectActive;

namespace {
constexpr float kGap = 20.f;        // canvas units between slots
constexpr float kPadding = 90.f;    // canvas units around the row
constexpr float kSlide = 0.3f;      // seconds

SkinSlot* MakeSlot(engine::GameObject* pf, engine::Transform* parent, const SkinPtr& skin) {
    if (!pf) return nullptr;
    engine::GameObject* go = engine::Instantiate(pf, parent, false);
    if (!go) return nullptr;
    go->transform()->SetLocalPosition(glm::vec3(0.f));
    go->transform()->SetLocalScale(glm::vec3(1.f));
    SkinSlot* slot = go->GetComponent<SkinSlot>();
    if (!slot) return nullptr;
    // The skin goes in before Init, so Init runs with it already set.
    slot->skin = skin;
    slot->Init();
    return slot;
}
}  // namespace

void IncrementalCanvasManager::Start() {
    CreateSlots();
    // Fills the text at once, without waiting for the first money change.
    UpdateMoney();
    ui::SetText(ShopButtonText.get(), "SHOP");
    if (engine::Image* i = ShopButtonImage.get(); i && OpenShopSprite) i->sprite = OpenShopSprite;
    moneyId_ = MoneyManager::OnMoneyChanged().Add(
        [this] {
            Refresh();
            UpdateMoney();
        },
        this);
    // Video offers follow the availability of a video.
    Sundrel::SubscribeOnRewardedVideoLoaded(this, [this](bool) { Refresh(); });
    stateId_ = GameController::onStateChanged.Add(
        [this](GameState s) {
            if (s == GameState::Playing) HideCloseShopButton(true);
            if (s == GameState::LevelCompleted || s == GameState::GameOver) HideCloseShopButton(false);
        },
        this);
}

void IncrementalCanvasManager::OnDestroy() {
    // The handlers capture `this`, so they must be gone before the object is.
    Sundrel::UnSubscribeOnRewardedVideoLoaded(this);
    MoneyManager::OnMoneyChanged().Remove(moneyId_);
    GameController::onStateChanged.Remove(stateId_);
}

void IncrementalCanvasManager::CreateSlots() {
    if (created_) return;
    // Set before the checks, so only the first call can build; the inventory and the list parent
    // must exist by then.
    created_ = true;
    InventoryManager* inv = InventoryManager::instance.get();
    if (!inv || !SkinListParent) return;
    for (const SkinPtr& s : inv->GetSkinList())
        if (SkinSlot* slot = MakeSlot(SkinSlotPf.get(), SkinListParent->transform(), s)) slots.emplace_back(slot);
    float slotW = 0.f;
    if (engine::GameObject* pf = SkinSlotPf.get())
        if (auto* rt = pf->GetComponent<engine::RectTransform>()) slotW = rt->sizeDelta().x;
    const glm::vec2 size = SkinListParent->sizeDelta();
    // Five slots 200 wide give 90 + 220 * 5 = 1190; the height is kept.
    SkinListParent->SetSizeDelta({kPadding + (slotW + kGap) * static_cast<float>(slots.size()), size.y});
}

void IncrementalCanvasManager::Refresh() {
    for (auto it = slots.rbegin(); it != slots.rend(); ++it)
        if (SkinSlot* s = it->get()) s->Refresh();
}

void IncrementalCanvasManager::UpdateMoney() {
    MoneyManager* m = MoneyManager::Instance();
    ui::SetText(MoneyText.get(), Extensions::ToShortString(m ? m->CurrentMoney() : 0.0));
}

void IncrementalCanvasManager::ShowIncrementalUI() {
    if (showing || isIncrementalUIShown) return;
    showing = true;
    ui::SetText(ShopButtonText.get(), "CLOSE");
    if (engine::Image* i = ShopButtonImage.get(); i && CloseShopSprite) i->sprite = CloseShopSprite;
    if (engine::RectTransform* sv = ScrollView.get()) {
        engine::DOAnchorPos(sv, {0.f, 0.f}, kSlide).SetLink(this).OnComplete([this] {
            showing = false;
            isIncrementalUIShown = true;
        });
    } else {
        showing = false;
    }
    SetObjectActive(PlayButton.get(), true);
    // Counts as shown from the start of the slide, so ShowTapToPlay works at once, while `showing`
    // still holds off the shop button until the slide ends.
    isIncrementalUIShown = true;

    const ABTestFlags& ab = ABTestManager::Current();
    InventoryManager* inv = InventoryManager::instance.get();
    if (!ab.CounterTestingStarSystem && !ab.CounterVersion && inv && m_Content && !slots.empty() && slots.front()) {
        const float w = slots.front()->GetSlotWidth();
        const glm::vec3 p = m_Content->transform()->localPosition();
        // Moves the row left by whole slot steps, one more than the returned index: width 200 and
        // index 2 give -660, and index -1 gives 0.
        m_Content->transform()->SetLocalPosition(
            {-(w + kGap) * static_cast<float>(inv->GetLastMaxLevelSkinIndex() + 1), p.y, 0.f});
    }
}

void IncrementalCanvasManager::HideIncrementalUI() {
    if (hiding || !isIncrementalUIShown) return;
    hiding = true;
    SetObjectActive(TapToPlay.get(), false);
    ui::SetText(ShopButtonText.get(), "SHOP");
    if (engine::Image* i = ShopButtonImage.get(); i && OpenShopSprite) i->sprite = OpenShopSprite;
    if (engine::RectTransform* sv = ScrollView.get()) {
        // The target lies one panel height below the offset: offset 100 and height 900 end at
        // -800. The panel counts as shown until the slide ends, unlike on opening, where the flag
        // changes at the start.
        engine::DOAnchorPos(sv, {0.f, UIYOffset - sv->sizeDelta().y}, kSlide).SetLink(this).OnComplete([this] {
            isIncrementalUIShown = false;
            hiding = false;
        });
    } else {
        isIncrementalUIShown = false;
        hiding = false;
    }
    SetObjectActive(PlayButton.get(), false);
}

void IncrementalCanvasManager::ShowTapToPlay() {
    if (isIncrementalUIShown) SetObjectActive(TapToPlay.get(), true);
}

// The argument is the new active state, so true shows the button despite the method's name.
void IncrementalCanvasManager::HideCloseShopButton(bool _Active) { SetObjectActive(m_CloseShopButton.get(), _Active); }

void IncrementalCanvasManager::OnHideOrShowButton() {
    if (showing || hiding) return;
    if (isIncrementalUIShown)
        HideIncrementalUI();
    else
        ShowIncrementalUI();
}

void SkinList::OnEnable() {
    if (!created_) {
        created_ = true;
        if (InventoryManager* inv = InventoryManager::instance.get())
            for (const SkinPtr& s : inv->GetSkinList())
                if (SkinSlot* slot = MakeSlot(skinSlotPf.get(), transform(), s)) slotList.emplace_back(slot);
    }
    // Runs on every enable, not just the first, because this list subscribes to no events itself
    // and its slots may be out of date.
    for (auto& s : slotList)
        if (SkinSlot* slot = s.get()) slot->Refresh();
}

}  // namespace economy
