#pragma once
// The run summary written by --report: what was played and how long frames took.
#include <string>
#include <vector>

namespace rushstop {

struct LevelRecord {
    int level = 0;            // the level number as the player sees it
    std::string type;         // the level type: Simple, Bridge, DoubleRoad, Crossroad, Bonus
    std::string vehicle;      // Bus, Boat, Train
    std::string result;       // "won", "lost" or "skipped"
    int vehicles = 0;         // vehicles in the level
    int passengers = 0;       // passengers the level started with
    long frames = 0;          // frames the level took
    double money = 0;         // the bank after the level
};

class RunReport {
public:
    // Wall-clock milliseconds one frame took (simulation, drawing and presenting).
    void AddFrame(double ms) { frameMs_.push_back(ms); }
    void AddLevel(const LevelRecord& l) { levels_.push_back(l); }
    const std::vector<LevelRecord>& levels() const { return levels_; }
    // Peak resident memory of the process so far, MB (0 where the platform does not say).
    static double PeakRssMb();
    long frames() const { return static_cast<long>(frameMs_.size()); }

    // Percentile of frame time in ms (p in [0, 100]); 0 with no frames.
    double Percentile(double p) const;
    // The JSON text of the report. `extra` holds more top-level members (already JSON).
    std::string ToJson(uint64_t seed, bool headless, const std::string& extraMembers = "") const;
    // Writes ToJson to `path`; false with a logged error when the file cannot be written.
    bool Write(const std::string& path, uint64_t seed, bool headless, const std::string& extraMembers = "") const;

private:
    std::vector<double> frameMs_;
    std::vector<LevelRecord> levels_;
};

}  // namespace rushstop
