/*
 * Fixes the A/B flags from the player's cohort when the manager wakes, and serves them through
 * Current() whether or not a manager exists.
 */
#include "game/ABTestManager.h"

#include "sdk/Sundrel.h"

void ABTestFlags::ApplyCohort(const std::string& cohort) {
    if (cohort == "ShopRVIfNoMoney") TestingRvIfNoMoney = true;
    else if (cohort == "CounterInsaneMultiplier") CounterTestingAmazingPopUp = true;
    else if (cohort == "CounterWheeling") CounterTestingWheeling = true;
    else if (cohort == "CounterStarSystem") CounterTestingStarSystem = true;
    else if (cohort == "CounterVersion") CounterVersion = true;
}

const ABTestFlags& ABTestManager::Current() {
    // Static, so the returned reference stays valid after the call.
    static const ABTestFlags defaults;
    ABTestManager* m = Instance();
    return m ? m->flags : defaults;
}

void ABTestManager::Awake() {
    // A component that isn't the instance stops here, neither kept across loads nor reading the
    // cohort.
    if (!IsInstance()) return;
    engine::DontDestroyOnLoad(gameObject()->transform()->root()->gameObject());
    // Read once: the flags are fixed for the run.
    if (!cohortRead_) {
        flags.ApplyCohort(Sundrel::GetPlayerCohort());
        cohortRead_ = true;
    }
}

void ABTestManager::Start() { Sundrel::SetInterstitialAdsDisplayConditions(0, 0, 3, -1); }
