/*
 * Runs a timed coin boost bought with a rewarded video, plus a second button that pays a lump sum
 * for one. Start wires the callbacks and prepares both faces, then CheckValidity shows or hides
 * the window and picks up a saved boost. A click leads through OnClick to OnVideoComplete, which
 * starts the boost and saves its start time. Update redraws the countdown until no time is left,
 * and EndMultiply puts the factor back to 1. Time left comes from m_MultiplyDateTime and Clock,
 * while m_ShouldUpdateTimer marks a running boost.
 */
#include "economy/MultiplyCoinButton.h"

#include <cstdio>
#include <ctime>

#include "economy/MoneyManager.h"
#include "economy/MultiplyStateButton.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/save/Prefs.h"
#include "engine/ui/Selectable.h"
#include "game/ABTestManager.h"
#include "game/AnalyticsManager2.h"
#include "game/GameController.h"
#include "sdk/Sundrel.h"
#include "ui/ScaleUIEffect.h"
#include "ui/Window.h"

namespace economy {

namespace {
constexpr const char* kRVType = "RVType";
constexpr const char* kBoostType = "RVBoostMultiply";
}  // namespace

std::string MultiplyCoinButton::FormatLocal(TimePoint t) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    long frac = static_cast<long>(ms % 1000);
    // Division truncates toward zero, so a time before 1970 can leave a negative remainder.
    // Borrowing a second brings it into 0..999: -1 ms becomes second -1 with 999 ms.
    if (frac < 0) {
        frac += 1000;
        --secs;
    }
    std::tm tm{};
    localtime_r(&secs, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03ld", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, frac);
    return buf;
}

std::optional<MultiplyCoinButton::TimePoint> MultiplyCoinButton::ParseLocal(const std::string& text) {
    std::tm tm{};
    int ms = 0, consumed = 0;
    // %n is not counted among the seven conversions. Its value must equal the text's length, which
    // rejects anything after the milliseconds: "2024-03-05 07:08:09.250" has 23 characters and
    // consumes 23.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec, &ms, &consumed) != 7 ||
        consumed != static_cast<int>(text.size()))
        return std::nullopt;
    // Checked while year and month are still as written; the steps below turn them into tm's own
    // counting, years from 1900 and months from 0. Second 60 passes as a leap second.
    if (tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 ||
        tm.tm_sec > 60 || ms < 0 || ms > 999 || tm.tm_year < 1970 || tm.tm_year > 9999)
        return std::nullopt;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_isdst = -1;  // local time: let the library decide summer time
    const std::time_t secs = std::mktime(&tm);
    if (secs == static_cast<std::time_t>(-1)) return std::nullopt;
    return TimePoint(std::chrono::seconds(secs)) + std::chrono::milliseconds(ms);
}

double MultiplyCoinButton::RemainingSeconds() const {
    // Counted from the start time and not from summed frames, so time spent paused or closed
    // counts too. A 120 s boost begun 45 s ago has 75 s left.
    const auto end = m_MultiplyDateTime + std::chrono::duration_cast<TimePoint::duration>(
                                              std::chrono::duration<double>(m_CoinMultiplierData.m_MultiplyingTime));
    return std::chrono::duration<double>(end - Clock()).count();
}

void MultiplyCoinButton::Awake() {
    m_MoneyManager = MoneyManager::Instance();
    m_AnalyticsManager = engine::FindObjectOfType<AnalyticsManager2>();
    m_Window = GetComponent<ui::Window>();
    m_ScaleUiEffectCp = GetComponent<ui::ScaleUIEffect>();
}

void MultiplyCoinButton::Start() {
    engine::Ref<MultiplyCoinButton> self = this;
    GameController::onStateChanged.Add(
        [self](GameState s) {
            if (MultiplyCoinButton* b = self.get(); b && s == GameState::Playing) b->CheckValidity();
        },
        this);
    Sundrel::SubscribeOnRewardedVideoLoaded(this, [self](bool) {
        // Ignored while a boost runs, so this signal cannot hide the window under the countdown.
        if (MultiplyCoinButton* b = self.get(); b && !b->m_ShouldUpdateTimer) b->CheckValidity();
    });
    m_CurrentMultiplyTimer = 0.f;
    // Both faces are initialised before CheckValidity, which may start a restored boost at once.
    // The running face needs the appear animation its Init builds, and the idle face's Init shows
    // its window, which would undo the hiding done by OnMultiplyStart.
    if (OnMultiplyButton* on = m_OnMultiplyButton.get()) on->Init(m_CoinMultiplierData);
    if (MultiplyStateButton* off = m_OffMultiplyButton.get()) off->Init(m_CoinMultiplierData);
    if (engine::Button* b = m_MultiplyButton.get())
        b->onClick.Add([self] {
            if (MultiplyCoinButton* m = self.get()) m->OnClick();
        }, this);
    CheckValidity();
}

void MultiplyCoinButton::OnDestroy() {
    GameController::onStateChanged.RemoveOwner(this);
    Sundrel::UnSubscribeOnRewardedVideoLoaded(this);
}

void MultiplyCoinButton::CheckValidity() {
    if (!Sundrel::IsRewardedVideoAvailable()) {
        if (ui::Window* w = m_Window.get()) w->Hide();
        return;
    }
    if (ui::Window* w = m_Window.get()) w->Show();
    // A running boost is left alone; starting it again would replay the appear animation.
    if (!engine::Prefs::HasKey(c_MULTIPLY_RV_TIMER) || m_ShouldUpdateTimer) return;
    const std::string saved = engine::Prefs::GetString(c_MULTIPLY_RV_TIMER);
    const std::optional<TimePoint> start = ParseLocal(saved);
    if (!start) {
        engine::Log::Warning("boost", "the saved boost start \"" + saved + "\" does not read as a local date and time; "
                                      "kept under " + std::string(c_MULTIPLY_RV_TIMER) + ".unreadable, no boost restored");
        // The copy is written before the key is deleted. Without the deletion the next check would
        // read and log the same text again.
        engine::Prefs::SetString(std::string(c_MULTIPLY_RV_TIMER) + ".unreadable", saved);
        engine::Prefs::DeleteKey(c_MULTIPLY_RV_TIMER);
        return;
    }
    m_MultiplyDateTime = *start;
    if (*start > Clock()) {
        // The clock went back since the boost began: the boost must not outlast its time.
        engine::Log::Warning("boost", "the saved boost starts in the future (the clock was set back); ending it");
        EndMultiply();
        return;
    }
    // EndMultiply leaves the saved key in place, so later checks read an expired start again and
    // come here with no boost running. Its steps must therefore bear being repeated.
    if (RemainingSeconds() <= 0.0) {
        EndMultiply();
    } else {
        DrawCountdown();
        StartMultiply();
    }
}

// Sets the factor and swaps the faces but leaves the start time to the caller: CheckValidity sets
// it before the call, OnVideoComplete right after.
void MultiplyCoinButton::StartMultiply() {
    if (MoneyManager* m = m_MoneyManager.get()) m->SetMultiplier(static_cast<float>(m_CoinMultiplierData.m_MultiplyingValue));
    m_ShouldUpdateTimer = true;
    if (ui::ScaleUIEffect* e = m_ScaleUiEffectCp.get()) e->StopSequence();
    if (MultiplyStateButton* off = m_OffMultiplyButton.get()) off->OnMultiplyStart();
    if (OnMultiplyButton* on = m_OnMultiplyButton.get()) on->OnMultiplyStart();
}

void MultiplyCoinButton::EndMultiply() {
    if (MoneyManager* m = m_MoneyManager.get()) m->SetMultiplier(1.f);
    m_ShouldUpdateTimer = false;
    m_CurrentMultiplyTimer = 0.f;
    if (ui::ScaleUIEffect* e = m_ScaleUiEffectCp.get()) e->LaunchSequence();
    if (MultiplyStateButton* off = m_OffMultiplyButton.get()) off->OnMultiplyEnd();
    if (OnMultiplyButton* on = m_OnMultiplyButton.get()) on->OnMultiplyEnd();
}

void MultiplyCoinButton::Update() {
    if (!m_ShouldUpdateTimer) return;
    m_CurrentMultiplyTimer += engine::Time::unscaledDeltaTime();
    if (m_CurrentMultiplyTimer < 1.f) return;
    // Subtracting instead of zeroing keeps the part beyond the second, so the beat does not drift:
    // 1.02 becomes 0.02.
    m_CurrentMultiplyTimer -= 1.f;
    DrawCountdown();
    if (RemainingSeconds() <= 0.0) EndMultiply();
}

void MultiplyCoinButton::DrawCountdown() {
    if (OnMultiplyButton* on = m_OnMultiplyButton.get()) on->UpdateTimeText(RemainingSeconds());
}

void MultiplyCoinButton::SendBoostEvent(const std::string& eventId) {
    if (AnalyticsManager2* a = m_AnalyticsManager.get()) {
        a->AddNewEvent(kRVType, kBoostType);
        a->SendEvent(eventId);
    } else {
        Sundrel::TrackCustomEvent(eventId, {{kRVType, kBoostType}});
    }
}

void MultiplyCoinButton::OnClick() {
    if (!Sundrel::IsRewardedVideoAvailable()) return;
    SendBoostEvent("RVStart");
    engine::Ref<MultiplyCoinButton> self = this;
    Sundrel::ShowRewardedVideo([self](bool watched) {
        if (MultiplyCoinButton* b = self.get()) b->OnVideoComplete(watched);
    }, kBoostType);
}

void MultiplyCoinButton::OnVideoComplete(bool watched) {
    SendBoostEvent("RVWatched");
    if (!watched) return;
    StartMultiply();
    // A video finished during a boost replaces the start time, so times do not add up: with 30 s
    // left of 120, the countdown goes back to 120.
    m_MultiplyDateTime = Clock();
    engine::Prefs::SetString(c_MULTIPLY_RV_TIMER, FormatLocal(m_MultiplyDateTime));
    DrawCountdown();
    // Ends the boost at once when the configured time is zero or less.
    if (RemainingSeconds() <= 0.0) EndMultiply();
}

// ---- CoinMultiplierButton ----

void CoinMultiplierButton::OnEnable() {
    engine::Transform* t = transform();
    if (t->childCount() == 0) return;
    t->GetChild(0)->gameObject()->SetActive(ABTestManager::Current().TestingCoinMultiplier);
}

void CoinMultiplierButton::Start() {
    if (!button) button = GetComponent<engine::Button>();
    engine::Ref<CoinMultiplierButton> self = this;
    if (engine::Button* b = button.get())
        b->onClick.Add([self] {
            if (CoinMultiplierButton* c = self.get()) c->OnClickCoinMultiplierButton();
        }, this);
}

void CoinMultiplierButton::OnClickCoinMultiplierButton() {
    if (!Sundrel::IsRewardedVideoAvailable()) return;
    engine::Ref<CoinMultiplierButton> self = this;
    Sundrel::ShowRewardedVideo([self](bool watched) {
        CoinMultiplierButton* c = self.get();
        if (!c || !watched) return;
        if (c->transform()->childCount() > 0) c->transform()->GetChild(0)->gameObject()->SetActive(false);
        // Reached only after a watched video. With a last increment of 150 and a multiplier of 2,
        // AddMoney receives 300.
        if (MoneyManager* m = MoneyManager::Instance()) m->AddMoney(m->LastIncrement() * c->multiplier);
    });
}

}  // namespace economy
