/*
 * Collects per-frame and per-level figures during a run and turns them into a JSON text. AddFrame
 * sorts frame times into a fixed set of buckets on a logarithmic scale, and Percentile later walks
 * these buckets upwards, so no list of single times is kept. ToJson combines that with the
 * draw-call sums and level records gathered through the class's other methods, and Write puts the
 * result into a file.
 */
#include "app/RunReport.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace rushstop {

namespace {
constexpr double kLowestMs = 1e-3;
constexpr double kBucketRatio = 1.01;
// Bucket limits grow by 1 % a step, so the span from 1e-3 ms to 1e5 ms takes 1852 steps; the extra
// one is bucket 0, for times at or below the lowest.
const int kBuckets = static_cast<int>(std::ceil(std::log(1e8) / std::log(kBucketRatio))) + 1;  // to 100 s

int BucketOf(double ms) {
    // Written as a negated test so that NaN lands in bucket 0 along with zero instead of reaching
    // the logarithm.
    if (!(ms > kLowestMs)) return 0;
    // For 16.7 ms, log(16700) / log(1.01) is about 977.2, so the bucket is 978.
    const int b = static_cast<int>(std::log(ms / kLowestMs) / std::log(kBucketRatio)) + 1;
    return std::min(b, kBuckets - 1);
}
}  // namespace

void RunReport::AddFrame(double ms) {
    if (bucketCount_.empty()) {
        bucketCount_.assign(static_cast<size_t>(kBuckets), 0);
        bucketMax_.assign(static_cast<size_t>(kBuckets), 0.0);
    }
    const auto b = static_cast<size_t>(BucketOf(ms));
    bucketCount_[b]++;
    // The count already includes this frame, so 1 means the bucket's first time.
    bucketMax_[b] = bucketCount_[b] == 1 ? ms : std::max(bucketMax_[b], ms);
    ++frames_;
    over8_ += ms > 8.0;
    sumMs_ += ms;
    maxMs_ = frames_ == 1 ? ms : std::max(maxMs_, ms);
}

double RunReport::Percentile(double p) const {
    if (frames_ == 0) return 0;
    // Nearest rank: the smallest value with at least p % of the samples at or below it.
    const double rank = std::max(1.0, std::ceil(p / 100.0 * static_cast<double>(frames_)));
    // With 200 frames and p = 99 the rank is 198: the loop adds up counts from the fastest bucket
    // and returns the largest time of the bucket that holds the 198th.
    double seen = 0;
    for (size_t b = 0; b < bucketCount_.size(); ++b) {
        seen += bucketCount_[b];
        if (seen >= rank) return bucketMax_[b];
    }
    return maxMs_;
}

std::string RunReport::ToJson(uint64_t seed, bool headless, const std::string& extraMembers) const {
    nlohmann::ordered_json j;
    j["seed"] = seed;
    j["headless"] = headless;
    j["frames"] = frames();
    j["frame_ms"] = {{"mean", MeanFrameMs()}, {"p50", Percentile(50)}, {"p99", Percentile(99)}, {"max", maxMs_}, {"over_8ms", over8_}};
    j["play_draw_calls"] = {
        {"mean", playFrames_ ? static_cast<double>(drawSum_) / static_cast<double>(playFrames_) : 0.0},
        {"max", drawMax_}};
    int wins = 0, losses = 0;
    auto arr = nlohmann::ordered_json::array();
    for (const LevelRecord& l : levels_) {
        // A skipped level counts as a win in the totals.
        if (l.result == "won" || l.result == "skipped") ++wins;
        if (l.result == "lost") ++losses;
        nlohmann::ordered_json e = {{"level", l.level},       {"type", l.type},
                                    {"vehicle", l.vehicle},   {"result", l.result},
                                    {"vehicles", l.vehicles}, {"passengers", l.passengers},
                                    {"frames", l.frames},     {"money", l.money},
                                    {"group", l.group},       {"attempt", l.attempt},
                                    {"coins", l.coins},       {"stars", l.stars},
                                    {"chest", l.chest}};
        if (!l.cause.empty()) {
            e["cause"] = l.cause;
            if (l.cause == "left_behind" || l.cause == "no_room") {
                e["left"] = l.left;
                e["free_seats"] = l.freeSeats;
            }
        }
        auto deps = nlohmann::ordered_json::array();
        for (const DepartureRecord& d : l.departures) {
            nlohmann::ordered_json dj = {{"vehicle", d.vehicle},        {"capacity", d.capacity},
                                         {"at_release", d.atRelease},   {"at_shut", d.atShut},
                                         {"at_departure", d.atDeparture}, {"hold_s", std::round(d.holdS * 1000.0) / 1000.0},
                                         {"rating", d.rating}};
            if (d.alighting) dj["alighting"] = true;
            deps.push_back(std::move(dj));
        }
        e["departures"] = std::move(deps);
        if (l.hasBurst) {
            e["burst"] = {{"vehicle", l.burst.vehicle}, {"capacity", l.burst.capacity}};
            // A negative count is written as null, so a reader of the report cannot take it for a
            // number of passengers.
            if (l.burst.atRelease >= 0) e["burst"]["at_release"] = l.burst.atRelease;
            else e["burst"]["at_release"] = nullptr;
        }
        arr.push_back(std::move(e));
    }
    j["levels_played"] = levels_.size();
    j["wins"] = wins;
    j["losses"] = losses;
    j["levels"] = arr;
    j["peak_rss_mb"] = PeakRssMb();
    if (!extraMembers.empty()) {
        // Exceptions are off, so text that does not parse gives a discarded value, which is no
        // object and is left out. A member with the same name as one above replaces it.
        auto extra = nlohmann::ordered_json::parse(extraMembers, nullptr, false);
        if (extra.is_object())
            for (auto& [k, v] : extra.items()) j[k] = v;
    }
    return j.dump(2);
}

double RunReport::PeakRssMb() {
    // VmHWM is the high-water mark of resident memory, in kB.
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

bool RunReport::Write(const std::string& path, uint64_t seed, bool headless, const std::string& extraMembers) const {
    std::ofstream f(path, std::ios::trunc);
    if (!f) {
        engine::Log::Error("app", "cannot write the report to \"" + path + "\"");
        return false;
    }
    f << ToJson(seed, headless, extraMembers) << "\n";
    // Text may still sit in the stream's buffer; closing flushes it, so the test below also
    // notices a write that fails late, as on a full disk.
    f.close();
    if (!f) {
        engine::Log::Error("app", "writing the report to \"" + path + "\" failed");
        return false;
    }
    return true;
}

}  // namespace rushstop
