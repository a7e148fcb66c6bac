/*
 * Opens a panel that holds the game in the Settings state while the level is edited, and copies
 * values to and from UI controls whose kind is found at run time. Show keeps the current state
 * before switching and Done puts it back, so Done relies on an earlier Show. Save reads the field
 * through Get<int>, which parses it with ParseNumber, and leaves both the panel and the state as
 * they are.
 */
#include "game/GameSettings.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "game/GameController.h"
#include "game/LevelServices.h"
#include "game/TData.h"

namespace {

// "0" + text as a decimal number. Digits that do not all parse read as 0 with a warning: a
// tester's typo must not set a random level.
double ParseNumber(const std::string& text) {
    // With the zero in front a minus sign ends the parse early, so "-5" becomes "0-5" and reads 0
    // with the warning, while "12" becomes "012" and reads 12.
    const std::string s = "0" + text;
    double v = 0.0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars reports no error when it stops at a character it cannot use, so the end check is
    // what rejects "12a".
    if (ec != std::errc() || end != s.data() + s.size()) {
        engine::Log::Warning("settings", "\"" + text + "\" is not a number; reading 0");
        return 0.0;
    }
    return v;
}

}  // namespace

void GameSettings::Start() {
    if (engine::GameObject* p = panelSettings.get()) p->SetActive(false);
}

void GameSettings::Show() {
    if (engine::GameObject* p = panelSettings.get()) p->SetActive(true);
    // Read before SetState, or Done would restore Settings itself.
    state = GameController::State();
    GameController::SetState(GameState::Settings);
    Set(inputFieldLevel.get(), std::to_string(GameController::Level));
}

void GameSettings::Save() {
    const int level = Get<int>(inputFieldLevel.get());
    // The running game reads the static and later loads read the saved value, so both are written.
    GameController::Level = level;
    TData::Set(Data::Level, level);
}

void GameSettings::Done() {
    if (engine::GameObject* p = panelSettings.get()) p->SetActive(false);
    GameController::SetState(state);
}

void GameSettings::Replay() {
    if (GameController* gc = GameController::Instance())
        if (ICanvasController* cc = gc->canvas()) cc->Replay();
}

// A null control fails each cast and nothing happens; a value type the control does not take
// leaves it unchanged.
void GameSettings::Set(engine::Component* control, const Value& value) {
    if (auto* f = dynamic_cast<engine::InputField*>(control)) {
        std::string text;
        if (auto* s = std::get_if<std::string>(&value)) text = *s;
        else if (auto* i = std::get_if<int>(&value)) text = std::to_string(*i);
        else if (auto* x = std::get_if<float>(&value)) text = std::to_string(*x);
        else text = std::get<bool>(value) ? "True" : "False";
        f->SetText(text);
    } else if (auto* d = dynamic_cast<engine::Dropdown*>(control)) {
        if (auto* i = std::get_if<int>(&value)) d->SetValue(*i);
    } else if (auto* t = dynamic_cast<engine::Toggle*>(control)) {
        if (auto* b = std::get_if<bool>(&value)) t->SetIsOn(*b);
    }
}

template <>
int GameSettings::Get<int>(engine::Component* control) {
    if (auto* f = dynamic_cast<engine::InputField*>(control)) {
        const double v = ParseNumber(f->text());
        // Clamped into int: the saved level is an int.
        if (!(v >= std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
        // Tested before the cast, which is undefined for a double beyond int: "3000000000" gives
        // 2147483647.
        if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
        // The cast drops the fraction, so "2.9" reads 2.
        return static_cast<int>(v);
    }
    if (auto* d = dynamic_cast<engine::Dropdown*>(control)) return d->value();
    return 0;
}

template <>
float GameSettings::Get<float>(engine::Component* control) {
    if (auto* f = dynamic_cast<engine::InputField*>(control)) return static_cast<float>(ParseNumber(f->text()));
    if (auto* d = dynamic_cast<engine::Dropdown*>(control)) return static_cast<float>(d->value());
    return 0.f;
}

template <>
std::string GameSettings::Get<std::string>(engine::Component* control) {
    if (auto* f = dynamic_cast<engine::InputField*>(control)) return f->text();
    return {};
}

template <>
bool GameSettings::Get<bool>(engine::Component* control) {
    if (auto* t = dynamic_cast<engine::Toggle*>(control)) return t->isOn();
    return false;
}
