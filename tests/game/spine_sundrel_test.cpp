/*
 * Drives the static Sundrel calls, and the RewardedVideo and AnalyticsManager2 layers that send
 * events, through an engine Runtime stepped by hand. A test configures Sundrel with a temporary
 * directory, makes its calls, runs a number of 1/60 s frames, then reads analytics.jsonl back or
 * looks at what the completions recorded. Completions are due on a later frame, so the tests check
 * both that nothing has happened before the frames run and what has happened after them. The
 * cohort table at the end needs neither the fixture nor any frames.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/ABTestManager.h"
#include "game/AnalyticsManager2.h"
#include "game/RewardedVideo.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "sdk/HouseAd.h"
#include "sdk/Sundrel.h"

namespace fs = std::filesystem;

namespace {

class SundrelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests apart, so one run in another process cannot
        // write into this one's log.
        dir = fs::temp_directory_path() / ("rs_sundrel_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        // Sundrel's state is static and outlives the fixture; without a reset, one test's
        // configuration and pending completions could reach the next.
        Sundrel::Reset();
    }
    void TearDown() override {
        Sundrel::Reset();
        fs::remove_all(dir);
    }
    // The second value decides whether a rewarded video can be had, and the last is the
    // placeholder's length in seconds, 0.5 being 30 frames.
    void Configure(bool rewarded) { Sundrel::Configure({"", rewarded, dir.string(), true, 0.5f}); }
    // Reads the whole log anew at each call, while Sundrel is still configured, so an event must
    // be on disk once its call returns. A log that does not exist gives an empty list.
    std::vector<nlohmann::json> Lines() {
        std::vector<nlohmann::json> out;
        std::ifstream in(dir / "analytics.jsonl");
        std::string line;
        while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));  // throws on a bad line
        return out;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt.Frame(1.f / 60.f);
    }
    fs::path dir;
    // Built before SetUp and destroyed after TearDown, so Sundrel is reset while the runtime is
    // still alive.
    engine::Runtime rt;
};

using SpineSundrelRV = SundrelTest;

TEST_F(SundrelTest, EventsAreOneJsonObjectPerLineWithTypedProperties) {
    Configure(false);
    // 30 frames of 1/60 s put the clock at 0.5, the "t" expected in the first line.
    Frames(30);
    Sundrel::TrackCustomEvent("LevelFail", {{"BusCount", 3}, {"BusLostIndex", 1}});
    Sundrel::TrackCustomEvent("RVStart", {{"RVType", "RVClaim"}, {"LevelBonus", true}});
    Sundrel::OnGameStarted();
    Sundrel::OnGameFinished(true, 12);
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    // Both sides are parsed JSON, so the order of keys does not matter, but the values must match
    // exactly.
    EXPECT_EQ(lines[0], nlohmann::json::parse(R"({"event":"LevelFail","props":{"BusCount":3,"BusLostIndex":1},"t":0.5})"));
    EXPECT_TRUE(lines[1]["props"]["LevelBonus"].is_boolean());
    EXPECT_TRUE(lines[1]["props"]["RVType"].is_string());
    EXPECT_EQ(lines[2]["event"], "GameStarted");
    EXPECT_TRUE(lines[2]["props"].is_object() && lines[2]["props"].empty());
    EXPECT_EQ(lines[3]["props"], nlohmann::json::parse(R"({"levelComplete":true,"score":12})"));
    // The three keys are event, props and t; a new top-level key fails here.
    for (auto& l : lines) EXPECT_EQ(l.size(), 3u) << l.dump();
}

// Two events in a row do not mix properties.
TEST_F(SundrelTest, AnalyticsManagerEmptiesThePendingSetAfterEachSend) {
    Configure(false);
    auto* go = engine::GameObject::Create("Analytics");
    auto* am = go->AddComponent<AnalyticsManager2>();
    am->AddNewEvent("RVType", "RVRevive");
    am->SendEvent("RVStart");
    EXPECT_TRUE(am->m_AnalyticsDict.empty());
    am->AddNewEvent("BusCount", 2);
    am->SendEvent("LevelWin");
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["props"], nlohmann::json::parse(R"({"RVType":"RVRevive"})"));
    EXPECT_EQ(lines[1]["props"], nlohmann::json::parse(R"({"BusCount":2})"));
}

// The interstitial completion runs once, a frame later, never inside the call; one that asks
// again from inside its completion is answered on a later frame, not re-entered.
TEST_F(SundrelTest, InterstitialCallsBackExactlyOnceOnALaterFrame) {
    Configure(false);
    int calls = 0, nested = 0;
    bool inCall = false, inner = false;
    int frameOfCall = -1;
    // Stays true until ShowInterstitial returns, so a completion run inside the call fails its
    // first check; inner does the same for the nested request.
    inCall = true;
    Sundrel::ShowInterstitial([&] {
        EXPECT_FALSE(inCall);
        ++calls;
        frameOfCall = engine::Time::frameCount();
        inner = true;
        Sundrel::ShowInterstitial([&] {
            EXPECT_FALSE(inner);
            ++nested;
        });
        inner = false;
    });
    inCall = false;
    EXPECT_EQ(calls, 0);
    // The first frame runs the outer completion, which makes the nested request. That one must
    // wait for the second frame, so requests made while completions run may not join the batch
    // being run.
    Frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(nested, 0);
    Frames(1);
    EXPECT_EQ(nested, 1);
    Frames(10);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(frameOfCall, 1);
}

TEST_F(SundrelTest, RewardedVideoUnavailableReportsNotWatched) {
    Configure(false);
    EXPECT_FALSE(Sundrel::IsRewardedVideoAvailable());
    // -1 means not called yet, which keeps a missing answer apart from "not watched" (0) and
    // "watched" (1).
    int got = -1;
    Sundrel::ShowRewardedVideo([&](bool watched) { got = watched; });
    EXPECT_EQ(got, -1);
    Frames(1);
    EXPECT_EQ(got, 0);
}

// The house placeholder counts real time down and reports watched only at its end.
TEST_F(SundrelTest, HousePlaceholderReportsWatchedOnlyWhenItRanToItsEnd) {
    Configure(true);  // 0.5 s placeholder
    ASSERT_TRUE(Sundrel::IsRewardedVideoAvailable());
    int got = -1, calls = 0;
    Sundrel::ShowRewardedVideo([&](bool watched) {
        got = watched;
        ++calls;
    });
    EXPECT_TRUE(Sundrel::IsRewardedVideoShowing());
    EXPECT_FALSE(Sundrel::IsRewardedVideoAvailable());  // one at a time
    auto* ad = engine::FindObjectOfType<HouseAd>();
    ASSERT_NE(ad, nullptr);
    Frames(1);
    // Full-screen panel over the game, the seconds left, and the close control where it is hit.
    EXPECT_TRUE(engine::EventSystem::IsPointerOverUIObject({engine::Screen::width() / 2.f, 40.f}));
    auto* count = engine::GameObject::Find("Countdown");
    ASSERT_NE(count, nullptr);
    // About 0.48 s are left after one frame and the text is "1": a started second counts as a
    // whole one.
    EXPECT_EQ(count->GetComponent<engine::Text>()->text, "1");
    // x, y is one corner and z, w the opposite one, so their averages give the centre; 5 units
    // outside the first corner must miss.
    glm::vec4 cr = HouseAd::CloseRect();
    auto* closeImg = engine::GameObject::Find("Close");
    ASSERT_NE(closeImg, nullptr);
    EXPECT_TRUE(closeImg->GetComponent<engine::Image>()->HitTest({(cr.x + cr.z) / 2, (cr.y + cr.w) / 2}));
    EXPECT_FALSE(closeImg->GetComponent<engine::Image>()->HitTest({cr.x - 5, cr.y - 5}));
    // 20 frames so far, about 0.33 s of the 0.5 s, so no answer yet; the 15 after them make 35,
    // about 0.58 s, past the end.
    Frames(19);
    EXPECT_EQ(got, -1);
    EXPECT_GT(ad->CountdownNumber(), 0);
    Frames(15);
    EXPECT_EQ(got, 1);
    EXPECT_EQ(calls, 1);
    Frames(5);
    EXPECT_EQ(engine::FindObjectOfType<HouseAd>(), nullptr);
    EXPECT_TRUE(Sundrel::IsRewardedVideoAvailable());

    // Closed early through its close control: not watched.
    got = -1;
    calls = 0;
    Sundrel::ShowRewardedVideo([&](bool watched) {
        got = watched;
        ++calls;
    });
    Frames(5);
    glm::vec4 r = HouseAd::CloseRect();
    // The press alone closes the ad, no release is queued. Only 8 frames, about 0.13 s, have
    // passed by the check, so the answer cannot come from the countdown.
    engine::Input::Queue({engine::PointerAction::Press, {(r.x + r.z) / 2, (r.y + r.w) / 2}});
    Frames(3);
    EXPECT_EQ(got, 0);
    // A full second, longer than the placeholder, shows that the closed ad does not report again
    // at its original end.
    Frames(60);
    EXPECT_EQ(calls, 1);
}

// Every offer sends RVStart and RVWatched with exactly the offer's properties, watched or not.
TEST_F(SpineSundrelRV, EveryOfferSendsStartAndWatchedWithItsProperties) {
    struct Case {
        const char* type;
        AnalyticsDict extra;
        bool available;
    };
    const Case cases[] = {
        {"RVBoostMultiply", {}, true}, {"RVRevive", {}, true},  {"RVSkinLast", {}, false},
        {"RVChest", {}, true},         {"RVSkip", {}, false},   {"RVClaim", {{"LevelBonus", true}}, true},
        {"RVClaim", {{"LevelBonus", false}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The directory lasts for the whole test, so without this the lines of earlier cases would
        // add to the two expected. On the first pass there is no file, which remove accepts.
        fs::remove(dir / "analytics.jsonl");
        Configure(c.available);
        int got = -1;
        RewardedVideo::Show(c.type, [&](bool watched) { got = watched; }, c.extra);
        Frames(40);  // the 0.5 s placeholder runs to its end
        EXPECT_EQ(got, c.available ? 1 : 0);
        auto lines = Lines();
        ASSERT_EQ(lines.size(), 2u);
        // Both events are compared with this same set, so a property added to only one of them,
        // such as the outcome on RVWatched, fails the test.
        nlohmann::json props = {{"RVType", c.type}};
        for (auto& [k, v] : c.extra) props[k] = v;
        EXPECT_EQ(lines[0]["event"], "RVStart");
        EXPECT_EQ(lines[1]["event"], "RVWatched");
        EXPECT_EQ(lines[0]["props"], props);
        EXPECT_EQ(lines[1]["props"], props);
    }
}

TEST_F(SundrelTest, RewardedLoadedListenersHearOnALaterFrameUntilRemoved) {
    Configure(true);
    auto* receiver = engine::GameObject::Create("Boost");
    int heard = 0;
    // Adding the bool counts only calls that say a video is loaded; a call with false would leave
    // the count as it is.
    Sundrel::SubscribeOnRewardedVideoLoaded(receiver, [&](bool loaded) { heard += loaded; });
    EXPECT_EQ(heard, 0);
    Frames(1);
    EXPECT_EQ(heard, 1);
    // A null completion is allowed: the video still runs to its end and the listeners are still
    // told.
    Sundrel::ShowRewardedVideo(nullptr);
    Frames(40);
    EXPECT_EQ(heard, 2);  // the next video is ready after one was shown
    Sundrel::UnSubscribeOnRewardedVideoLoaded(receiver);
    Sundrel::ShowRewardedVideo(nullptr);
    Frames(40);
    EXPECT_EQ(heard, 2);
}

TEST(SpineCohorts, OnlyTheFirstMatchingCohortSetsItsFlag) {
    struct Case {
        const char* cohort;
        bool ABTestFlags::*flag;  // null: none
    };
    // The match is case-sensitive: "counterversion" sets nothing while "CounterVersion" sets its
    // flag.
    const Case cases[] = {
        {"", nullptr},
        {"counterversion", nullptr},
        {"Control", nullptr},
        {"ShopRVIfNoMoney", &ABTestFlags::TestingRvIfNoMoney},
        {"CounterInsaneMultiplier", &ABTestFlags::CounterTestingAmazingPopUp},
        {"CounterWheeling", &ABTestFlags::CounterTestingWheeling},
        {"CounterStarSystem", &ABTestFlags::CounterTestingStarSystem},
        {"CounterVersion", &ABTestFlags::CounterVersion},
    };
    // The last two flags belong to no case, so they must stay false throughout.
    // TestingIncrementalSkins is left out because it is true whatever the cohort.
    bool ABTestFlags::*all[] = {&ABTestFlags::TestingRvIfNoMoney, &ABTestFlags::CounterTestingAmazingPopUp,
                                &ABTestFlags::CounterTestingWheeling, &ABTestFlags::CounterTestingStarSystem,
                                &ABTestFlags::CounterVersion, &ABTestFlags::TestingCoinMultiplier,
                                &ABTestFlags::TestingReviveAllTime};
    for (const Case& c : cases) {
        ABTestFlags f;
        f.ApplyCohort(c.cohort);
        EXPECT_TRUE(f.TestingIncrementalSkins) << c.cohort;
        // No entry of the list is null, so a case with a null flag expects every one of them to be
        // false.
        for (auto m : all) EXPECT_EQ(f.*m, m == c.flag) << c.cohort;
    }
}

}  // namespace
