// The saved world layout text: member order, exact single-precision round trip, bad text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "world/PfData.h"

namespace {

// Comparing bits tells -0 from 0, which == on floats treats as equal. memcpy reads the bits
// without breaking the aliasing rules.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Values that a careless writer or reader would alter: the smallest subnormal, the largest float,
// negative zeros, neighbours of round numbers and thirds. The strings add a quote, a backslash, a
// non-ASCII letter and an empty childName, and one sibling index is negative. glm::quat takes w
// first here, while the saved text puts w last.
std::vector<PfData> AwkwardRecords() {
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float big = std::numeric_limits<float>::max();
    return {
        PfData("busStop0", "BusStops/CityStop", {0.1f, -0.41f, 1.22f}, glm::quat(0.70710677f, 0.f, 0.70710677f, 0.f),
               {1.f, 1.f, 1.f}, 0, "Model"),
        PfData("bridge1", "Bridges/Bridge", {-65.f, 1e-7f, std::nextafter(-300.f, 0.f)}, glm::quat(1, 0, 0, 0),
               {6.25f, 1.f / 3.f, 2.f / 3.f}, 0, "bridge"),
        PfData("Office(Clone)", "Buildings0/Office", {tiny, -big, 123456.789f}, glm::quat(-0.f, 1.f, 0.f, 0.f),
               {0.3f, 0.7f, 1.0000001f}, 7, ""),
        PfData("quote \" and \\ and ü", "Buildings1/Tree", {3.4028e-30f, -0.f, 16777217.f}, glm::quat(0.5f, 0.5f, -0.5f, 0.5f),
               {1e10f, 1e-10f, 42.f}, -3, "x"),
    };
}

}  // namespace

TEST(WorldLayoutText, MembersInDeclarationOrderAndFloatsReadBackBitForBit) {
    PfDatas saved(AwkwardRecords());
    std::string text = saved.SaveToString();

    // Member order of the root and of every record, as written.
    auto root = nlohmann::ordered_json::parse(text);
    // ordered_json keeps members in the order of the text; the plain json type sorts them by key
    // and would hide a wrong order.
    ASSERT_EQ(root.size(), 1u);
    EXPECT_EQ(root.begin().key(), "datas");
    const std::vector<std::string> recordKeys{"path", "name", "childName", "t", "r", "s", "siblingIdx"};
    for (const auto& rec : root["datas"]) {
        std::vector<std::string> keys;
        for (auto it = rec.begin(); it != rec.end(); ++it) keys.push_back(it.key());
        EXPECT_EQ(keys, recordKeys);
        std::vector<std::string> r;
        for (auto it = rec["r"].begin(); it != rec["r"].end(); ++it) r.push_back(it.key());
        EXPECT_EQ(r, (std::vector<std::string>{"x", "y", "z", "w"}));
        std::vector<std::string> t;
        for (auto it = rec["t"].begin(); it != rec["t"].end(); ++it) t.push_back(it.key());
        EXPECT_EQ(t, (std::vector<std::string>{"x", "y", "z"}));
        EXPECT_TRUE(rec["siblingIdx"].is_number_integer());
    }
    // The Office record's index must appear as a bare integer, with no space after the colon and
    // no decimal part.
    EXPECT_NE(text.find("\"siblingIdx\":7"), std::string::npos);

    PfDatas back;
    std::string why;
    ASSERT_TRUE(PfDatas::TryParse(text, back, &why)) << why;
    // Must hold before the loop, which indexes both lists with the same i.
    ASSERT_EQ(back.datas.size(), saved.datas.size());
    for (size_t i = 0; i < saved.datas.size(); ++i) {
        const PfData& a = saved.datas[i];
        const PfData& b = back.datas[i];
        EXPECT_EQ(a.path, b.path);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.childName, b.childName);
        EXPECT_EQ(a.siblingIdx, b.siblingIdx);
        for (int k = 0; k < 3; ++k) {
            // The comparison goes through Bits, so a lost sign on a zero or a change in the last
            // binary digit fails.
            EXPECT_EQ(Bits(a.t[k]), Bits(b.t[k])) << "record " << i << " t[" << k << "]";
            EXPECT_EQ(Bits(a.s[k]), Bits(b.s[k])) << "record " << i << " s[" << k << "]";
        }
        for (int k = 0; k < 4; ++k) EXPECT_EQ(Bits(a.r[k]), Bits(b.r[k])) << "record " << i << " r[" << k << "]";
    }
    // Written again, the text is the same: nothing drifts from save to save.
    EXPECT_EQ(back.SaveToString(), text);
}

// Pins the whole text, so spacing, member order and number form are all fixed. Whole-valued floats
// keep their decimal part, as in -60.0, while siblingIdx stays a plain 1.
TEST(WorldLayoutText, ShortestDigitsForPlainValues) {
    PfDatas one({PfData("busStop1", "BusStops/CityStop", {-60.f, 0.f, 6.f}, glm::quat(1, 0, 0, 0), {1, 1, 1}, 1, "Model")});
    EXPECT_EQ(one.SaveToString(),
              R"({"datas":[{"path":"BusStops/CityStop","name":"busStop1","childName":"Model",)"
              R"("t":{"x":-60.0,"y":0.0,"z":6.0},"r":{"x":0.0,"y":0.0,"z":0.0,"w":1.0},)"
              R"("s":{"x":1.0,"y":1.0,"z":1.0},"siblingIdx":1}]})");
    PfDatas empty;
    // A layout without records still writes the datas member, which the parser requires: text
    // without it is rejected in the test below.
    EXPECT_EQ(empty.SaveToString(), R"({"datas":[]})");
}

TEST(WorldLayoutText, TextThatIsNoLayoutIsRejectedWhole) {
    // One valid record, used in two ways: ahead of a broken record in a failing case, and alone at
    // the end to show that it parses. The failure therefore comes from its neighbour.
    const char* good =
        R"({"path":"BusStops/CityStop","name":"busStop0","childName":"Model","t":{"x":0,"y":0,"z":6},)"
        R"("r":{"x":0,"y":0,"z":0,"w":1},"s":{"x":1,"y":1,"z":1},"siblingIdx":0})";
    struct Case {
        const char* what;
        std::string text;
    };
    // The cases go from text that is not JSON, through JSON of the wrong shape, to records with a
    // missing member or a value of the wrong type.
    const Case cases[] = {
        {"empty", ""},
        {"truncated", R"({"datas":[)"},
        {"not json", "PfDatas?"},
        {"array root", "[]"},
        {"no datas", R"({"data":[]})"},
        {"datas not an array", R"({"datas":5})"},
        {"record missing a member", R"({"datas":[{"path":"BusStops/CityStop","name":"busStop0"}]})"},
        {"coordinate as text", std::string(R"({"datas":[)") + good + "," +
                                   R"({"path":"a","name":"b","childName":"","t":{"x":"1","y":0,"z":0},)"
                                   R"("r":{"x":0,"y":0,"z":0,"w":1},"s":{"x":1,"y":1,"z":1},"siblingIdx":0}]})"},
        {"fractional sibling index", R"({"datas":[{"path":"a","name":"b","childName":"","t":{"x":1,"y":0,"z":0},)"
                                     R"("r":{"x":0,"y":0,"z":0,"w":1},"s":{"x":1,"y":1,"z":1},"siblingIdx":1.5}]})"},
    };
    for (const Case& c : cases) {
        PfDatas out;
        out.datas.resize(3);  // whatever was there is cleared
        std::string why;
        EXPECT_FALSE(PfDatas::TryParse(c.text, out, &why)) << c.what;
        // In the case with a coordinate as text the first record is valid, so an empty list shows
        // that records read before the error are not kept.
        EXPECT_TRUE(out.datas.empty()) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    PfDatas out;
    // The reason argument is left out here, as it is optional. Integer coordinates such as "z":6
    // are converted to float, whereas a fractional siblingIdx is refused above.
    ASSERT_TRUE(PfDatas::TryParse(std::string(R"({"datas":[)") + good + "]}", out));
    ASSERT_EQ(out.datas.size(), 1u);
    EXPECT_EQ(out.datas[0].t, glm::vec3(0, 0, 6)) << "integers are accepted as coordinates";
}
