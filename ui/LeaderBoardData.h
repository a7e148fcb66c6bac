#pragma once
// LeaderBoardData: one row of the leaderboard (score, displayed name, colours). Every bot in the
// scene carries one with a random name and colour, which also labels the bot in the world.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace ui {

struct LeaderBoardData;
using LeaderBoardList = std::vector<std::shared_ptr<LeaderBoardData>>;

// What a scene character shows of the leaderboard: the bot Character implements it.
class ILeaderBoardCharacter {
public:
    virtual ~ILeaderBoardCharacter() = default;
    virtual std::shared_ptr<LeaderBoardData> GetLeaderBoardData() const = 0;
    virtual void SetLeaderBoardData(std::shared_ptr<LeaderBoardData> data) = 0;
    // Tagged "Player": gets no bot row.
    virtual bool IsPlayerCharacter() const = 0;
    // Refreshes the name label over the character (the name in fg1Col).
    virtual void UpdateFollowName() {}
};

struct LeaderBoardData {
    float score = 0;
    std::string data;  // the displayed name
    bool isPlayer = false;
    glm::vec4 bg1Col{0.f}, bg2Col{0.f}, fg1Col{0.f}, fg2Col{0.f};

    LeaderBoardData() = default;
    LeaderBoardData(float score, std::string data, bool isPlayer, glm::vec4 bg1Col, glm::vec4 bg2Col, glm::vec4 fg1Col,
                    glm::vec4 fg2Col)
        : score(score), data(std::move(data)), isPlayer(isPlayer), bg1Col(bg1Col), bg2Col(bg2Col), fg1Col(fg1Col), fg2Col(fg2Col) {}

    // Gives every bot character of the scene a row: distinct names and colours drawn from the
    // game controller's lists (repeats only when a list is shorter than the bot count).
    static void SetDatas();
    static void SetDatas(const std::vector<std::string>& names, const std::vector<glm::vec4>& colors);
    // The rows of every character in the scene, in scene order (characters without one skipped).
    static LeaderBoardList GetDatas();
    // Highest score first (equal scores in no fixed order).
    static void SortScore(LeaderBoardList& list);
    // Index of the first player row, or -1.
    static int PlayerIdx(const LeaderBoardList& list);
    // Where the player's own row comes from is not settled; nothing to do yet.
    static void SetPlayerData(const std::string& name) {}
};

}  // namespace ui
