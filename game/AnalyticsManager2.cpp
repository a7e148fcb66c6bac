/*
 * Pending properties build up across AddNewEvent calls and go out together; clearing after the
 * send keeps them out of the next event.
 */
#include "game/AnalyticsManager2.h"

#include <fmt/format.h>

#include "engine/core/Log.h"

void AnalyticsManager2::AddNewEvent(const std::string& key, const nlohmann::json& value) {
    if (m_AnalyticsDict.count(key))
        engine::Log::Error("analytics", fmt::format("property \"{}\" added twice before a send", key));
    m_AnalyticsDict[key] = value;
}

void AnalyticsManager2::SendEvent(const std::string& eventId) {
    Sundrel::TrackCustomEvent(eventId, m_AnalyticsDict);
    m_AnalyticsDict.clear();
}
