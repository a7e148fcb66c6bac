/*
 * Switches the boost button between its idle and running looks. The owner calls Init once to write
 * the factor and build the appear animation, then OnMultiplyStart and OnMultiplyEnd on both faces,
 * which show and hide their windows in opposite ways. UpdateTimeText refreshes the countdown in
 * between. Init has to come before the first start, since that start replays the animation stored
 * in m_AppearSequence.
 */
#include "economy/MultiplyStateButton.h"

#include <cmath>
#include <fmt/format.h>

#include "engine/ui/Text.h"
#include "ui/ScaleUIEffect.h"
#include "ui/Window.h"

namespace economy {

void MultiplyStateButton::Awake() { m_Window = GetComponent<ui::Window>(); }

void OffMultiplyButton::Init(const CoinMultiplierData& data) {
    if (ui::Window* w = m_Window.get()) w->Show();
    if (engine::Text* t = m_MultiplyTxt.get()) t->text = "x" + std::to_string(data.m_MultiplyingValue);
}
void OffMultiplyButton::OnMultiplyStart() {
    if (ui::Window* w = m_Window.get()) w->Hide();
}
void OffMultiplyButton::OnMultiplyEnd() {
    if (ui::Window* w = m_Window.get()) w->Show();
}

void OnMultiplyButton::Start() {
    if (engine::GameObject* s = m_StarsParticle.get()) s->SetActive(false);
}

void OnMultiplyButton::OnDestroy() { m_AppearSequence.Kill(); }

void OnMultiplyButton::Init(const CoinMultiplierData& data) {
    if (engine::Text* t = m_MultiplyScoreTxt.get()) t->text = "X" + std::to_string(data.m_MultiplyingValue);
    // A repeated Init drops the earlier animation before building a new one. Without a score text
    // the method stops here and there is nothing to replay.
    m_AppearSequence.Kill();
    engine::Transform* score = m_MultiplyScoreTxt ? m_MultiplyScoreTxt->transform() : nullptr;
    if (!score) return;
    engine::Ref<OnMultiplyButton> self = this;
    engine::Sequence seq = engine::NewSequence();
    // From below the button: grow to twice the size, then settle into place at full size.
    seq.PrependCallback([score = engine::Ref<engine::Transform>(score)] {
        if (engine::Transform* s = score.get()) {
            glm::vec3 p = s->localPosition();
            p.y = -500.f;
            s->SetLocalPosition(p);
        }
    });
    // The timeline runs 1.35 s: growing until 0.65, a rest until 0.85, then the move to y 0 and
    // the shrink to full size together.
    seq.Append(engine::DOScale(score, glm::vec3(2.f), 0.65f).SetEase(engine::Ease::OutQuad));
    seq.AppendInterval(0.2f);
    seq.Append(engine::DOLocalMoveY(score, 0.f, 0.5f).SetEase(engine::Ease::OutQuad));
    seq.Join(engine::DOScale(score, glm::vec3(1.f), 0.5f).SetEase(engine::Ease::OutQuad));
    seq.OnComplete([self] {
        if (OnMultiplyButton* b = self.get())
            if (ui::ScaleUIEffect* e = b->m_ScaleUiEffect.get()) e->LaunchSequence();
    });
    // Without auto-kill the finished animation stays alive, so OnMultiplyStart can restart it for
    // every boost. It is paused so that nothing plays before the first one.
    seq.SetAutoKill(false).SetLink(gameObject()).Pause();
    m_AppearSequence = seq;
}

void OnMultiplyButton::OnMultiplyStart() {
    if (ui::Window* w = m_Window.get()) w->Show();
    if (engine::GameObject* s = m_StarsParticle.get()) s->SetActive(true);
    m_AppearSequence.Restart();
}

void OnMultiplyButton::OnMultiplyEnd() {
    if (ui::Window* w = m_Window.get()) w->Hide();
    if (ui::ScaleUIEffect* e = m_ScaleUiEffect.get()) e->StopSequence();
    if (engine::GameObject* s = m_StarsParticle.get()) s->SetActive(false);
}

// 3725.9 s is cut to 3725, which gives minute 62 % 60 = 2 and second 5, so "02:05". A last draw
// slightly past the end, such as -0.4, is cut to 0 and reads "00:00".
std::string OnMultiplyButton::TimeText(double remaining) {
    // Components of a time span, truncated toward zero like the span's own parts.
    const long long whole = static_cast<long long>(remaining);
    const long long minutes = (whole / 60) % 60;
    const long long seconds = whole % 60;
    return fmt::format("{:02}:{:02}", minutes, seconds);
}

void OnMultiplyButton::UpdateTimeText(double remainingSeconds) {
    if (engine::Text* t = m_MultiplyTimeTxt.get()) t->text = TimeText(remainingSeconds);
}

}  // namespace economy
