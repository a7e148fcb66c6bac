#pragma once
// Sundrel: the publisher services the game calls (ads, analytics, cohorts, cross-promotion).
//
// This is the local implementation: nothing leaves the machine.
// - Cohort: the name given to Configure (the app's --cohort), fixed for the run.
// - Analytics: TrackCustomEvent, OnGameStarted and OnGameFinished each append one JSON object to
//   <dataDir>/analytics.jsonl: {"event": name, "props": {...}, "t": game seconds}. Game start is
//   the event "GameStarted" with no properties; game end is "GameFinished" with "levelComplete"
//   and "score". Each line is flushed as it is written.
// - Interstitials: none are shown; onComplete still runs exactly once, on the next frame.
// - Rewarded videos: available when Configure says so. ShowRewardedVideo shows the house
//   placeholder (HouseAd): a full-screen panel that counts down `rewardedSeconds` of real time
//   with a close control; onComplete(true) only when it ran to its end, onComplete(false) when
//   closed early or when no video was available.
// - Banner, cross-promotion and the cohort debug menu are placeholders that keep their state.
//
// Callbacks: every completion runs on the main thread, from the runtime's frame (after the
// per-frame updates), never inside the call that asked for it, and at the earliest on the frame
// after the request. Pending callbacks are dropped when the runtime ends.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Object.h"

// Event properties: name -> boxed value, kept with its JSON type (int, float, bool, string).
using AnalyticsDict = std::map<std::string, nlohmann::json>;

struct SundrelConfig {
    std::string cohort;              // empty: no cohort
    bool rewardedAvailable = false;  // whether rewarded videos can be shown
    std::string dataDir;             // where analytics.jsonl goes; empty: events are not written
    bool headless = true;
    float rewardedSeconds = 5.f;     // length of the house placeholder, real seconds
};

class Sundrel {
public:
    // Once at start, before the first scene loads. Calling it again replaces the settings.
    static void Configure(const SundrelConfig& config);
    static const SundrelConfig& Config();

    static std::string GetPlayerCohort();
    // Pacing of interstitials: seconds before the first, seconds between two, games between two,
    // seconds after a rewarded video (-1: no rule). Kept for the debug menu.
    static void SetInterstitialAdsDisplayConditions(float delayBeforeFirst, float delayBetween, int maxGamesBetween,
                                                    float delayAfterRewarded);

    static void ShowBanner(std::function<void()> onShown = nullptr);
    static bool IsBannerShown();

    static void OnGameStarted();
    static void OnGameFinished(bool levelComplete, int score, const AnalyticsDict* properties = nullptr,
                               const AnalyticsDict* contextProperties = nullptr);
    // Reads `properties` during the call only (the caller clears them right after).
    static void TrackCustomEvent(const std::string& eventName, const AnalyticsDict& properties = {});

    static void ShowInterstitial(std::function<void()> onComplete, bool ignoreConditions = false,
                                 const std::string& interstitialType = "");

    static bool IsRewardedVideoAvailable();
    // `handler(true)` runs when a rewarded video has loaded (on the next frame after subscribing
    // while videos are available, and again after each video shown). Removed with the receiver;
    // a destroyed receiver is dropped on its own.
    static void SubscribeOnRewardedVideoLoaded(engine::Object* receiver, std::function<void(bool)> handler);
    static void UnSubscribeOnRewardedVideoLoaded(engine::Object* receiver);
    static void ShowRewardedVideo(std::function<void(bool)> onComplete, const std::string& rewardedType = "");
    static bool IsRewardedVideoShowing();

    static void ShowCrossPromo();
    static void HideCrossPromo();
    static bool IsCrossPromoShown();
    static void ShowCohortDebugMenu();
    static bool IsCohortDebugMenuShown();

    // Where analytics go (empty when not written).
    static const std::string& AnalyticsPath();
    // Runs `fn` on the main thread on the next frame (the queue the completions use).
    static void Post(std::function<void()> fn);
    // Runs the completions that are due; called by the runtime's frame (installed on demand).
    static void DeliverDue();
    // Makes sure the frame delivers completions (the bootstrap calls it at start).
    static void EnsurePump();
    // Back to the unconfigured state (tests).
    static void Reset();
};
