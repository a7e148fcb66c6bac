#include "passengers/Character.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "game/GameController.h"
#include "game/TData.h"
#include "passengers/FollowName.h"
#include "util/TColor.h"

namespace passengers {

bool Character::IsPlayerCharacter() const { return gameObject()->tag == "Player"; }

void Character::UpdateFollowName() {
    if (!leaderBoardData) return;
    if (auto* label = gameObject()->GetComponent<FollowName>())
        label->SetDatas(1.f, 0.5f, leaderBoardData->data, leaderBoardData->fg1Col);
}

void Character::Start() {
    // The player's own row: the saved name, marked as the player so the board keeps it in view.
    if (IsPlayerCharacter() && !leaderBoardData) {
        std::string name = GameController::Name.empty() ? TData::Get<std::string>(Data::Name) : GameController::Name;
        if (name.empty()) name = "You";
        leaderBoardData = std::make_shared<ui::LeaderBoardData>(0.f, name, true, TColor::HexToColor("#2F80EDC8"),
                                                                TColor::HexToColor("#00000000"), glm::vec4(1.f),
                                                                glm::vec4(0.f));
        // The player's figure shows its own name; the board's SetDatas never touches it.
        UpdateFollowName();
    }
}

void Character::Update() {
    if (!leaderBoardData) return;
    if (levelSeen_ != GameController::Level) {
        // A new level: every row starts again from zero.
        levelSeen_ = GameController::Level;
        leaderBoardData->score = 0.f;
        levelPeople_ = 0;
        points_ = 0.f;
        if (!IsPlayerCharacter()) pace = engine::Random::Range(minPace, maxPace);
    }
    if (!GameController::IsPlaying()) return;
    if (IsPlayerCharacter()) {
        // Carried = the most passengers seen waiting in this level minus those still waiting.
        if (GameController::PeopleCount > levelPeople_) levelPeople_ = GameController::PeopleCount;
        leaderBoardData->score = static_cast<float>(levelPeople_ - GameController::PeopleCount);
        if (!GameController::Name.empty()) leaderBoardData->data = GameController::Name;
    } else {
        points_ += pace * engine::Time::deltaTime();
        leaderBoardData->score = std::floor(points_);
    }
}

}  // namespace passengers
