/*
 * Runs the star chest screen from the manager's event to the final result. OnStarChestReached
 * builds the chest and its face-down cards and offers the video; OpenChest then reveals the cards,
 * and the last one brings up the continue control. Each way out goes through OnContinueButton and
 * ResetWindow, which clears the screen and raises m_OnStarCardContinue. The window grants nothing
 * itself: it only reports whether the chest was opened. closing_ spans one opening and is cleared
 * when the next hand arrives.
 */
#include "ui/StarChestWindow.h"

#include "economy/StarChest.h"
#include "engine/core/GameObject.h"
#include "engine/render/Animator.h"
#include "engine/render/ParticleSystem.h"
#include "game/AnalyticsManager2.h"
#include "game/Constants.h"
#include "game/RewardedVideo.h"
#include "sdk/Sundrel.h"
#include "ui/StarCard.h"
#include "ui/Widgets.h"

namespace ui {

namespace {
// Null is accepted, so an effect that was not assigned is skipped.
void SwitchOn(engine::GameObject* go) {
    if (!go) return;
    go->SetActive(true);
    if (auto* ps = go->GetComponent<engine::ParticleSystem>()) ps->Play();
}
}  // namespace

// ---- OpenChestWindow ----

void OpenChestWindow::RefreshButton() {
    const bool available = Sundrel::IsRewardedVideoAvailable();
    SetInteractable(m_RVButton.get(), available);
    SetColor(ButtonImage(m_RVButton.get()), available ? m_AvailableColor : m_UnavailableColor);
}

void OpenChestWindow::Show() {
    Window::Show();
    RefreshButton();
    // A repeated Show restarts the wait instead of leaving two delayed calls pending.
    noThanks_.Kill();
    engine::Ref<Window> decline = m_NoThanksWindow;
    noThanks_ = engine::DelayedCall(
                    m_NoThanksDelay,
                    [decline] {
                        if (Window* w = decline.get()) w->Show();
                    },
                    true)
                    .SetLink(this);
}

void OpenChestWindow::Hide() {
    Window::Hide();
    // Without this the decline control could still appear after the panel was hidden.
    noThanks_.Kill();
    if (Window* w = m_NoThanksWindow.get()) w->Hide();
}

void OpenChestWindow::Update() {
    Window::Step();
    // The open control follows the video's availability while the panel is up.
    if (m_Visible) RefreshButton();
}

// ---- StarChestWindow ----

void StarChestWindow::Awake() {
    m_StarChestManager = economy::StarChestManager::Instance();
    m_AnalyticsManager = AnalyticsManager2::Instance();
    if (!m_Window) m_Window = GetComponent<Window>();
}

void StarChestWindow::Start() {
    // Awake may have run before the manager existed, so it is looked up once more before
    // subscribing.
    if (!m_StarChestManager) m_StarChestManager = economy::StarChestManager::Instance();
    if (economy::StarChestManager* m = m_StarChestManager.get())
        reachedId_ = m->OnStarChestReached.Add([this](const std::vector<economy::PickedSkinData>& h) { OnStarChestReached(h); },
                                               this);
}

void StarChestWindow::OnDestroy() {
    // The handler captures this window, so it must be removed before the window goes, as the
    // manager may live on.
    if (economy::StarChestManager* m = m_StarChestManager.get()) m->OnStarChestReached.Remove(reachedId_);
    for (auto& c : m_StarCards)
        if (StarCard* card = c.get()) card->Reset();
}

int StarChestWindow::RowCount() const {
    engine::Transform* g = m_VerticalGroup.get();
    if (!g) return 0;
    int n = 0;
    // A row marked destroyed can still be listed among the children and must not be counted.
    for (engine::Transform* c : g->children())
        if (!c->gameObject()->IsDestroyed()) ++n;
    return n;
}

void StarChestWindow::OnStarChestReached(const std::vector<economy::PickedSkinData>& hand) {
    // Re-arms OnContinueButton, which ignores presses once a close has begun.
    closing_ = false;
    if (Window* w = m_Window.get()) w->Show();
    Sundrel::HideCrossPromo();

    if (engine::GameObject* pf = m_ChestPf.get()) {
        engine::Transform* parent = m_Window ? m_Window->transform() : transform();
        if (engine::GameObject* chest = engine::Instantiate(pf, parent, false)) m_StarChest = chest->GetComponent<economy::StarChest>();
    }
    engine::Ref<engine::GameObject> rays = m_Rays;
    engine::DelayedCall(1.f, [rays] { SwitchOn(rays.get()); }, true).SetLink(this);

    m_StarCards.clear();
    const int n = static_cast<int>(hand.size());
    // Rounds up to whole rows: 7 cards give (7 + 2) / 3 = 3 rows, and an empty hand gives none.
    const int rows = (n + c_SKIN_CARD_COUNT - 1) / c_SKIN_CARD_COUNT;
    for (int r = 0; r < rows; ++r) {
        engine::GameObject* row = m_HorizontalGroup && m_VerticalGroup
                                      ? engine::Instantiate(m_HorizontalGroup.get(), m_VerticalGroup.get(), false)
                                      : nullptr;
        // Without the row object or its parent no cards are made, and OpenChest then goes straight
        // to the continue control.
        if (!row) break;
        // The last row may be short: with 7 cards, row 2 runs from 6 to min(7, 9) and holds one
        // card.
        for (int i = r * c_SKIN_CARD_COUNT; i < std::min(n, (r + 1) * c_SKIN_CARD_COUNT); ++i) {
            engine::GameObject* go = m_CardPf ? engine::Instantiate(m_CardPf.get(), row->transform(), false) : nullptr;
            if (!go) continue;
            // Hidden until ShowCard activates it after the chest opens.
            go->SetActive(false);
            StarCard* card = go->GetComponent<StarCard>();
            if (!card) continue;
            card->Init(hand[static_cast<size_t>(i)].m_PickedCount, hand[static_cast<size_t>(i)].m_Skin);
            m_StarCards.emplace_back(card);
        }
    }
    // "Last" means last dealt. Only that card's event brings up the continue control.
    if (!m_StarCards.empty())
        if (StarCard* last = m_StarCards.back().get()) last->OnDiscoverOver.Add([this] { OnLastCardDiscover(); }, this);
    OnCardCreation();
}

void StarChestWindow::OnCardCreation() {
    if (OpenChestWindow* o = m_OpenButtonPanel.get()) o->Show();
    if (Window* c = m_ContinueButtonPanel.get()) c->Hide();
}

void StarChestWindow::OnClaimClick() {
    // The video may outlast this window, so the callback holds a reference it can test instead of
    // a bare pointer.
    engine::Ref<StarChestWindow> self = this;
    RewardedVideo::Show(Constants::Tracking::RV::c_RV_CHEST, [self](bool watched) {
        if (StarChestWindow* w = self.get()) w->OpenChest(watched);
    });
}

void StarChestWindow::OpenChest(bool completed) {
    // A video that was not completed closes through the same path as declining and reports false.
    if (!completed) {
        OnContinueButton(false);
        return;
    }
    if (economy::StarChest* chest = m_StarChest.get()) chest->Open();
    // The chest gets 0.8 s to open before the smoke starts and the cards appear, all of them
    // together.
    engine::DelayedCall(
        0.8f,
        [this] {
            SwitchOn(m_SmokeParticles.get());
            if (OpenChestWindow* o = m_OpenButtonPanel.get()) o->Hide();
            for (auto& c : m_StarCards)
                if (StarCard* card = c.get()) card->ShowCard();
            // An empty hand has no last card to wait for.
            if (m_StarCards.empty()) OnLastCardDiscover();
        },
        true)
        .SetLink(this);
}

void StarChestWindow::OnLastCardDiscover() {
    if (OpenChestWindow* o = m_OpenButtonPanel.get()) o->Hide();
    if (Window* c = m_ContinueButtonPanel.get()) c->Show();
}

void StarChestWindow::OnContinueButton(bool _Success) {
    if (closing_) return;  // one close per opening: a second press would grant twice
    closing_ = true;
    // With no chest to shrink there is nothing to wait for, so the screen resets at once.
    economy::StarChest* chest = m_StarChest.get();
    if (!chest) {
        ResetWindow(_Success);
        return;
    }
    // A running animator could keep writing the chest's transform and fight the shrink below.
    if (engine::Animator* a = chest->animator()) a->SetEnabled(false);
    engine::Ref<engine::GameObject> chestGo = chest->gameObject();
    // The shrink takes 0.2 s and the reset comes at 0.6 s, which leaves the smoke about 0.4 s on
    // screen.
    engine::DOScale(chest->transform(), glm::vec3(0.f), 0.2f).SetUpdate(true).OnComplete([this, chestGo] {
        if (engine::GameObject* g = chestGo.get()) engine::Destroy(g);
        SwitchOn(m_SmokeParticles.get());
    });
    engine::DelayedCall(0.6f, [this, _Success] { ResetWindow(_Success); }, true).SetLink(this);
}

void StarChestWindow::ResetWindow(bool _Success) {
    // Cards are stopped while their objects still exist; the rows that hold them are destroyed
    // next.
    for (auto& c : m_StarCards)
        if (StarCard* card = c.get()) card->Reset();
    m_StarCards.clear();
    if (engine::Transform* g = m_VerticalGroup.get()) {
        // Works on a copy, because detaching a row changes the child list being walked.
        std::vector<engine::Transform*> rows(g->children().begin(), g->children().end());
        for (engine::Transform* r : rows) {
            // Detaching takes the row out of the group at once, so it cannot mix with the rows of
            // the next hand while it awaits destruction.
            r->SetParent(nullptr, false);
            engine::Destroy(r->gameObject());
        }
    }
    m_StarChest = nullptr;
    if (Window* w = m_Window.get()) w->Hide();
    if (OpenChestWindow* o = m_OpenButtonPanel.get()) o->Hide();
    if (Window* c = m_ContinueButtonPanel.get()) c->Hide();
    // Raised last, so a listener finds the cards, rows and panels already cleared. closing_ stays
    // true, and further presses do nothing until another hand arrives.
    m_OnStarCardContinue.Invoke(_Success);
}

}  // namespace ui
