/*
 * Switches the main canvas between its home, HUD, pause and end-of-level states by turning panels
 * on and off, and keeps the texts and rows on them current. Start sets the opening state and
 * subscribes to money changes. Play stores the player's name and swaps the home panel for the HUD,
 * and the end-of-level calls swap the HUD for a result panel, directly or after a routine's delay.
 * Update polls for the touch hand, the home card and the leaderboard rows. Replay ends the cycle
 * by reloading the scene, which a flag limits to one request per controller.
 */
#include "ui/CanvasController.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "economy/Extensions.h"
#include "economy/IncrementalCanvasManager.h"
#include "economy/MoneyManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/InputField.h"
#include "game/ABTestManager.h"
#include "game/GameController.h"
#include "game/TData.h"
#include "game/Var.h"
#include "sdk/Sundrel.h"
#include "ui/LevelBar.h"
#include "ui/LoseScreenController.h"
#include "ui/UIData.h"
#include "ui/WinScreenCanvasController.h"
#include "ui/Widgets.h"

namespace ui {

// The function-local static is built on the first call, so a listener can subscribe before any
// controller exists. Controllers share this one event.
engine::Event<>& CanvasController::OnInitialization() {
    static engine::Event<> e;
    return e;
}

CanvasController* CanvasController::Main() {
    if (auto* cc = Var::CC<CanvasController>()) return cc;
    return engine::FindObjectOfType<CanvasController>(true);
}

std::string CanvasController::FormatTime(float seconds) {
    // A value beyond any timer (or NaN) would not fit the whole seconds: shown at the limit.
    constexpr float kLimit = 1e15f;
    // NaN is the only value unequal to itself; it becomes 0 and shows as "00:00". This has to come
    // before the clamp, which would let NaN through to the integer cast, where the result is
    // undefined.
    if (!(seconds == seconds)) seconds = 0;
    seconds = std::clamp(seconds, -kLimit, kLimit);
    long long total = static_cast<long long>(std::floor(seconds));
    bool negative = total < 0;
    long long s = negative ? -total : total;
    // For 600 seconds this gives 0 days, 0 hours, 10 minutes and 0 seconds: "00:10:00", which the
    // final cut turns into "10:00".
    long long days = s / 86400, hours = (s / 3600) % 24, minutes = (s / 60) % 60, secs = s % 60;
    std::string text = negative ? "-" : "";
    if (days > 0) text += fmt::format("{}.", days);
    text += fmt::format("{:02}:{:02}:{:02}", hours, minutes, secs);
    return text.size() > 3 ? text.substr(3) : std::string();
}

void CanvasController::Start() {
    // With HideHomePanel set, the home objects keep the state they were built with; the HUD and
    // result panels below are hidden either way.
    if (!GameController::HideHomePanel) {
        SetObjectActive(videoHand.get(), false);
        if (engine::InputField* f = inputFieldNameName) f->SetText(TData::Get<std::string>(Data::Name));
        if (engine::GameObject* tut = panelTutorial) {
            tut->SetActive(true);
            auto& kids = tut->transform()->children();
            // Child order must match the TutorialType values, because the index alone picks the
            // one child left active.
            for (size_t i = 0; i < kids.size(); ++i) kids[i]->gameObject()->SetActive(static_cast<int>(i) == static_cast<int>(tutorialType));
            size_t idx = static_cast<size_t>(tutorialType);
            if (tutorialType == TutorialType::TapToPlay && idx < kids.size()) {
                auto& hint = kids[idx]->children();
                if (!hint.empty())
                    if (auto* label = hint[0]->gameObject()->GetComponent<engine::Text>()) label->text = tapToPlayText;
            }
        }
        SetObjectActive(panelName.get(), true);
    }
    SetObjectActive(panelHud.get(), false);
    if (UIData* p = gameOver) p->Active(false);
    if (UIData* p = newBest) p->Active(false);
    if (UIData* p = levelCompleted) p->Active(false);
    SetObjectActive(panelPaused.get(), false);
    Sundrel::ShowCrossPromo();

    // The handle is kept for OnDestroy. The direct call after it fills the label now instead of
    // waiting for the first change.
    moneyListener_ = economy::MoneyManager::OnMoneyChanged().Add([this] { UpdateMoneyText(); }, this);
    UpdateMoneyText();
    // Raised last, so listeners find the panels already set and the money text filled.
    OnInitialization().Invoke();
}

// The money callback captures this controller and must be removed before it goes; a handle of 0
// means nothing is subscribed.
void CanvasController::OnDestroy() {
    if (moneyListener_) economy::MoneyManager::OnMoneyChanged().Remove(moneyListener_);
    moneyListener_ = 0;
}

void CanvasController::UpdateMoneyText() {
    if (economy::MoneyManager* m = economy::MoneyManager::Instance())
        SetText(textHudMoney, economy::Extensions::ToShortString(m->CurrentMoney()));
}

namespace {
constexpr int kLeaderBoardEveryFrames = 6;  // 10 times a second at 60 frames per second
}  // namespace

void CanvasController::Update() {
    if (isVideoHand) {
        if (engine::GameObject* hand = videoHand) {
            if (engine::Input::GetMouseButtonDown(0)) hand->SetActive(true);
            if (engine::Input::GetMouseButton(0) || engine::Input::GetMouseButtonDown(0)) {
                // The press frame is tested as well as the held state, so the hand is placed in
                // the same frame it appears.
                if (auto* rt = hand->GetComponent<engine::RectTransform>()) {
                    // The hand's parent covers the screen: from the bottom-left corner, in canvas units.
                    auto* canvas = GetComponentInParent<engine::Canvas>();
                    float scale = canvas ? canvas->scaleFactor() : 1.f;
                    rt->SetAnchors({0.f, 0.f}, {0.f, 0.f});
                    // Pointer pixels become canvas units: with a scale factor of 2, a touch at
                    // (540, 960) puts the hand at (270, 480). A missing canvas or a scale of zero
                    // counts as 1, which avoids dividing by zero.
                    rt->SetAnchoredPosition(engine::Input::mousePosition() / (scale > 0.f ? scale : 1.f));
                }
            }
            if (engine::Input::GetMouseButtonUp(0)) hand->SetActive(false);
        }
    }
    // The shop strip opened from the home screen slides up where the name card is: the card
    // steps aside while the shop is open.
    if (engine::GameObject* card = homeCard; card && panelName && panelName->activeSelf()) {
        auto* shop = economy::IncrementalCanvasManager::Instance();
        const bool open = shop && (shop->IsIncrementalUiShown() || shop->showing);
        // The card is wrong exactly when its active state equals the shop's open state, so
        // SetActive runs only on a change. No shop counts as closed.
        if (card->activeSelf() == open) card->SetActive(!open);
    }
    // The rows follow the crowd a few times a second: gathering them walks every scene object.
    if (GameController::IsPlaying() && engine::Time::frameCount() % kLeaderBoardEveryFrames == 0)
        if (UIData* lb = leaderBoard) lb->LeaderBoard(BoardDatas());
}

LeaderBoardList CanvasController::BoardDatas() {
    // The cached characters are gathered again when the level number changes or when one of them
    // has been destroyed, so the loop below can use the Refs without a null test.
    bool rescan = boardLevel_ != GameController::Level;
    for (const auto& r : boardCharacters_) rescan = rescan || !r;
    if (rescan) {
        boardCharacters_.clear();
        // Inactive characters are cached too; one switched on later in the level then gets its row
        // without another scan.
        for (ILeaderBoardCharacter* c : engine::FindObjectsOfType<ILeaderBoardCharacter>(true))
            if (auto* comp = dynamic_cast<engine::Component*>(c)) boardCharacters_.push_back(comp);
        boardLevel_ = GameController::Level;
    }
    // As the scan of active characters would answer, in scene order.
    LeaderBoardList out;
    for (const auto& r : boardCharacters_) {
        engine::Component* comp = r.get();
        if (!comp->gameObject()->activeInHierarchy()) continue;
        // The cast succeeds because only objects found through this interface were cached. A
        // character that returns no data gets no row.
        if (auto d = dynamic_cast<ILeaderBoardCharacter*>(comp)->GetLeaderBoardData()) out.push_back(std::move(d));
    }
    return out;
}

void CanvasController::ShowHud() {
    Sundrel::HideCrossPromo();
    SetObjectActive(panelName.get(), false);
    SetObjectActive(panelHud.get(), true);
    UpdateMoneyText();
    // The ui:: prefix is needed: inside this class, plain LevelBar names the member function.
    if (ui::LevelBar* bar = m_LevelBar) bar->ShowBars();
}

void CanvasController::Play() {
    GameController* gc = GameController::Instance();
    if (gc) gc->StartGame();
    Sundrel::HideCrossPromo();
    // The typed name wins over the saved one; the result then goes to the running game, the save
    // and the leaderboard's player row alike.
    std::string name = inputFieldNameName ? inputFieldNameName->text() : TData::Get<std::string>(Data::Name);
    GameController::Name = name;
    TData::Set(Data::Name, name);
    LeaderBoardData::SetPlayerData(name);
    ShowHud();
    if (ABTestManager::Current().TestingIncrementalSkins)
        if (auto* shop = engine::FindObjectOfType<IIncrementalCanvas>()) shop->HideIncrementalUI();
}

void CanvasController::ShowPause() {
    Sundrel::ShowCrossPromo();
    SetObjectActive(panelHud.get(), false);
    SetObjectActive(panelPaused.get(), true);
    GameController::SetState(GameState::Paused);
}

// Climbs from the front-most object hit towards the root, and whichever comes first decides: the
// pause panel resumes, a Selectable does not. A press on a button's label climbs to the button and
// returns false; a hit outside the panel's tree also ends in false. With no panel or no hit, the
// press resumes.
bool CanvasController::ResumesFromPauseAt(const glm::vec2& p) const {
    const engine::GameObject* panel = panelPaused.get();
    if (!panel) return true;
    auto hits = engine::EventSystem::RaycastAll(p);
    if (hits.empty() || !hits.front().gameObject) return true;
    // Only the pause panel's own backdrop and labels resume; its buttons and windows above it
    // take their press.
    for (engine::Transform* t = hits.front().gameObject->transform(); t; t = t->parent()) {
        // Tested before the Selectable check, so the panel itself still resumes even if it carries
        // one.
        if (t == panel->transform()) return true;
        if (t->gameObject()->GetComponent<engine::Selectable>()) return false;
    }
    return false;
}

void CanvasController::HidePause() {
    SetObjectActive(panelHud.get(), true);
    SetObjectActive(panelPaused.get(), false);
    GameController::SetState(GameState::Playing);
}

void CanvasController::GameOver(float score, float best, int level, const LeaderBoardList& datas) {
    UIData* panel = gameOver;
    if (!panel) return;
    Sundrel::ShowCrossPromo();
    SetObjectActive(panelHud.get(), false);
    HideNewTutorial();  // the first level's hint must not show behind the lose screen
    panel->Active(true);
    // The panel is activated first, then the lose screen is initialised before it is shown.
    if (auto* lose = panel->GetComponent<LoseScreenController>()) {
        lose->Init();
        lose->Show();
    }
    panel->GameOver(score, best, level, datas);
}

void CanvasController::NewBest(float score, int level, const LeaderBoardList& datas) {
    UIData* panel = newBest;
    if (!panel) return;
    SetObjectActive(panelHud.get(), false);
    panel->Active(true);
    panel->NewBest(score, level, datas);
}

void CanvasController::LevelCompleted(int level, const LeaderBoardList& datas) {
    UIData* panel = levelCompleted;
    if (!panel) return;
    Sundrel::ShowCrossPromo();
    SetObjectActive(panelHud.get(), false);
    HideNewTutorial();
    panel->Active(true);
    if (auto* win = panel->GetComponent<WinScreenCanvasController>()) {
        GameController* gc = GameController::Instance();
        // LevelMoney is read when the panel opens, so after a delayed call it includes changes
        // made during the wait.
        win->Init(gc ? gc->LevelMoney : 0.0, level);
        win->Show();
    }
    panel->LevelCompleted(level, datas);
}

// The list is taken by value so the routine owns a copy across the wait; a reference could dangle
// once the caller returns.
engine::Routine CanvasController::WaitGameOver(float time, float score, float best, int level, LeaderBoardList datas) {
    co_await engine::WaitForSeconds(time);
    GameOver(score, best, level, datas);
}

engine::Routine CanvasController::WaitNewBest(float time, float score, int level, LeaderBoardList datas) {
    co_await engine::WaitForSeconds(time);
    NewBest(score, level, datas);
}

engine::Routine CanvasController::WaitLevelCompleted(float time, int level, LeaderBoardList datas) {
    co_await engine::WaitForSeconds(time);
    LevelCompleted(level, datas);
    // LevelCompleted returns early when its panel is absent, so the hint is hidden here for that
    // case too.
    HideNewTutorial();
}

bool CanvasController::Replay() {
    if (replayAsked_) return true;
    // Set before the interstitial is requested, so a further call made while it is pending returns
    // at once.
    replayAsked_ = true;
    // The Ref lets the callback notice that this controller has been destroyed; a raw pointer
    // would dangle.
    engine::Ref<CanvasController> self(this);
    Sundrel::ShowInterstitial(
        [self] {
            if (self) ReloadScene();
        },
        false, "");
    return true;
}

void CanvasController::ReloadScene() {
    if (engine::Scene* s = engine::SceneManager::GetActiveScene()) engine::SceneManager::LoadScene(s->name());
}

// Feeds the levelBar0 panel only; the slot bar in levelBar is driven by RebuildLevelBar and
// FillLevelBar.
void CanvasController::LevelBar(int level, float progressScore, float progressBest, const std::string& progressText, int stage) {
    if (UIData* p = levelBar0) p->LevelBar(level, progressScore, progressBest, progressText, stage);
}

void CanvasController::LeaderBoard(const LeaderBoardList& datas) {
    if (UIData* p = leaderBoard) p->LeaderBoard(datas);
}

void CanvasController::HideGameOver() {
    if (UIData* p = gameOver) p->Active(false);
}
void CanvasController::HideNewBest() {
    if (UIData* p = newBest) p->Active(false);
}
void CanvasController::HideLevelCompleted() {
    if (UIData* p = levelCompleted) p->Active(false);
}
void CanvasController::HideLevelBar() {
    if (UIData* p = levelBar0) p->Active(false);
}
void CanvasController::HideLeaderBoard() {
    if (UIData* p = leaderBoard) p->Active(false);
}

void CanvasController::ShowScore(int n) { SetText(textHudScore, std::to_string(n)); }
void CanvasController::ShowCoin(int n) { SetText(textHudCoin, std::to_string(n)); }
void CanvasController::ShowDiamond(int n) { SetText(textHudDiamond, std::to_string(n)); }
void CanvasController::ShowTime(float seconds) { SetText(textHudTime, FormatTime(seconds)); }
void CanvasController::ShowNewTutorial() { SetObjectActive(newTutorial.get(), true); }
void CanvasController::HideNewTutorial() { SetObjectActive(newTutorial.get(), false); }

void CanvasController::SetScoreText(const std::string& text) { SetText(textHudScore, text); }

// The result tells the caller whether a panel exists; if so, it starts with zero progress at stage
// 1.
bool CanvasController::LevelBar0(int level) {
    if (!levelBar0) return false;
    LevelBar(level, 0.f, 0.f, "", 1);
    return true;
}

void CanvasController::RebuildLevelBar(int slots) {
    if (ui::LevelBar* bar = levelBar) bar->Create(slots);
}

void CanvasController::FillLevelBar(float fill) {
    // The cast drops the fraction, so a fill of 2.9 is passed on as 2.
    if (ui::LevelBar* bar = levelBar) bar->Fill(static_cast<int>(fill));
}

void CanvasController::SetDatas() { LeaderBoardData::SetDatas(); }

}  // namespace ui
