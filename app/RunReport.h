#pragma once
// The run summary written by --report: what was played and how long frames took.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace rushstop {

// One vehicle that left the stop during a level (counts are passengers aboard).
struct DepartureRecord {
    int vehicle = 0;          // its index in the level
    int capacity = 0;
    bool alighting = false;   // a vehicle passengers got off (crossroads), not on
    int atRelease = 0;        // when the touch was let go, or the doors began to close otherwise
    int atShut = 0;           // when the last door had shut
    int atDeparture = 0;      // when it drove off (or the level ended first)
    double holdS = 0;         // seconds the touch was held while it stood with open doors
    std::string rating;       // the rating word shown for it; empty when none was shown
};

struct LevelRecord {
    int level = 0;            // the level number as the player sees it
    std::string type;         // the level type: Simple, Bridge, DoubleRoad, Crossroad, Bonus
    std::string vehicle;      // Bus, Boat, Train
    std::string result;       // "won", "lost" or "skipped"
    int vehicles = 0;         // vehicles in the level
    int passengers = 0;       // passengers the level started with
    long frames = 0;          // frames the level took
    double money = 0;         // the bank after the level
    int group = 0;            // 1-based group of levels (a group is one world of stops)
    int attempt = 1;          // 1 for the first try of this level in the run
    double coins = 0;         // bank change during this attempt's play
    int stars = 0;            // stars the level earned (wins only)
    bool chest = false;       // a win that left the star chest full, ready to open
    // Losses: burst, left_behind, no_room, struck, stalled (or other); empty otherwise.
    std::string cause;
    int left = 0;             // left_behind / no_room: passengers no vehicle took
    int freeSeats = 0;        // ... and the seats still free when the last vehicle left
    std::vector<DepartureRecord> departures;
    // burst: the vehicle that burst (vehicle, capacity, at_release; at_release is -1 when the
    // touch was still held). Its other counts are not used.
    bool hasBurst = false;
    DepartureRecord burst;
};

class RunReport {
public:
    // Wall-clock milliseconds one frame took (simulation, drawing and presenting).
    void AddFrame(double ms);
    // Draw calls the renderer issued in one frame of play.
    void AddPlayDrawCalls(int calls) {
        ++playFrames_;
        drawSum_ += calls;
        drawMax_ = std::max(drawMax_, calls);
    }
    void AddLevel(const LevelRecord& l) { levels_.push_back(l); }
    const std::vector<LevelRecord>& levels() const { return levels_; }
    // Peak resident memory of the process so far, MB (0 where the platform does not say).
    static double PeakRssMb();
    long frames() const { return frames_; }

    // Percentile of frame time in ms (p in [0, 100]); 0 with no frames. Streaming: frame times
    // go into buckets 1 % wide (from 1 µs to 100 s) that keep their largest time, so a long run
    // keeps a fixed 30 kB and the answer is within 1 % (exact while a bucket holds one value).
    double Percentile(double p) const;
    double MaxFrameMs() const { return maxMs_; }
    // Frames over the 8 ms frame budget.
    long FramesOver8Ms() const { return over8_; }
    double MeanFrameMs() const { return frames_ ? sumMs_ / static_cast<double>(frames_) : 0; }
    // The JSON text of the report. `extra` holds more top-level members (already JSON).
    std::string ToJson(uint64_t seed, bool headless, const std::string& extraMembers = "") const;
    // Writes ToJson to `path`; false with a logged error when the file cannot be written.
    bool Write(const std::string& path, uint64_t seed, bool headless, const std::string& extraMembers = "") const;

private:
    std::vector<uint32_t> bucketCount_;
    std::vector<double> bucketMax_;
    long frames_ = 0;
    double sumMs_ = 0, maxMs_ = 0;
    long over8_ = 0;
    long playFrames_ = 0, drawSum_ = 0;
    int drawMax_ = 0;
    std::vector<LevelRecord> levels_;
};

}  // namespace rushstop
