#pragma once
// The game's sounds, each made from a short recipe of synth layers (engine/audio/Synth.h) at
// start-up. No sound files: every clip is computed, the same on every run.
#include <string>
#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/audio/Sound.h"

namespace content {

struct GameSound {
    std::string name;
    engine::Sound sound;
    engine::SoundOptions options;
};

// Every sound of the game: "pop", "creak", "bang", "debris", "door_open", "door_close",
// "departure", "coins", "rating_0".."rating_4" (bad .. amazing), "win", "lose", "click",
// "chest_open", "card_reveal".
std::vector<GameSound> SynthesiseGameSounds();

}  // namespace content
