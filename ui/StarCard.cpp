/*
 * Plays the reveal of one drawn card as a chain of tweens. Init must come first: it stores the
 * skin and count, builds the paused sequences and lays the card face down. ShowCard then pops the
 * card in, its completion calls OpenCard, and the turn ends in OnTurnOverEnd, which shows either
 * the new-skin badge or the level bar. Both branches finish in Discovered, which tells listeners.
 * The card reads the skin's level but does not change it.
 */
#include "ui/StarCard.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "economy/SkinIcons.h"
#include "engine/core/GameObject.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/UITweens.h"
#include "game/Sfx.h"
#include "ui/Widgets.h"

namespace ui {

namespace {
void SwitchOn(engine::GameObject* go) {
    if (!go) return;
    go->SetActive(true);
    if (auto* ps = go->GetComponent<engine::ParticleSystem>()) ps->Play();
}
// Falls back from the assigned group to the fill's parent, then to the fill itself when it has no
// parent.
engine::GameObject* GroupOf(engine::Image* fill, engine::GameObject* group) {
    if (group) return group;
    if (!fill) return nullptr;
    engine::Transform* p = fill->transform()->parent();
    return p ? p->gameObject() : fill->gameObject();
}
}  // namespace

std::string StarCard::LevelText(float fill, int maxLevel) {
    // Rounds instead of truncating, since a fill such as 0.7 has no exact float value and could
    // land just under its level. In the default rounding mode ties go to the even number: 0.5 x 5
    // is 2.5 and shows 2.
    const int level = static_cast<int>(std::nearbyint(fill * static_cast<float>(maxLevel)));
    return fmt::format("Level {} / {}", level, maxLevel);
}

void StarCard::Init(int _Count, economy::SkinPtr _Skin) {
    m_Count = _Count;
    m_Skin = std::move(_Skin);
    BuildTweens();
    UpdateView();
}

void StarCard::UpdateView() {
    // Without a skin the view is left as authored, and OnTurnOverEnd later treats the card as new.
    if (!m_Skin) return;
    if (engine::Image* i = m_SkinCardImage.get()) i->sprite = economy::SkinIcons::Get(m_Skin->icon);
    SetColor(m_BackgroundImage.get(), m_Skin->unlocked ? m_UnlockedColor : m_LockedColor);
    SetText(m_SkinCardCountTxt.get(), fmt::format("X{}", m_Count));
    SetObjectActive(m_NewSkinPanel.get(), false);
    SetObjectActive(GroupOf(m_ProgressBar.get(), m_ProgressBarGroup.get()), false);
    SetFaceVisible(false);
}

void StarCard::SetFaceVisible(bool on) {
    SetObjectActive(m_SkinCardImage.get(), on);
    SetObjectActive(m_SkinCardCountTxt.get(), on);
    SetObjectActive(m_Back.get(), !on);
    faceUp_ = on;
}

void StarCard::BuildTweens() {
    // Kills the sequences of an earlier Init, so a card set up twice does not run two sets.
    Reset();
    engine::Transform* tf = transform();
    m_IdleSequence = engine::NewSequence();
    m_IdleSequence.Append(engine::DOLocalRotate(tf, {0.f, 0.f, -12.f}, 0.14f))
        .Append(engine::DOLocalRotate(tf, {0.f, 0.f, 12.f}, 0.28f))
        .Append(engine::DOLocalRotate(tf, {0.f, 0.f, 0.f}, 0.14f))
        .SetDelay(1.f)
        .SetUpdate(true)
        .SetAutoKill(false)
        .SetLink(this)
        .OnComplete([this] { m_IdleSequence.Restart(); })
        .Pause();

    m_OpenSequence = engine::NewSequence();
    // A small swell before the turn: the row's spacing keeps a swollen card clear of the next.
    m_OpenSequence.Append(engine::DOScale(tf, kOpenScale, 0.5f));
    // At 90 degrees the card is edge-on, which hides the swap from back to face.
    m_OpenSequence.Append(engine::DOLocalRotate(tf, {0.f, 90.f, 0.f}, 0.2f))
        .AppendCallback([this] { SetFaceVisible(true); })
        .Append(engine::DOLocalRotate(tf, {0.f, 0.f, 0.f}, 0.2f))
        .Append(engine::DOScale(tf, 1.f, 0.2f));
    if (engine::Image* bg = m_BackgroundImage.get())
        m_OpenSequence.Join(engine::DOColor(bg, m_UnlockedColor, 0.2f).SetDelay(0.1f));
    // Left paused until OpenCard restarts it.
    m_OpenSequence.OnComplete([this] { OnTurnOverEnd(); }).SetUpdate(true).SetAutoKill(false).SetLink(this).Pause();
}

void StarCard::ShowCard() {
    // The chest window creates its cards inactive, so showing one has to activate it first.
    gameObject()->SetActive(true);
    engine::Transform* tf = transform();
    tf->SetLocalScale(glm::vec3(0.f));
    engine::DOScale(tf, glm::vec3(1.f), 0.25f).SetEase(engine::Ease::OutBack).SetDelay(0.1f).SetUpdate(true).OnComplete(
        [this] { OpenCard(); });
}

void StarCard::OpenCard() {
    sfx::CardReveal();
    SwitchOn(m_StrokeParticles.get());
    m_IdleSequence.Kill(true);
    m_OpenSequence.Restart();
}

void StarCard::OnTurnOverEnd() {
    SwitchOn(m_StarParticles.get());
    // The unlocked flag and the level are read here, not in Init. The skin must still hold its
    // state from before the grant, or a new skin would take the level-bar path and the bar would
    // start too high.
    if (!m_Skin || !m_Skin->unlocked) {
        SwitchOn(m_ConffettiParticles.get());
        SetObjectActive(m_NewSkinPanel.get(), true);
        Discovered();
        return;
    }
    SetObjectActive(GroupOf(m_ProgressBar.get(), m_ProgressBarGroup.get()), true);
    // A maximum below 1 is raised to 1 to keep the divisions valid.
    const int level = m_Skin->level, maxLevel = std::max(1, m_Skin->maxLevel);
    const float from = static_cast<float>(level) / static_cast<float>(maxLevel);
    // Level 3 with 4 copies and a maximum of 10 fills from 0.3 to 0.7 in 0.6 s. Level 8 with 4
    // copies stops at 1.0 but still takes 0.6 s, as the time follows the count.
    const float to = static_cast<float>(std::min(level + m_Count, maxLevel)) / static_cast<float>(maxLevel);
    SetFill(m_ProgressBar.get(), from);
    SetText(m_ProgressBarTxt.get(), fmt::format("Level {} / {}", level, maxLevel));
    engine::Ref<engine::Image> bar = m_ProgressBar;
    engine::Ref<engine::Text> label = m_ProgressBarTxt;
    engine::DOVirtual(from, to, static_cast<float>(m_Count) * 0.15f,
                      [bar, label, maxLevel](float v) {
                          SetFill(bar.get(), v);
                          SetText(label.get(), LevelText(v, maxLevel));
                      })
        .SetDelay(0.4f)
        .SetUpdate(true)
        .SetLink(this)
        .OnComplete([this, level, maxLevel] {
            // Reaching the maximum exactly counts as maxed: 8 + 2 of 10 goes on to the "MAX LEVEL"
            // steps.
            if (level + m_Count < maxLevel) {
                Discovered();
                return;
            }
            SetText(m_ProgressBarTxt.get(), "MAX LEVEL");
            SwitchOn(m_ConffettiParticles.get());
            // The reveal ends after the colour change, or at once when there is no background to
            // tint, so listeners hear of it either way.
            if (engine::Image* bg = m_BackgroundImage.get())
                engine::DOColor(bg, m_MaxLevelColor, 0.4f).SetUpdate(true).SetLink(this).OnComplete([this] { Discovered(); });
            else
                Discovered();
        });
}

void StarCard::Discovered() {
    // Set before the event so that a listener already sees Revealed() as true.
    revealed_ = true;
    OnDiscoverOver.Invoke();
}

// Stops the two stored sequences only; the card's pose, faceUp_ and revealed_ stay as they are.
void StarCard::Reset() {
    m_IdleSequence.Kill();
    m_OpenSequence.Kill();
}

void StarCard::OnDestroy() { Reset(); }

}  // namespace ui
