/*
 * Fills the optional canvas panels from the values passed to their hooks, and carries the replay
 * and revive actions. The leaderboards sort a private copy of the entries, decide which entry each
 * row shows, and hand every row to LeaderBoardUIDataActive to be drawn or hidden. The plain level
 * bars write texts and fill amounts directly. The segmented bar builds its objects first, then
 * colours them by index, so its three lists must stay in step with each other.
 */
#include "ui/UIData.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/tasks/Routine.h"
#include "game/AnalyticsManager2.h"
#include "game/Constants.h"
#include "game/GameController.h"
#include "ui/CanvasController.h"
#include "game/RewardedVideo.h"
#include "ui/Widgets.h"

namespace ui {

namespace {

// The default text form of a float score ("0", "12.5").
std::string ScoreText(float score) { return fmt::format("{}", score); }

// Returns null when the object, the child or its Image is missing, which the widget helpers
// accept. The child index must not be negative, as only the upper bound is tested.
engine::Image* ChildImage(engine::GameObject* go, int child) {
    if (!go) return nullptr;
    auto& kids = go->transform()->children();
    if (child >= static_cast<int>(kids.size())) return nullptr;
    return kids[static_cast<size_t>(child)]->gameObject()->GetComponent<engine::Image>();
}

engine::Text* ChildText(engine::GameObject* go, int child) {
    if (!go) return nullptr;
    auto& kids = go->transform()->children();
    if (child >= static_cast<int>(kids.size())) return nullptr;
    return kids[static_cast<size_t>(child)]->gameObject()->GetComponent<engine::Text>();
}

}  // namespace

// ---- UIData ----

void UIData::Awake() { m_AnalyticsManager = AnalyticsManager2::Instance(); }

void UIData::Active(bool on) { gameObject()->SetActive(on); }

void UIData::Replay() {
    if (CanvasController* cc = CanvasController::Main()) cc->Replay();
}

void UIData::WaitReplay(float time) { StartCoroutine(WaitReplayRoutine(time)); }

engine::Routine UIData::WaitReplayRoutine(float time) {
    co_await engine::WaitForSeconds(time);
    Replay();
}

void UIData::Revive() {
    using namespace Constants::Tracking::RV;
    // The callback captures nothing and looks the controller up when the video ends, so it does
    // not depend on this panel still existing.
    RewardedVideo::Show(c_RV_REVIVE, [](bool watched) {
        if (!watched) return;
        if (GameController* gc = GameController::Instance()) gc->OnRevive();
    });
}

// ---- Lose, win and new-best panels ----

void GameOver2::GameOver(float score, float best, int level, const LeaderBoardList& datas) {
    if (UIData* lb = leaderBoard) lb->LeaderBoard(datas);
}

void NewBest1::NewBest(float score, int level, const LeaderBoardList& datas) { SetText(textScore, ScoreText(score)); }

// ---- Leaderboards ----

std::array<LeaderBoardRow, 4> LeaderBoard1::Rows(int count, int playerIdx) {
    // Rows 0 to 2 take the leading entries. Row 3 takes the player if ranked lower, or fourth
    // place if there is no player. With 10 entries and the player at index 6, the rows show
    // entries 0, 1, 2 and 6, the last with place 7.
    std::array<LeaderBoardRow, 4> rows{};
    for (int i = 0; i < 3 && i < count; ++i) rows[static_cast<size_t>(i)] = {i, i + 1};
    if (playerIdx >= 3) rows[3] = {playerIdx, playerIdx + 1};
    else if (count > 3 && playerIdx < 0) rows[3] = {3, 4};
    // Otherwise row 3 stays hidden: too few entries, or the player is already in the top three.
    return rows;
}

void LeaderBoard1::LeaderBoard(const LeaderBoardList& datas) {
    if (places.size() != 4) return;
    // Sorting a copy leaves the caller's list in its own order. The player's index must be looked
    // up after the sort, because Rows works on sorted positions.
    LeaderBoardList sorted = datas;
    LeaderBoardData::SortScore(sorted);
    auto rows = Rows(static_cast<int>(sorted.size()), LeaderBoardData::PlayerIdx(sorted));
    for (int i = 0; i < 4; ++i) {
        const LeaderBoardRow& r = rows[static_cast<size_t>(i)];
        if (r.entry >= 0) LeaderBoardUIDataActive(i, true, r.place, sorted[static_cast<size_t>(r.entry)]);
        else LeaderBoardUIDataActive(i, false, 0, nullptr);
    }
}

void LeaderBoard1::LeaderBoardUIDataActive(int idx, bool active, int place, const std::shared_ptr<LeaderBoardData>& data) {
    if (idx < 0 || idx >= static_cast<int>(places.size())) return;
    LeaderBoardUIData& row = places[static_cast<size_t>(idx)];
    SetObjectActive(row.imageBg1.get(), active);
    // A hidden row keeps its old colours and text; they are rewritten when it is next shown with
    // data.
    if (!active || !data) return;
    SetColor(row.imageBg1, data->bg1Col);
    SetColor(row.textData, data->fg1Col);
    SetText(row.textData, fmt::format("{} - {}pts {}", place, ScoreText(data->score), data->data));
}

void LeaderBoard2::LeaderBoard(const LeaderBoardList& datas) {
    if (places.size() != 7) return;
    LeaderBoardList sorted = datas;
    LeaderBoardData::SortScore(sorted);
    // Shrinks from the authored height each time, so that the hook running every frame does not
    // shrink the panel again and again.
    if (auto* rt = GetComponent<engine::RectTransform>()) {
        glm::vec2 size = rt->sizeDelta();
        // A negative fullHeight_ means the height has not been recorded yet. The first call stores
        // it, before the resize below changes sizeDelta.
        if (fullHeight_ < 0) fullHeight_ = size.y;
        // One seventh of the full height per entry, capped at seven: a height of 700 with 3
        // entries gives 300, and an empty list gives 0.
        size.y = fullHeight_ / 7.f * static_cast<float>(std::min<size_t>(sorted.size(), 7));
        rt->SetSizeDelta(size);
    }
    for (int i = 0; i < 7; ++i) {
        // The place is passed as 0 because this design's row text does not print it.
        if (i < static_cast<int>(sorted.size())) LeaderBoardUIDataActive(i, true, 0, sorted[static_cast<size_t>(i)]);
        else LeaderBoardUIDataActive(i, false, 0, nullptr);
    }
}

void LeaderBoard2::LeaderBoardUIDataActive(int idx, bool active, int place, const std::shared_ptr<LeaderBoardData>& data) {
    if (idx < 0 || idx >= static_cast<int>(places.size())) return;
    LeaderBoardUIData& row = places[static_cast<size_t>(idx)];
    SetObjectActive(row.imageBg1.get(), active);
    if (!active || !data) return;
    SetColor(row.imageBg1, data->bg2Col);
    SetColor(row.textData, data->fg1Col);
    SetText(row.textData, fmt::format("{}pts {}", ScoreText(data->score), data->data));
}

// ---- Level bars ----

void LevelBar1::LevelBar(int level, float, float, const std::string&, int) {
    SetText(textLevel, "LEVEL " + std::to_string(level));
    lvl = level;
}

void LevelBar2::LevelBar(int level, float progressScore, float progressBest, const std::string&, int) {
    SetText(textLevelCurrent, std::to_string(level));
    SetText(textLevelNext, std::to_string(level + 1));
    // Both fills go through FillOf, which keeps a partial bar between 0.2 and about 0.8: progress
    // 0 gives 0.2, 0.5 gives 0.5, and 0.999 or more gives a full bar.
    SetFill(imageBest, FillOf(progressBest));
    SetFill(imageScore, FillOf(progressScore));
}

void LevelBar3::LevelBar(int level, float progressScore, float progressBest, const std::string&, int) {
    SetText(textLevelCurrent, std::to_string(level));
    SetText(textLevelNext, std::to_string(level + 1));
    SetFill(imageScore, progressScore);
    SetFill(imageBest, progressBest);
    // The threshold sits just under 1 so that float rounding in the progress cannot stop a
    // finished level from colouring the next marker.
    if (progressScore >= 0.999f && imageScore) SetColor(ImageLevelNext, imageScore->color);
}

void LevelBar4::LevelBar(int level, float progressScore, float progressBest, const std::string&, int) {
    SetText(textLevel, std::to_string(level));
    SetFill(imageScore, progressScore);
    SetFill(imageBest, progressBest);
}

void LevelBar6::LevelBar(int level, float progressScore, float progressBest, const std::string& progressText, int stage) {
    LevelBar3::LevelBar(level, progressScore, progressBest, progressText, stage);
    engine::Image* pointer = imagePointer;
    engine::Image* score = imageScore;
    if (!pointer || !score) return;
    auto* prt = pointer->GetComponent<engine::RectTransform>();
    auto* srt = score->GetComponent<engine::RectTransform>();
    if (!prt || !srt) return;
    glm::vec2 p = prt->anchoredPosition();
    // The offset is measured from the middle of the score bar: on a bar 400 wide, progress 0.25
    // gives -100, 0.5 gives 0 and 1 gives 200.
    p.x = (progressScore - 0.5f) * srt->rect().width();
    prt->SetAnchoredPosition(p);
}

// Spreads the segments evenly around 0, with the half step h correcting for an even count. With
// spacing 50 and deltaSpacing 100, three segments sit at -50, 0 and 50 with the markers at -200
// and 200; four sit at -75, -25, 25 and 75 with the markers at -225 and 225.
float LevelBar5::EntryX(int j, int count, float spacing, float deltaSpacing) {
    float h = count % 2 == 0 ? 0.5f : 0.f;
    float x = (h - static_cast<float>(count / 2) - 1.f) * spacing + spacing * static_cast<float>(j);
    if (j == 0) x -= deltaSpacing;
    if (j == count + 1) x += deltaSpacing;
    return x;
}

// Entries 1 to n are segments, so segment j is entry j + 1. With n = 3 and idx = 1, entries 0 to 4
// are Done, Done, Selected, None, None; with idx = 3 all five are Done.
LevelBar5::BarState LevelBar5::StateOf(int entry, int idx, int n) {
    if (entry == 0) return BarState::Done;
    if (entry == n + 1) return idx < n ? BarState::None : BarState::Done;
    int j = entry - 1;
    return j < idx ? BarState::Done : (j == idx ? BarState::Selected : BarState::None);
}

void LevelBar5::LevelBar(int level, float progressScore, float, const std::string&, int stage) {
    // For this bar `stage` is the number of segments. An empty list also triggers a build, so a
    // Create that gave up on an incomplete hierarchy is tried again on the next call.
    if (stage != n || bars.empty()) Create(stage);
    engine::GameObject* markers = transform()->children().empty() ? nullptr : transform()->children()[0]->gameObject();
    if (markers && markers->transform()->children().size() >= 2) {
        // The level number is the third child of each marker; a missing one is skipped.
        SetText(ChildText(markers->transform()->children()[0]->gameObject(), 2), std::to_string(level));
        SetText(ChildText(markers->transform()->children()[1]->gameObject(), 2), std::to_string(level + 1));
    }
    // The cast drops the fraction, leaving the number of finished segments: 3 segments at progress
    // 0.5 give 1, so the second segment is the selected one.
    Fill(static_cast<int>(static_cast<float>(stage) * progressScore));
}

// Expects child 0 to hold the two markers and child 1 the segments, the first of which is the
// template for the rest. The lists are cleared before these checks, so a failed build leaves them
// empty.
void LevelBar5::Create(int count) {
    n = count;
    bars.clear();
    backgroundImages.clear();
    borderImages.clear();
    auto& kids = transform()->children();
    if (kids.size() < 2) return;
    engine::Transform* markers = kids[0];
    engine::Transform* segments = kids[1];
    if (markers->children().size() < 2 || segments->children().empty()) return;
    engine::GameObject* tpl = segments->children()[0]->gameObject();
    // The doomed segments are copied to a separate list so that the loop does not walk the child
    // list while objects are being destroyed. The template at index 0 is left out because it is
    // reused.
    std::vector<engine::Transform*> old(segments->children().begin() + 1, segments->children().end());
    for (engine::Transform* t : old) engine::Destroy(t->gameObject());

    // The order of insertion matters: EntryX and StateOf both work from the index. A count of 3
    // gives five entries: current marker, template, two copies, next marker.
    bars.emplace_back(markers->children()[0]->gameObject());
    bars.emplace_back(tpl);
    for (int i = 1; i < count; ++i) {
        engine::GameObject* copy = engine::Instantiate(tpl, segments, false);
        copy->transform()->SetLocalPosition(tpl->transform()->localPosition());
        copy->transform()->SetLocalRotation(tpl->transform()->localRotation());
        bars.emplace_back(copy);
    }
    bars.emplace_back(markers->children()[1]->gameObject());
    tpl->SetActive(count > 0);

    for (size_t j = 0; j < bars.size(); ++j) {
        engine::GameObject* go = bars[j];
        if (auto* rt = go->GetComponent<engine::RectTransform>())
            rt->SetAnchoredPosition({EntryX(static_cast<int>(j), count, spacing, deltaSpacing), 0.f});
        else go->transform()->SetLocalPosition({EntryX(static_cast<int>(j), count, spacing, deltaSpacing), 0.f, 0.f});
        engine::Image* bg = ChildImage(go, 0);
        engine::Image* border = ChildImage(go, 1);
        if (bg) bg->sprite = spriteBackground;
        if (border) border->sprite = spriteBorder;
        // Stored even when null, so that an index means the same entry here as in bars.
        backgroundImages.emplace_back(bg);
        borderImages.emplace_back(border);
    }
}

void LevelBar5::SetState(int entry, BarState state) {
    if (entry < 0 || entry >= static_cast<int>(backgroundImages.size())) return;
    engine::Image* bg = backgroundImages[static_cast<size_t>(entry)];
    engine::Image* border = borderImages[static_cast<size_t>(entry)];
    // Only two things vary: a Done entry gets the second background colour, and a Selected one the
    // second border colour.
    switch (state) {
        case BarState::Selected:
            SetColor(bg, background1Col);
            SetColor(border, border2Col);
            break;
        case BarState::None:
            SetColor(bg, background1Col);
            SetColor(border, border1Col);
            break;
        case BarState::Done:
            SetColor(bg, background2Col);
            SetColor(border, border1Col);
            break;
    }
}

void LevelBar5::Fill(int idx) {
    for (int e = 0; e < static_cast<int>(bars.size()); ++e) SetState(e, StateOf(e, idx, n));
}

}  // namespace ui
