// The rating table: thresholds, ties, the combo and the authored table's checks.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "economy/MultiplierPopUpData.h"
#include "economy/MultiplierPopUpManager.h"

using economy::EMultiplierPopUpType;
using economy::MultiplierPopUpManager;
using T = EMultiplierPopUpType;

namespace {

std::string ReadAsset(const char* name) {
    std::ifstream in(std::string(RS_SOURCE_DIR) + "/assets/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

economy::MultiplierPopUpTable AuthoredTable() {
    std::string error;
    auto table = economy::ParseMultiplierPopUpTable(ReadAsset("ratings.json"), error);
    EXPECT_TRUE(table.has_value()) << error;
    return table ? *table : economy::MultiplierPopUpTable{};
}

}  // namespace

TEST(Ratings, AuthoredTableThresholds) {
    MultiplierPopUpManager m;
    m.m_MultiplierPopUpDatas = AuthoredTable();
    struct Case {
        float fill;
        T type;
    };
    // Exactly on a threshold earns that rating; just below falls to the one under it.
    const Case cases[] = {{0.f, T::BAD},      {0.49f, T::BAD},      {0.5f, T::GOOD},    {0.74f, T::GOOD},
                          {0.75f, T::PERFECT}, {0.89f, T::PERFECT}, {0.9f, T::INSANE},  {0.969f, T::INSANE},
                          {0.97f, T::AMAZING}, {1.f, T::AMAZING},   {1.5f, T::AMAZING}};
    for (const Case& c : cases) {
        m.OnLevelEnded();  // no combo carried between the cases
        auto* d = m.GetMultiplierPopUp(c.fill);
        ASSERT_NE(d, nullptr) << c.fill;
        EXPECT_EQ(d->m_MultiplierPopUpType, c.type) << "fill " << c.fill;
    }
    EXPECT_FLOAT_EQ(m.GetMultiplierPopUpPercentageByType(T::PERFECT), 0.75f);
}

TEST(Ratings, TiesKeepAuthoredOrderAndBelowEveryThresholdChangesNothing) {
    std::string error;
    auto table = economy::ParseMultiplierPopUpTable(R"({"ratings": [
        {"type": "BAD", "threshold": 0, "factor": 0},
        {"type": "PERFECT", "threshold": 0.5, "factor": 2},
        {"type": "GOOD", "threshold": 0.5, "factor": 1},
        {"type": "INSANE", "threshold": 0.9, "factor": 4, "comboAfter": "INSANE"},
        {"type": "AMAZING", "threshold": 2, "factor": 4}]})",
                                                    error);
    ASSERT_TRUE(table) << error;
    MultiplierPopUpManager m;
    m.m_MultiplierPopUpDatas = *table;
    EXPECT_EQ(m.GetMultiplierPopUp(0.6f)->m_MultiplierPopUpType, T::PERFECT);

    // A hand-made table without a floor: a fill under every threshold yields nothing and
    // leaves the combo and the last rating as they were.
    m.m_MultiplierPopUpDatas.erase(m.m_MultiplierPopUpDatas.begin());
    m.GetMultiplierPopUp(0.95f);
    m.GetMultiplierPopUp(0.95f);
    ASSERT_EQ(m.ComboValue(), 1);
    EXPECT_EQ(m.GetMultiplierPopUp(0.1f), nullptr);
    EXPECT_EQ(m.ComboValue(), 1);
    EXPECT_EQ(m.LastMultiplier(), T::INSANE);
}

TEST(Ratings, ComboClimbsToThreeAndResets) {
    MultiplierPopUpManager m;
    m.m_MultiplierPopUpDatas = AuthoredTable();
    struct Step {
        float fill;
        T type;
        int combo;
        int factor;  // value x 2^combo
    };
    const Step steps[] = {
        {0.92f, T::INSANE, 0, 4},    // first INSANE: nothing to continue yet
        {0.92f, T::INSANE, 1, 8},    // X2
        {0.92f, T::INSANE, 2, 16},   // X3
        {0.92f, T::INSANE, 3, 32},   // ceiling
        {0.92f, T::INSANE, 3, 32},   // stays at the ceiling
        {0.98f, T::AMAZING, 0, 4},   // AMAZING continues only AMAZING
        {0.98f, T::AMAZING, 1, 8},
        {0.6f, T::GOOD, 0, 1},       // any non-combo rating resets
        {0.1f, T::BAD, 0, 0},
    };
    int i = 0;
    for (const Step& s : steps) {
        auto* d = m.GetMultiplierPopUp(s.fill);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->m_MultiplierPopUpType, s.type) << "step " << i;
        EXPECT_EQ(m.ComboValue(), s.combo) << "step " << i;
        EXPECT_EQ(m.MoneyFactor(*d), s.factor) << "step " << i;
        ++i;
    }
}

TEST(Ratings, LevelEndStopsTheComboTrigger) {
    MultiplierPopUpManager m;
    m.m_MultiplierPopUpDatas = AuthoredTable();
    m.GetMultiplierPopUp(0.92f);
    m.GetMultiplierPopUp(0.92f);
    ASSERT_EQ(m.ComboValue(), 1);
    m.OnLevelEnded();
    EXPECT_EQ(m.ComboValue(), 1);  // the counter itself is not reset at level end
    m.GetMultiplierPopUp(0.92f);
    EXPECT_EQ(m.ComboValue(), 0);  // but the first INSANE of the next level cannot continue it
}

