/*
 * Hands leaderboard rows to the scene's characters, collects them again, ranks them and finds the
 * player's. Lists hold shared pointers, so sorting reorders the pointers and leaves the rows
 * untouched.
 */
#include "ui/LeaderBoardData.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "game/GameController.h"
#include "util/TColor.h"
#include "util/TRandom.h"

namespace ui {

void LeaderBoardData::SetDatas() {
    GameController* gc = GameController::Instance();
    if (!gc) return;
    SetDatas(gc->names, gc->colors);
}

void LeaderBoardData::SetDatas(const std::vector<std::string>& names, const std::vector<glm::vec4>& colors) {
    auto characters = engine::FindObjectsOfType<ILeaderBoardCharacter>();
    int k = static_cast<int>(characters.size());
    if (k == 0 || names.empty() || colors.empty()) return;
    // The count includes a player character, so one index serves characters, names and colours
    // alike. For bot, player, bot, picks 0 and 2 are used and pick 1 is dropped.
    std::vector<std::string> pickedNames = TRandom::List(names, k);
    std::vector<glm::vec4> pickedColors = TRandom::List(colors, k);
    const glm::vec4 bg1 = TColor::HexToColor("#00000064");
    const glm::vec4 bg2 = TColor::HexToColor("#00000000");
    for (int i = 0; i < k; ++i) {
        ILeaderBoardCharacter* c = characters[static_cast<size_t>(i)];
        if (c->IsPlayerCharacter()) continue;
        c->SetLeaderBoardData(std::make_shared<LeaderBoardData>(0.f, pickedNames[static_cast<size_t>(i)], false, bg1, bg2,
                                                                pickedColors[static_cast<size_t>(i)], glm::vec4(0.f)));
        // Must follow the new row, because the label shows its name and colour.
        c->UpdateFollowName();
    }
}

LeaderBoardList LeaderBoardData::GetDatas() {
    LeaderBoardList out;
    for (ILeaderBoardCharacter* c : engine::FindObjectsOfType<ILeaderBoardCharacter>())
        if (auto d = c->GetLeaderBoardData()) out.push_back(std::move(d));
    return out;
}

void LeaderBoardData::SortScore(LeaderBoardList& list) {
    // The stable sort keeps tied rows in their incoming order: scores 5, 9, 5 become 9, the first
    // 5, the second 5.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->score > b->score; });
}

int LeaderBoardData::PlayerIdx(const LeaderBoardList& list) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] && list[i]->isPlayer) return static_cast<int>(i);
    return -1;
}

}  // namespace ui
