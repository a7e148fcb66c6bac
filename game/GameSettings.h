#pragma once
// GameSettings: the testers' level panel. Show opens it and puts the game in the Settings state
// (remembering the state it came from); Save writes the level field as the saved level, which
// the next scene load plays; Done closes it and restores the state; Replay reloads the scene.
//
// Set/Get move values in and out of a UI control by its kind: text input (an int or float is
// read with "0" put in front, so an empty field reads 0), drop-down (selected index), toggle
// (on or off). Any other control takes nothing and reads the default.
#include <string>
#include <variant>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/GameState.h"

namespace engine {
class InputField;
}

class GameSettings : public engine::Component {
    RS_COMPONENT(GameSettings)
public:
    engine::Ref<engine::GameObject> panelSettings;
    engine::Ref<engine::InputField> inputFieldLevel;
    GameState state = GameState::Starting;  // the state held before the panel opened

    void Show();
    void Save();
    void Done();
    void Replay();

    using Value = std::variant<bool, int, float, std::string>;
    static void Set(engine::Component* control, const Value& value);
    template <class T>
    static T Get(engine::Component* control);

    void Start() override;
};

template <>
int GameSettings::Get<int>(engine::Component* control);
template <>
float GameSettings::Get<float>(engine::Component* control);
template <>
std::string GameSettings::Get<std::string>(engine::Component* control);
template <>
bool GameSettings::Get<bool>(engine::Component* control);
