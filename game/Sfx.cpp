/*
 * Turns game events into named plays on engine::Audio, with pitch and sometimes volume derived
 * from the event's value. RegisterSounds must run after the output opens, since it otherwise
 * returns early without defining the sounds, the SoundActive query or the button click hook; the
 * cues then refer to sounds by name.
 */
#include "game/Sfx.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "content/audio/GameSounds.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/save/Prefs.h"
#include "engine/ui/Selectable.h"

namespace sfx {

namespace {
constexpr float kCreakFill = 0.8f;

void Play(const char* name, float rate = 1.f, float volume = 1.f) {
    if (!engine::Audio::IsOpen()) return;
    engine::Audio::Play(name, {.volume = volume, .rate = rate});
}
}  // namespace

double RegisterSounds() {
    if (!engine::Audio::IsOpen()) return 0;
    auto t0 = std::chrono::steady_clock::now();
    for (content::GameSound& s : content::SynthesiseGameSounds()) engine::Audio::Define(s.name, std::move(s.sound), s.options);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    engine::Audio::SetEnabledQuery([] { return engine::Prefs::GetInt("SoundActive", 1) == 1; });
    // Every button the player clicks ticks (buttons clicked from code stay quiet).
    engine::Button::SetClickFeedback([] { Click(); });
    engine::Log::Info("audio", "sounds made in " + std::to_string(ms) + " ms");
    return ms;
}

float BoardingRate(float fill) { return 0.8f + 0.8f * std::clamp(fill, 0.f, 1.f); }

void Boarding(float fill) {
    if (!engine::Audio::IsOpen()) return;
    Play("pop", BoardingRate(fill));
    // At fill 0.9 the creak plays at rate 1.05 and volume 0.8. The rate stops rising at 1.35, from
    // fill 1.1, while the volume keeps growing with overfill.
    if (fill > kCreakFill) Play("creak", 0.9f + 1.5f * std::min(fill - kCreakFill, 0.3f), 0.6f + 2.f * (fill - kCreakFill));
}

void Burst() {
    Play("bang");
    Play("debris");
}

void Doors(bool open) { Play(open ? "door_open" : "door_close"); }
void Departure() { Play("departure"); }

void Coins(double amount) {
    // Written as a negated test so that NaN is refused along with zero and negative amounts.
    if (!(amount > 0)) return;
    // 1 coin plays at 1.0; each factor of ten adds 0.08, up to 1.5.
    float rate = 1.f + 0.08f * static_cast<float>(std::log10(std::max(1.0, amount)));
    // 1000 coins give 1.24; the cap takes hold a little below two million.
    Play("coins", std::min(rate, 1.5f));
}

void Rating(int type) {
    static const char* names[] = {"rating_0", "rating_1", "rating_2", "rating_3", "rating_4"};
    Play(names[std::clamp(type, 0, 4)]);
}

void Win() { Play("win"); }
void Lose() { Play("lose"); }
void Click() { Play("click"); }
void ChestOpen() { Play("chest_open"); }
void CardReveal() { Play("card_reveal"); }

}  // namespace sfx
