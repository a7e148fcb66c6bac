#pragma once
// The pattern every rewarded-video offer follows: a press sends "RVStart" with the offer's
// "RVType" (and any extra properties), asks the SDK for a video, and the completion sends
// "RVWatched" with the same properties, watched or not; only a watched video grants.
//
// The properties go through the analytics manager's shared table when one exists (and the table
// is emptied after each send), else straight to the SDK.
#include <functional>
#include <string>

#include "sdk/Sundrel.h"

class AnalyticsManager2;

namespace ui {

class RewardedOffer {
public:
    // Sends `eventId` with `props` through the shared table of `analytics` (may be null).
    static void Track(AnalyticsManager2* analytics, const std::string& eventId, const AnalyticsDict& props);
    // "RVStart", the video, then "RVWatched" and `onComplete(watched)`. A video that cannot be
    // shown completes as not watched.
    static void Request(AnalyticsManager2* analytics, const AnalyticsDict& props, std::function<void(bool)> onComplete);
};

}  // namespace ui
