/*
 * Brackets a rewarded video with tracking events: Request sends a start event and asks for the
 * video, then the completion sends a second event, chosen by the result, before calling the caller
 * back.
 */
#include "ui/RewardedOffer.h"

#include "game/AnalyticsManager2.h"
#include "game/Constants.h"

namespace ui {

void RewardedOffer::Track(AnalyticsManager2* analytics, const std::string& eventId, const AnalyticsDict& props) {
    if (!analytics) {
        Sundrel::TrackCustomEvent(eventId, props);
        return;
    }
    // An offer's property replaces a same-named entry in the shared table; other entries already
    // there go out too.
    for (const auto& [key, value] : props) analytics->m_AnalyticsDict[key] = value;
    Sundrel::TrackCustomEvent(eventId, analytics->m_AnalyticsDict);
    analytics->ClearAnalyticsDictionary();
}

void RewardedOffer::Request(AnalyticsManager2* analytics, const AnalyticsDict& props, std::function<void(bool)> onComplete) {
    using namespace Constants::Tracking::RV;
    Track(analytics, c_RV_START_ID, props);
    engine::Ref<AnalyticsManager2> ref = analytics;
    bool hadAnalytics = analytics != nullptr;
    // The properties are captured by value because the completion may run after the caller's own
    // table is gone.
    Sundrel::ShowRewardedVideo([ref, hadAnalytics, props, onComplete = std::move(onComplete)](bool watched) {
        // The manager may have gone with a scene reload while the video ran.
        AnalyticsManager2* a = hadAnalytics ? ref.get() : nullptr;
        Track(a, watched ? c_RV_WATCHED_ID : c_RV_CANCELLED_ID, props);
        if (onComplete) onComplete(watched);
    });
}

}  // namespace ui
