/*
 * Keeps the service state in one static State, writes analytics events to a file, and delivers
 * completions through a queue. Post stamps each callback with the current frame, and SundrelPump,
 * a runtime system, calls DeliverDue after the updates to run those stamped in earlier frames. A
 * rewarded video passes through that queue too: ShowRewardedVideo creates a HouseAd, which posts
 * its result when it ends. Configure sets whether videos are available and where events go, so
 * until it has run no video is shown and no event is written.
 */
#include "sdk/Sundrel.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "sdk/HouseAd.h"

namespace {

constexpr const char* kTag = "sdk";

struct Pending {
    int frame;  // frame it was asked in; runs on a later frame
    std::function<void()> fn;
};

struct State {
    SundrelConfig config;
    std::string analyticsPath;
    std::FILE* analytics = nullptr;
    bool analyticsFailed = false;  // reported once
    std::vector<Pending> pending;
    engine::Event<bool> rewardedLoaded;
    engine::Ref<HouseAd> showing;
    bool banner = false, crossPromo = false, debugMenu = false;
    // In the parameter order of SetInterstitialAdsDisplayConditions; the games count is stored as
    // a float so that one array holds all four.
    float conditions[4] = {0, 0, 0, -1};
};

// Built on first use, so it is ready whichever entry point is called first. It outlives any single
// runtime, which is why the pump's destructor has to clear what belongs to the old one.
State& S() {
    static State s;
    return s;
}

// Delivers the queued completions from the runtime's frame, after the per-frame updates.
class SundrelPump final : public engine::System {
public:
    int Order() const override { return 50; }
    void AfterUpdate(float, float) override { Sundrel::DeliverDue(); }
    // Completions belong to the objects of this runtime; none may run in the next one.
    ~SundrelPump() override {
        S().pending.clear();
        S().showing.reset();
    }
};

void WriteEvent(const std::string& name, const nlohmann::json& props) {
    State& s = S();
    if (s.analyticsPath.empty()) return;
    // The file is opened by the first event, not by Configure, so a run without events creates
    // none. After a failed open the flag stops further attempts and warnings until Configure or
    // Reset clears it.
    if (!s.analytics && !s.analyticsFailed) {
        std::error_code ec;
        // The error code overload keeps a failure here from throwing; if the folder is unusable,
        // the open below fails and reports it.
        std::filesystem::create_directories(s.config.dataDir, ec);
        s.analytics = std::fopen(s.analyticsPath.c_str(), "a");
        if (!s.analytics) {
            s.analyticsFailed = true;
            engine::Log::Warning(kTag, fmt::format("cannot write analytics to {}; events are not kept", s.analyticsPath));
        }
    }
    if (!s.analytics) return;
    nlohmann::json line = nlohmann::json::object();
    line["event"] = name;
    line["props"] = props;
    // Game seconds to the millisecond keep the lines short and stable.
    line["t"] = std::round(static_cast<double>(engine::Time::time()) * 1000.0) / 1000.0;
    // Indent -1 puts the whole object on one line, which the one-event-per-line format depends on.
    // The replace handler swaps invalid UTF-8 for a replacement character, where the default
    // handler would throw.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), s.analytics);
    std::fflush(s.analytics);
}

nlohmann::json ToJson(const AnalyticsDict& d) {
    nlohmann::json o = nlohmann::json::object();
    for (auto& [k, v] : d) o[k] = v;
    return o;
}

}  // namespace

void Sundrel::Configure(const SundrelConfig& config) {
    State& s = S();
    // Closing the old file lets the next event open one at the new path. Queued callbacks,
    // subscribers and the banner state are left as they were.
    if (s.analytics) std::fclose(s.analytics);
    s.analytics = nullptr;
    s.analyticsFailed = false;
    s.config = config;
    s.analyticsPath =
        config.dataDir.empty() ? std::string() : (std::filesystem::path(config.dataDir) / "analytics.jsonl").string();
    engine::Log::Info(kTag, fmt::format("cohort \"{}\", rewarded videos {}", config.cohort,
                                        config.rewardedAvailable ? "on" : "off"));
    // Before a runtime exists there is nothing to attach the pump to; a later Post or EnsurePump
    // call installs it then.
    if (engine::Runtime::Exists()) EnsurePump();
}

const SundrelConfig& Sundrel::Config() { return S().config; }

std::string Sundrel::GetPlayerCohort() { return S().config.cohort; }

void Sundrel::SetInterstitialAdsDisplayConditions(float delayBeforeFirst, float delayBetween, int maxGamesBetween,
                                                  float delayAfterRewarded) {
    auto& c = S().conditions;
    c[0] = delayBeforeFirst;
    c[1] = delayBetween;
    c[2] = static_cast<float>(maxGamesBetween);
    c[3] = delayAfterRewarded;
}

void Sundrel::ShowBanner(std::function<void()> onShown) {
    S().banner = true;
    if (onShown) Post(std::move(onShown));
}
bool Sundrel::IsBannerShown() { return S().banner; }

void Sundrel::OnGameStarted() { WriteEvent("GameStarted", nlohmann::json::object()); }

void Sundrel::OnGameFinished(bool levelComplete, int score, const AnalyticsDict* properties,
                             const AnalyticsDict* contextProperties) {
    nlohmann::json props = nlohmann::json::object();
    props["levelComplete"] = levelComplete;
    props["score"] = score;
    // Later writes win: a property named "score" replaces the argument's value, and a context
    // replaces a property named "context". Context keys sit in their own nested object, so they
    // cannot clash with the rest.
    if (properties)
        for (auto& [k, v] : *properties) props[k] = v;
    if (contextProperties) props["context"] = ToJson(*contextProperties);
    WriteEvent("GameFinished", props);
}

void Sundrel::TrackCustomEvent(const std::string& eventName, const AnalyticsDict& properties) {
    WriteEvent(eventName, ToJson(properties));
}

void Sundrel::ShowInterstitial(std::function<void()> onComplete, bool, const std::string&) {
    // No interstitial is shown here; the caller still continues exactly once, a frame later.
    if (onComplete) Post(std::move(onComplete));
}

// False while a video is running, so a second request made meanwhile completes with false instead
// of opening another panel.
bool Sundrel::IsRewardedVideoAvailable() { return S().config.rewardedAvailable && !IsRewardedVideoShowing(); }

bool Sundrel::IsRewardedVideoShowing() {
    HouseAd* ad = S().showing.get();
    return ad && ad->IsRunning();
}

void Sundrel::SubscribeOnRewardedVideoLoaded(engine::Object* receiver, std::function<void(bool)> handler) {
    if (!handler) return;
    S().rewardedLoaded.Add(handler, receiver);
    if (S().config.rewardedAvailable) {
        engine::Ref<engine::Object> r(receiver);
        // Remembers whether a receiver was given at all: a null Ref alone could mean either a
        // subscription without a receiver, which must still be called, or a receiver that has
        // gone, which must not.
        bool hadReceiver = receiver != nullptr;
        Post([handler, r, hadReceiver] {
            if (!hadReceiver || r.get()) handler(true);
        });
    }
}

void Sundrel::UnSubscribeOnRewardedVideoLoaded(engine::Object* receiver) { S().rewardedLoaded.RemoveOwner(receiver); }

void Sundrel::ShowRewardedVideo(std::function<void(bool)> onComplete, const std::string& rewardedType) {
    if (!IsRewardedVideoAvailable() || !engine::Runtime::Exists()) {
        // Refusals are posted as well, so the caller never gets its answer inside this call.
        if (onComplete) Post([onComplete] { onComplete(false); });
        return;
    }
    EnsurePump();
    // Its own canvas above every other, kept across scene loads while it runs.
    engine::GameObject* go = engine::CreateCanvas("HouseAd", 10000)->gameObject();
    engine::DontDestroyOnLoad(go);
    HouseAd* ad = go->AddComponent<HouseAd>();
    S().showing = ad;
    engine::Log::Info(kTag, fmt::format("house placeholder for rewarded video \"{}\" ({} s)", rewardedType,
                                        S().config.rewardedSeconds));
    // Runs from the queue after HouseAd has stopped running, so a handler told that a video has
    // loaded can already request it. The requester hears its result before the subscribers do.
    ad->Begin(S().config.rewardedSeconds, [onComplete](bool watched) {
        if (onComplete) onComplete(watched);
        // The next placeholder is ready at once.
        if (S().config.rewardedAvailable) S().rewardedLoaded.Invoke(true);
    });
}

void Sundrel::ShowCrossPromo() { S().crossPromo = true; }
void Sundrel::HideCrossPromo() { S().crossPromo = false; }
bool Sundrel::IsCrossPromoShown() { return S().crossPromo; }

void Sundrel::ShowCohortDebugMenu() {
    State& s = S();
    s.debugMenu = true;
    engine::Log::Info(kTag, fmt::format("cohort debug: cohort \"{}\"; interstitial pacing {} s first, {} s between, "
                                        "{} games between, {} s after a rewarded video",
                                        s.config.cohort, s.conditions[0], s.conditions[1], s.conditions[2],
                                        s.conditions[3]));
}
bool Sundrel::IsCohortDebugMenuShown() { return S().debugMenu; }

const std::string& Sundrel::AnalyticsPath() { return S().analyticsPath; }

void Sundrel::Post(std::function<void()> fn) {
    if (!fn) return;
    if (engine::Runtime::Exists()) EnsurePump();
    // Without a runtime the entry simply waits in the queue until a pump delivers it.
    S().pending.push_back({engine::Time::frameCount(), std::move(fn)});
}

void Sundrel::DeliverDue() {
    State& s = S();
    const int frame = engine::Time::frameCount();
    // Take the due ones out first: a completion that asks again is queued for a later frame.
    std::vector<Pending> due;
    for (auto it = s.pending.begin(); it != s.pending.end();) {
        // Strictly earlier frames only: a callback posted in frame 10 is passed over by frame 10's
        // own delivery and runs in frame 11 at the earliest. Entries are taken in queue order, so
        // callbacks run in the order they were posted.
        if (it->frame < frame) {
            due.push_back(std::move(*it));
            it = s.pending.erase(it);
        } else {
            ++it;
        }
    }
    // Run only after the scan, because a callback may call Post, and growing the pending vector
    // during the loop would invalidate its iterator.
    for (auto& p : due) p.fn();
}

void Sundrel::EnsurePump() {
    if (!engine::Runtime::Exists()) return;
    auto& rt = engine::Runtime::Get();
    // Keeps one pump per runtime however often this is called; a new runtime needs its own.
    if (!rt.GetSystem<SundrelPump>()) rt.AddSystem<SundrelPump>();
}

void Sundrel::Reset() {
    // Pending callbacks are dropped without being run. An installed pump stays in place and finds
    // an empty queue.
    State& s = S();
    if (s.analytics) std::fclose(s.analytics);
    s.analytics = nullptr;
    s.analyticsFailed = false;
    s.config = {};
    s.analyticsPath.clear();
    s.pending.clear();
    s.rewardedLoaded.Clear();
    s.showing.reset();
    s.banner = s.crossPromo = s.debugMenu = false;
}
