#pragma once
// Event and property names of the analytics.
namespace Constants::Tracking {
inline constexpr const char* c_LEVEL_TYPE = "LevelType";
inline constexpr const char* c_LEVEL_WIN = "LevelWin";
inline constexpr const char* c_LEVEL_FAIL = "LevelFail";
inline constexpr const char* c_LEVEL_QUIT = "LevelQuit";
inline constexpr const char* c_LEVEL_BONUS = "LevelBonus";
namespace Bus {
inline constexpr const char* c_BUS_COUNT = "BusCount";
inline constexpr const char* c_BUS_LOST_INDEX = "BusLostIndex";
}  // namespace Bus
namespace RV {
inline constexpr const char* c_RV_START_ID = "RVStart";
inline constexpr const char* c_RV_TYPE = "RVType";
inline constexpr const char* c_RV_CLAIM = "RVClaim";
inline constexpr const char* c_RV_CHEST = "RVChest";
inline constexpr const char* c_RV_SKIN_LAST = "RVSkinLast";
inline constexpr const char* c_RV_BOOST_MULTIPLY = "RVBoostMultiply";
inline constexpr const char* c_RV_REVIVE = "RVRevive";
inline constexpr const char* c_RV_SKIP = "RVSkip";
// Watched or not, the completion is reported under the same name.
inline constexpr const char* c_RV_WATCHED_ID = "RVWatched";
inline constexpr const char* c_RV_CANCELLED_ID = "RVWatched";
}  // namespace RV
}  // namespace Constants::Tracking
