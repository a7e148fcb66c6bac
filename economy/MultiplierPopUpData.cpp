/*
 * Turns the authored rating JSON into table rows, and rating names into enum values and back.
 * Parsing checks the outer shape first, then each row, and finally what the table must hold as a
 * whole. The first fault discards everything read so far, so a caller gets a complete table or
 * none. The built-in table passes through the same parser and so obeys the same rules.
 */
#include "economy/MultiplierPopUpData.h"

#include <array>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace economy {

namespace {
// Indexed by enum value, so the order must match EMultiplierPopUpType.
constexpr std::array<std::string_view, 5> kTypeNames = {"BAD", "GOOD", "PERFECT", "INSANE", "AMAZING"};
}

std::string_view ToString(EMultiplierPopUpType type) {
    auto i = static_cast<size_t>(type);
    // The cast to size_t turns a negative value into a huge one, so this single comparison rejects
    // both ends of the range.
    return i < kTypeNames.size() ? kTypeNames[i] : std::string_view("?");
}

// The match is exact and case-sensitive: "Bad" is not BAD.
std::optional<EMultiplierPopUpType> ParseMultiplierPopUpType(std::string_view name) {
    for (size_t i = 0; i < kTypeNames.size(); ++i)
        if (kTypeNames[i] == name) return static_cast<EMultiplierPopUpType>(i);
    return std::nullopt;
}

std::optional<MultiplierPopUpTable> ParseMultiplierPopUpTable(const std::string& jsonText, std::string& error) {
    using nlohmann::json;
    // The false argument turns exceptions off; a syntax error comes back as a discarded value,
    // tested next.
    json root = json::parse(jsonText, nullptr, false);
    if (root.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    if (!root.is_object() || !root.contains("ratings") || !root["ratings"].is_array()) {
        error = "expected an object with a \"ratings\" array";
        return std::nullopt;
    }
    MultiplierPopUpTable table;
    bool seen[5] = {};
    bool hasFloor = false;
    int row = 0;
    for (const json& e : root["ratings"]) {
        // Captures row by reference, so the message carries the zero-based index of the row being
        // read: a fault in the second row reads "ratings[1]: ...".
        auto fail = [&](const std::string& what) {
            error = fmt::format("ratings[{}]: {}", row, what);
            return std::nullopt;
        };
        if (!e.is_object()) return fail("expected an object");
        // Unknown keys are refused so that a misspelt optional field such as comboAfter is
        // reported rather than silently ignored.
        for (auto it = e.begin(); it != e.end(); ++it)
            if (it.key() != "type" && it.key() != "threshold" && it.key() != "factor" && it.key() != "comboAfter")
                return fail(fmt::format("unknown field \"{}\" (allowed: type, threshold, factor, comboAfter)", it.key()));
        if (!e.contains("type") || !e["type"].is_string()) return fail("\"type\" must be one of BAD, GOOD, PERFECT, INSANE, AMAZING");
        auto type = ParseMultiplierPopUpType(e["type"].get<std::string>());
        if (!type) return fail(fmt::format("unknown type \"{}\" (BAD, GOOD, PERFECT, INSANE, AMAZING)", e["type"].get<std::string>()));
        if (!e.contains("threshold") || !e["threshold"].is_number()) return fail("\"threshold\" must be a number (fill ratio 0..1)");
        double threshold = e["threshold"].get<double>();
        if (!std::isfinite(threshold)) return fail("\"threshold\" must be finite");
        // A factor written as 2.0 is refused too, because the JSON library stores it as a
        // floating-point number.
        if (!e.contains("factor") || !e["factor"].is_number_integer()) return fail("\"factor\" must be a whole number");
        long long factor = e["factor"].get<long long>();
        // Checked while still a long long, before narrowing to int. The cap also keeps the largest
        // combo result small: 1000 x 2^3 = 8000.
        if (factor < 0 || factor > 1000) return fail("\"factor\" must be between 0 and 1000");

        std::shared_ptr<MultiplierPopUpData> data;
        if (e.contains("comboAfter")) {
            if (!e["comboAfter"].is_string()) return fail("\"comboAfter\" must name a rating");
            auto after = ParseMultiplierPopUpType(e["comboAfter"].get<std::string>());
            if (!after) return fail(fmt::format("unknown comboAfter \"{}\"", e["comboAfter"].get<std::string>()));
            // The presence of comboAfter, not the rating's type, selects the combo class, so a row
            // of any rating can build a combo.
            auto insane = std::make_shared<InsaneMultiplierPopUpData>();
            insane->m_LastMultiplierPopUpType = *after;
            data = insane;
        } else {
            data = std::make_shared<MultiplierPopUpData>();
        }
        data->m_MultiplierPopUpType = *type;
        data->m_Percentage = static_cast<float>(threshold);
        data->m_MultiplierValue = static_cast<int>(factor);
        // Repeated ratings are allowed; this records only that the rating occurred. The array size
        // and the closing loop must grow with the enum.
        seen[static_cast<int>(*type)] = true;
        if (data->m_Percentage <= 0.f) hasFloor = true;
        table.push_back(std::move(data));
        ++row;
    }
    for (int i = 0; i < 5; ++i)
        if (!seen[i]) {
            error = fmt::format("no row for rating {}; every rating needs one", ToString(static_cast<EMultiplierPopUpType>(i)));
            return std::nullopt;
        }
    // Without such a row, a nearly empty vehicle could fall below every threshold and get no
    // rating.
    if (!hasFloor) {
        error = "no row at threshold 0; the lowest rating must start at 0 so every departure is rated";
        return std::nullopt;
    }
    return table;
}

MultiplierPopUpTable DefaultMultiplierPopUpTable() {
    std::string error;
    // With these rows a fill of 0.92 earns INSANE (0.9 is met, 0.97 is not), for a base factor of
    // 4.
    auto table = ParseMultiplierPopUpTable(R"({"ratings": [
        {"type": "BAD", "threshold": 0, "factor": 0},
        {"type": "GOOD", "threshold": 0.5, "factor": 1},
        {"type": "PERFECT", "threshold": 0.75, "factor": 2},
        {"type": "INSANE", "threshold": 0.9, "factor": 4, "comboAfter": "INSANE"},
        {"type": "AMAZING", "threshold": 0.97, "factor": 4, "comboAfter": "AMAZING"}]})",
                                           error);
    // Dereferenced unchecked, so any edit to the literal must still pass the parser: all five
    // ratings and a row at 0.
    return *table;
}

}  // namespace economy
