#pragma once
// The rating of a departure and one row of the rating table: the lowest fill ratio that earns it,
// its base money factor and the floating word shown for it. A row backed by
// InsaneMultiplierPopUpData builds a combo when it follows the rating it names.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class GameObject;
}

namespace economy {

enum class EMultiplierPopUpType { BAD = 0, GOOD = 1, PERFECT = 2, INSANE = 3, AMAZING = 4 };

std::string_view ToString(EMultiplierPopUpType type);
std::optional<EMultiplierPopUpType> ParseMultiplierPopUpType(std::string_view name);

class MultiplierPopUpData {
public:
    virtual ~MultiplierPopUpData() = default;

    EMultiplierPopUpType m_MultiplierPopUpType = EMultiplierPopUpType::BAD;
    float m_Percentage = 0.f;       // lowest fill ratio (aboard / capacity) that earns this rating
    int m_MultiplierValue = 0;      // base money factor
    engine::Ref<engine::GameObject> m_MultiplierPf;  // template of the floating word

    // True when this rating continues a combo after `_LastType`.
    virtual bool CheckCombo(EMultiplierPopUpType _LastType) const { return false; }
};

class InsaneMultiplierPopUpData : public MultiplierPopUpData {
public:
    EMultiplierPopUpType m_LastMultiplierPopUpType = EMultiplierPopUpType::INSANE;
    bool CheckCombo(EMultiplierPopUpType _LastType) const override { return _LastType == m_LastMultiplierPopUpType; }
};

using MultiplierPopUpTable = std::vector<std::shared_ptr<MultiplierPopUpData>>;

// Reads the authored table (JSON text):
//   {"ratings": [{"type": "BAD", "threshold": 0, "factor": 0},
//                {"type": "INSANE", "threshold": 0.9, "factor": 4, "comboAfter": "INSANE"}, ...]}
// A row with "comboAfter" is an InsaneMultiplierPopUpData. The table must name every rating at
// least once (departures of full arriving vehicles ask for PERFECT's threshold) and hold a row
// at threshold 0 or below, so every departure gets a rating. On any fault returns nothing and
// sets `error` to a message that says what to fix.
std::optional<MultiplierPopUpTable> ParseMultiplierPopUpTable(const std::string& jsonText, std::string& error);

// The built-in table used when the authored one cannot be read (the authored starting values).
MultiplierPopUpTable DefaultMultiplierPopUpTable();

}  // namespace economy
