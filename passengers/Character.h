#pragma once
// Character: a scene figure that is not a passenger (the player's own figure, the bots). It holds
// the figure's leaderboard row; bots get theirs from the leaderboard's SetDatas (a random name and
// colour) and show the name on their FollowName label.
//
// The rows move while a level plays: the player's row counts the passengers carried in this
// level, and each bot gains points at a pace of its own, drawn at the start of every level from
// the game's generator (so a seed replays the same board).
#include <memory>

#include "engine/core/Component.h"
#include "ui/LeaderBoardData.h"

namespace passengers {

class Character : public engine::Component, public ui::ILeaderBoardCharacter {
    RS_COMPONENT(Character)
public:
    std::shared_ptr<ui::LeaderBoardData> leaderBoardData;
    // Bots' points per second while Playing, drawn in [minPace, maxPace] each level.
    float minPace = 1.5f, maxPace = 5.5f;
    float pace = 0.f;

    std::shared_ptr<ui::LeaderBoardData> GetLeaderBoardData() const override { return leaderBoardData; }
    void SetLeaderBoardData(std::shared_ptr<ui::LeaderBoardData> data) override { leaderBoardData = std::move(data); }
    bool IsPlayerCharacter() const override;
    // Shows the row's name in its colour on the figure's label (height 1, size 0.5).
    void UpdateFollowName() override;

    void Start() override;
    void Update() override;

private:
    int levelSeen_ = -1;    // the level whose scores the row holds
    int levelPeople_ = 0;   // the player's row: the level's crowd, the most seen waiting
    float points_ = 0.f;    // a bot's points with their fraction (the row shows whole points)
};

}  // namespace passengers
