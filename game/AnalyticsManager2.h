#pragma once
// AnalyticsManager2: collects the properties of the next event and sends it through Sundrel.
#include <string>

#include "game/SingletonMB.h"
#include "sdk/Sundrel.h"

class AnalyticsManager2 : public SingletonMB<AnalyticsManager2> {
    RS_COMPONENT(AnalyticsManager2)
public:
    AnalyticsDict m_AnalyticsDict;  // properties of the next event

    // A key may be pending once; adding it again before a send is a programming error (logged,
    // the newer value is kept).
    void AddNewEvent(const std::string& key, const nlohmann::json& value);
    // Sends the pending properties under `eventId`, then empties them.
    void SendEvent(const std::string& eventId);
    void ClearAnalyticsDictionary() { m_AnalyticsDict.clear(); }
};
