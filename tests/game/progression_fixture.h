/*
 * Gives each test an empty save, reset static state, a runtime and a fixed random seed.
 * MakeInventory turns a list of SkinSpec rows into a catalogue and returns a live inventory over
 * it; Flags adds the cohort settings, and belongs before it when a test depends on them. The save
 * lasts for the whole test, so a second MakeInventory call plays the part of the next run of the
 * game.
 */
#pragma once
// A small stage for the progression tests: an in-memory save, a runtime, the cohort flags, and an
// inventory over a catalogue built in the test.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "economy/InventoryManager.h"
#include "economy/MoneyManager.h"
#include "economy/SkinParameter.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/save/Prefs.h"
#include "game/ABTestManager.h"
#include "game/GameController.h"
#include "sdk/Sundrel.h"

namespace progression_test {

struct SkinSpec {
    std::string id;
    double basePrice, baseReward;
    int maxLevel;
    // Both flags default to false, so a row can stop after maxLevel.
    bool isDefault = false, unlocked = false;
};

inline std::shared_ptr<economy::SkinParameter> Catalogue(const std::vector<SkinSpec>& specs) {
    auto p = std::make_shared<economy::SkinParameter>();
    for (const SkinSpec& s : specs) {
        economy::SkinParameter::Skin k(s.isDefault, s.unlocked, s.id, "SkinIcons/" + s.id, "SkinIcons/" + s.id + "/Locked",
                                       nullptr, s.basePrice, s.basePrice, s.baseReward, s.baseReward, 1, s.maxLevel);
        p->skins.push_back(k);
    }
    return p;
}

// a (default), b, c, d: rewards 1, 2, 5, 10, ten levels each.
inline std::vector<SkinSpec> FourSkins() {
    return {{"a", 10, 1, 10, true}, {"b", 60, 2, 10}, {"c", 250, 5, 10}, {"d", 900, 10, 10}};
}

class Stage : public ::testing::Test {
protected:
    void SetUp() override {
        GameController::ResetStaticState();
        engine::Prefs::OpenInMemory();
        engine::Prefs::DeleteAll();
        Sundrel::Reset();
        rt = std::make_unique<engine::Runtime>();
        engine::Random::InitState(7);
    }
    void TearDown() override {
        // The static reference is dropped before the runtime goes, and the save is closed last, so
        // objects destroyed with the runtime still have a store to write to.
        economy::InventoryManager::instance = nullptr;
        rt.reset();
        Sundrel::Reset();
        GameController::ResetStaticState();
        engine::Prefs::Close();
    }
    ABTestManager* Flags(const ABTestFlags& f) {
        auto* ab = engine::GameObject::Create("ABTest")->AddComponent<ABTestManager>();
        ab->flags = f;
        return ab;
    }
    economy::InventoryManager* MakeInventory(const std::vector<SkinSpec>& specs) {
        // Clears the way for a second inventory within one test; the earlier object itself is not
        // destroyed here.
        economy::InventoryManager::instance = nullptr;
        // The catalogue is set on a template, so the live copy has it from the moment it is
        // instantiated.
        engine::GameObject* go = engine::GameObject::CreateTemplate("Inventory");
        go->AddComponent<economy::InventoryManager>()->SkinParameter = Catalogue(specs);
        engine::GameObject* live = engine::Instantiate(go);
        return live->GetComponent<economy::InventoryManager>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt->Frame(1.f / 60.f);
    }
    // Adding 0.5 rounds to the nearest frame: 3 seconds gives 180.5, cut to 180.
    void Seconds(float s) { Frames(static_cast<int>(s * 60.f + 0.5f)); }

    std::unique_ptr<engine::Runtime> rt;
};

}  // namespace progression_test
