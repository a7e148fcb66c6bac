#pragma once
// RewardedVideo: the one pattern every rewarded-video offer follows. The offer's button is
// interactable exactly while Sundrel::IsRewardedVideoAvailable() is true; a press calls Show:
//   "RVStart" {"RVType": rvType, ...extra} is sent, the video is asked for, and on completion
//   "RVWatched" with the same properties is sent, watched or not; then onComplete(watched).
// Only a watched video grants the reward (the caller tests the flag). The completion runs on a
// later frame, never inside Show.
#include <functional>
#include <string>

#include "sdk/Sundrel.h"

class RewardedVideo {
public:
    static void Show(const std::string& rvType, std::function<void(bool)> onComplete, const AnalyticsDict& extra = {});
};
