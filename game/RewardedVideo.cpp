#include "game/RewardedVideo.h"

#include "game/AnalyticsManager2.h"
#include "game/Constants.h"

namespace {

// Through the analytics manager's pending set when one exists (as every sender does), else
// straight to the publisher services.
void Send(const std::string& eventId, const AnalyticsDict& props) {
    if (AnalyticsManager2* am = AnalyticsManager2::Instance()) {
        am->ClearAnalyticsDictionary();
        for (auto& [k, v] : props) am->AddNewEvent(k, v);
        am->SendEvent(eventId);
    } else {
        Sundrel::TrackCustomEvent(eventId, props);
    }
}

}  // namespace

void RewardedVideo::Show(const std::string& rvType, std::function<void(bool)> onComplete, const AnalyticsDict& extra) {
    namespace RV = Constants::Tracking::RV;
    AnalyticsDict props = extra;
    props[RV::c_RV_TYPE] = rvType;
    Send(RV::c_RV_START_ID, props);
    Sundrel::ShowRewardedVideo(
        [props, onComplete = std::move(onComplete)](bool watched) {
            Send(watched ? RV::c_RV_WATCHED_ID : RV::c_RV_CANCELLED_ID, props);
            if (onComplete) onComplete(watched);
        },
        rvType);
}
