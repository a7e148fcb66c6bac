#pragma once
// MultiplyCoinButton: the HUD's rewarded coin boost. For a watched video, every boarding
// passenger is worth m_MultiplyingValue times as much for m_MultiplyingTime seconds of wall-clock
// time (MoneyManager's multiplier). The start time is saved under "RVMultiplyTimer", so a boost
// resumes after a restart while its time has not run out. Idle, the button shows the factor;
// running, a countdown that ticks once a second.
//
// The clock is the local wall clock (`Clock`, replaceable in tests). Saved text: local date and
// time "YYYY-MM-DD HH:MM:SS.mmm". A start later than now (the clock was set back) ends the boost
// instead of stretching it; a saved text that does not read is kept aside under
// "RVMultiplyTimer.unreadable", logged, and no boost is restored.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "economy/CoinMultiplierData.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/GameState.h"

namespace engine {
class Button;
}
namespace ui {
class Window;
class ScaleUIEffect;
}  // namespace ui
class AnalyticsManager2;

namespace economy {

class MoneyManager;
class MultiplyStateButton;
class OnMultiplyButton;

class MultiplyCoinButton : public engine::Component {
    RS_COMPONENT(MultiplyCoinButton)
public:
    using TimePoint = std::chrono::system_clock::time_point;
    static inline const char* c_MULTIPLY_RV_TIMER = "RVMultiplyTimer";
    // The wall clock; tests move it.
    static inline std::function<TimePoint()> Clock = [] { return std::chrono::system_clock::now(); };

    CoinMultiplierData m_CoinMultiplierData;
    engine::Ref<engine::Button> m_MultiplyButton;
    engine::Ref<MultiplyStateButton> m_OffMultiplyButton;
    engine::Ref<OnMultiplyButton> m_OnMultiplyButton;
    engine::Ref<MoneyManager> m_MoneyManager;
    engine::Ref<AnalyticsManager2> m_AnalyticsManager;
    engine::Ref<ui::Window> m_Window;
    engine::Ref<ui::ScaleUIEffect> m_ScaleUiEffectCp;
    TimePoint m_MultiplyDateTime{};
    float m_CurrentMultiplyTimer = 0.f;  // real seconds since the countdown was last drawn
    bool m_ShouldUpdateTimer = false;     // a boost is running

    // Seconds left of the current or last boost (<= 0: over).
    double RemainingSeconds() const;

    // The saved text form of a local date and time, and its reader.
    static std::string FormatLocal(TimePoint t);
    static std::optional<TimePoint> ParseLocal(const std::string& text);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void CheckValidity();
    void StartMultiply();
    void EndMultiply();
    void OnClick();
    void OnVideoComplete(bool watched);
    void SendBoostEvent(const std::string& eventId);
    void DrawCountdown();
};

// CoinMultiplierButton: pays once. For a watched video it adds the money earned in the current
// level (MoneyManager.LastIncrement) times `multiplier` to the bank and hides its first child
// (the offer). Its first child shows only in the coin-multiplier cohort. No analytics.
class CoinMultiplierButton : public engine::Component {
    RS_COMPONENT(CoinMultiplierButton)
public:
    int multiplier = 2;
    engine::Ref<engine::Button> button;  // the clickable area (its own object's Button when unset)

    void OnClickCoinMultiplierButton();
    void OnEnable() override;
    void Start() override;
};

}  // namespace economy
