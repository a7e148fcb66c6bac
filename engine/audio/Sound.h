#pragma once
// Sound: a mono PCM clip held in memory (float samples in -1..1) with its sample rate. Made once
// (the game synthesises its sounds at start-up) and shared read-only by every voice playing it.
#include <memory>
#include <string>
#include <vector>

namespace engine {

constexpr int kAudioSampleRate = 48000;  // Hz, the rate sounds are made at and mixed at

struct Sound {
    std::string name;
    int sampleRate = kAudioSampleRate;
    std::vector<float> samples;  // mono

    float seconds() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0.f; }
};
using SoundPtr = std::shared_ptr<const Sound>;

}  // namespace engine
