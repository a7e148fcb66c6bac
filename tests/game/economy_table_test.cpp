// The authored rating table and the checks that reject a bad one.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "economy/MultiplierPopUpData.h"

namespace {
// Checks the rating table's parser from both sides: the shipped ratings.json has to be accepted,
// and small broken tables have to be refused with an error that names the cause. The file is read
// from the source tree through RS_SOURCE_DIR; if it cannot be opened the text is empty, and the
// test fails at the parse.
std::string ReadAsset(const char* name) {
    std::ifstream in(std::string(RS_SOURCE_DIR) + "/assets/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

TEST(RatingTable, AuthoredTableReadsAndHasAFloor) {
    std::string error;
    auto table = economy::ParseMultiplierPopUpTable(ReadAsset("ratings.json"), error);
    ASSERT_TRUE(table) << error;
    bool floor = false;
    // A row at 0 or below is the floor: it gives even an empty vehicle, fill 0, a rating.
    for (auto& row : *table) floor = floor || row->m_Percentage <= 0.f;
    EXPECT_TRUE(floor);
    // Keeps the file and the table built into the code at the same number of ratings.
    EXPECT_EQ(table->size(), economy::DefaultMultiplierPopUpTable().size());
}

TEST(RatingTable, BadTablesAreRejectedWithAReason) {
    struct Case {
        const char* json;
        const char* mentions;
    };
    // The one-row tables with a bad field also lack the other ratings, yet the error has to
    // mention the field or value that is wrong in the row.
    const Case cases[] = {
        {"{", "JSON"},
        {R"({"rows": []})", "ratings"},
        {R"({"ratings": [{"type": "BAD", "threshold": 0.1, "factor": 0}, {"type": "GOOD", "threshold": 0.5, "factor": 1},
            {"type": "PERFECT", "threshold": 0.75, "factor": 2}, {"type": "INSANE", "threshold": 0.9, "factor": 4},
            {"type": "AMAZING", "threshold": 0.97, "factor": 4}]})",
         "threshold 0"},
        {R"({"ratings": [{"type": "BAD", "threshold": 0, "factor": 0}]})", "GOOD"},
        {R"({"ratings": [{"type": "MEH", "threshold": 0, "factor": 0}]})", "MEH"},
        {R"({"ratings": [{"type": "BAD", "threshold": "0", "factor": 0}]})", "threshold"},
        {R"({"ratings": [{"type": "BAD", "threshold": 0, "factor": 1.5}]})", "factor"},
        {R"({"ratings": [{"type": "BAD", "threshold": 0, "factor": 0, "colour": "red"}]})", "colour"},
        {R"({"ratings": [{"type": "BAD", "threshold": 0, "factor": 0, "comboAfter": "X"}]})", "comboAfter"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(economy::ParseMultiplierPopUpTable(c.json, error)) << c.json;
        // Being refused is not enough: the message must contain the expected word.
        EXPECT_NE(error.find(c.mentions), std::string::npos) << "error \"" << error << "\" for " << c.json;
    }
}
