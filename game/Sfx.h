#pragma once
// Sfx: the game's sound cues. The places where something happens call one of these; each picks
// the sound and its pitch and plays it through engine::Audio. Without an open audio output (a
// headless run without --audio-capture, --mute) they cost a check and do nothing. Sound is off
// while the saved "SoundActive" is 0 (read each frame, so the settings toggle takes effect at
// once).
namespace sfx {

// Synthesises every sound into the open output's bank and ties the output to "SoundActive".
// Returns the milliseconds it took (0 when audio is closed).
double RegisterSounds();

// Playback rate of a boarding pop at `fill` (passengers / capacity): 0.8 empty .. 1.6 full.
float BoardingRate(float fill);
// A passenger boarded (or left, on vehicles that empty): a pop rising with the fill, and past
// 80 % of the capacity a creak, higher the fuller.
void Boarding(float fill);
// The vehicle burst: the bang and the debris, once.
void Burst();
void Doors(bool open);
void Departure();
// Money paid in: the coins, higher for bigger amounts (each tenfold a little higher).
void Coins(double amount);
// A rating pop-up of `type` (0 bad .. 4 amazing): brighter for better.
void Rating(int type);
void Win();
void Lose();
void Click();
void ChestOpen();
void CardReveal();

}  // namespace sfx
