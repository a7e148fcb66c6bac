#pragma once
// ABTestManager: the cohort flags, read once from Sundrel at start; lives for the whole run.
#include <string>

#include "game/SingletonMB.h"

struct ABTestFlags {
    bool TestingIncrementalSkins = true;
    bool TestingCoinMultiplier = false;     // set with the scene
    bool TestingRvIfNoMoney = false;        // cohort "ShopRVIfNoMoney"
    bool TestingReviveAllTime = false;      // set with the scene
    bool TestingReviveOnlyForLast = false;  // set with the scene
    bool TestingReviveNotFirst = false;     // set with the scene
    bool CounterTestingAmazingPopUp = false;  // cohort "CounterInsaneMultiplier"
    bool CounterTestingWheeling = false;      // cohort "CounterWheeling"
    bool CounterTestingStarSystem = false;    // cohort "CounterStarSystem"
    bool CounterVersion = false;              // cohort "CounterVersion"

    // Sets the flag of the first cohort name that equals `cohort` exactly, in the order
    // ShopRVIfNoMoney, CounterInsaneMultiplier, CounterWheeling, CounterStarSystem,
    // CounterVersion; any other name (or none) sets nothing.
    void ApplyCohort(const std::string& cohort);
};

class ABTestManager : public SingletonMB<ABTestManager> {
    RS_COMPONENT(ABTestManager)
public:
    ABTestFlags flags;  // the scene-set flags are authored here

    bool TestingIncrementalSkins() const { return flags.TestingIncrementalSkins; }
    bool TestingCoinMultiplier() const { return flags.TestingCoinMultiplier; }
    bool TestingRvIfNoMoney() const { return flags.TestingRvIfNoMoney; }
    bool TestingReviveAllTime() const { return flags.TestingReviveAllTime; }
    bool TestingReviveOnlyForLast() const { return flags.TestingReviveOnlyForLast; }
    bool TestingReviveNotFirst() const { return flags.TestingReviveNotFirst; }
    bool CounterTestingAmazingPopUp() const { return flags.CounterTestingAmazingPopUp; }
    bool CounterTestingWheeling() const { return flags.CounterTestingWheeling; }
    bool CounterTestingStarSystem() const { return flags.CounterTestingStarSystem; }
    bool CounterVersion() const { return flags.CounterVersion; }

    // The live manager's flags, or the defaults when none exists (scenes opened on their own).
    static const ABTestFlags& Current();

    void Awake() override;
    void Start() override;

private:
    bool cohortRead_ = false;
};
