/*
 * Sets up a world, collects error log texts and builds the stage for tests that walk and board
 * passengers. Tests put people down through spawner, bring in a bus with StandingBus, queue
 * touches with Press and Release, and let Frames carry them into the game. TearDown clears input,
 * static game state and physics layers, which would otherwise carry over into the next test.
 */
#pragma once
// The passenger test fixture over the stage of passengers_scene.h.
#include <gtest/gtest.h>

#include "passengers_scene.h"

namespace passengers_test {

class PassengerStage : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld(11);
        // The listener captures this, so TearDown has to remove it before the fixture and its
        // errors list are gone.
        logId_ = engine::Log::AddListener([this](const engine::LogMessage& m) {
            if (m.level == engine::LogLevel::Error) errors.push_back(m.text);
        });

        stage.Build();
        personPf = stage.personPf;
        spawner = stage.spawner;
        busSpawner = stage.busSpawner;
    }
    void TearDown() override {
        engine::Log::RemoveListener(logId_);
        engine::Input::Reset();
        GameController::ResetStaticState();
        engine::Physics::ResetLayers();
    }

    // The bus stands at the stop with its doors open, and is the one being served.
    TestBus StandingBus(BusType type = BusType::In) {
        TestBus b = BuildBus(kBusPos, type);
        busSpawner->currentBus = b.vm;
        Frames(1);  // wakes the bus and its doors
        stage.Stand(b);
        return b;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt.Frame(kDt);
    }
    void Press() { engine::Input::Queue({engine::PointerAction::Press, {270.f, 480.f}}); }
    void Release() { engine::Input::Queue({engine::PointerAction::Release, {270.f, 480.f}}); }

    std::vector<passengers::People*> Waiting() const {
        std::vector<passengers::People*> out;
        // Skips empty references and passengers who have boarded, so callers can use the pointers
        // without a null check.
        for (auto& r : spawner->peopleList)
            if (r && !r->insideVehicle) out.push_back(r.get());
        return out;
    }
    int Count(const std::string& text) const {
        int n = 0;
        for (auto& e : errors) n += e == text;
        return n;
    }

    // Declared before stage, so it is constructed first and destroyed after it.
    engine::Runtime rt;
    Stage stage;
    GameObject* personPf = nullptr;
    passengers::PeopleSpawner* spawner = nullptr;
    vehicles::VehicleSpawner* busSpawner = nullptr;
    std::vector<std::string> errors;
    int logId_ = 0;
};

}  // namespace passengers_test
