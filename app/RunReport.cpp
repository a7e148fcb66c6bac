#include "app/RunReport.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace rushstop {

double RunReport::Percentile(double p) const {
    if (frameMs_.empty()) return 0;
    std::vector<double> v = frameMs_;
    std::sort(v.begin(), v.end());
    // Nearest rank: the smallest value with at least p % of the samples at or below it.
    double rank = std::ceil(p / 100.0 * static_cast<double>(v.size()));
    size_t idx = rank <= 1 ? 0 : static_cast<size_t>(rank) - 1;
    return v[std::min(idx, v.size() - 1)];
}

std::string RunReport::ToJson(uint64_t seed, bool headless, const std::string& extraMembers) const {
    nlohmann::ordered_json j;
    j["seed"] = seed;
    j["headless"] = headless;
    j["frames"] = frames();
    double sum = 0, mx = 0;
    for (double ms : frameMs_) {
        sum += ms;
        mx = std::max(mx, ms);
    }
    j["frame_ms"] = {{"mean", frameMs_.empty() ? 0 : sum / static_cast<double>(frameMs_.size())},
                     {"p50", Percentile(50)},
                     {"p99", Percentile(99)},
                     {"max", mx}};
    int wins = 0, losses = 0;
    auto arr = nlohmann::ordered_json::array();
    for (const LevelRecord& l : levels_) {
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
    f.close();
    if (!f) {
        engine::Log::Error("app", "writing the report to \"" + path + "\" failed");
        return false;
    }
    return true;
}

}  // namespace rushstop
