/*
 * Holds one open device, its mixer and the table of sound names in a single static state that
 * every call shares. Open must come before Define, because sounds live in the mixer and go with it
 * on Close. Play passes requests to the mixer only while sound is on, and EndFrame, called by the
 * AudioSystem, applies changes of the setting and moves the device forward.
 */
#include "engine/audio/Audio.h"

#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

namespace {
struct State {
    std::unique_ptr<AudioDevice> device;
    std::unique_ptr<Mixer> mixer;
    std::unordered_map<std::string, SoundId> byName;
    std::vector<std::string> names;
    std::function<bool()> enabledQuery;
    bool enabled = true;
};
// Created on first use, so a call made during static initialisation still finds a constructed
// state.
State& S() {
    static State s;
    return s;
}

// Does nothing without a runtime; Play calls it again, which covers a runtime made after Open.
void EnsureSystem() {
    if (Runtime::Exists() && !Runtime::Get().GetSystem<AudioSystem>()) Runtime::Get().AddSystem<AudioSystem>();
}

bool QueryEnabled() {
    State& s = S();
    return !s.enabledQuery || s.enabledQuery();
}
}  // namespace

bool Audio::Open(std::unique_ptr<AudioDevice> device, std::string& error, int channels) {
    Close();
    if (!device) {
        error = "no audio device";
        return false;
    }
    if (!device->Open(error)) {
        device->Close();
        return false;
    }
    State& s = S();
    // The device must be open by now, as its sample rate sets the mixer's. Connecting comes last,
    // once both are in place.
    s.mixer = std::make_unique<Mixer>(device->sampleRate(), channels);
    s.device = std::move(device);
    s.device->Connect(s.mixer.get());
    s.enabled = QueryEnabled();
    EnsureSystem();
    return true;
}

void Audio::Close() {
    State& s = S();
    if (s.device) {
        // The device lets go of the mixer before either is destroyed, so it cannot pull from a
        // dead one. The enabled query is kept for the next Open.
        s.device->Connect(nullptr);
        s.device->Close();
    }
    s.device.reset();
    s.mixer.reset();
    // Ids belong to the mixer just destroyed; names kept past it would lead to wrong sounds in the
    // next one.
    s.byName.clear();
    s.names.clear();
}

bool Audio::IsOpen() { return S().mixer != nullptr; }
Mixer* Audio::mixer() { return S().mixer.get(); }
AudioDevice* Audio::device() { return S().device.get(); }
CaptureAudioDevice* Audio::capture() { return dynamic_cast<CaptureAudioDevice*>(S().device.get()); }

SoundId Audio::Define(const std::string& name, Sound sound, const SoundOptions& options) {
    State& s = S();
    if (!s.mixer) return -1;
    if (s.byName.count(name)) {
        Log::Warning("audio", "a sound named \"" + name + "\" is already defined; the new one is ignored");
        return s.byName[name];
    }
    if (sound.name.empty()) sound.name = name;
    SoundId id = s.mixer->Add(std::make_shared<const Sound>(std::move(sound)), options);
    s.byName[name] = id;
    // The id is the index into names, so the list grows to fit: id 4 with 2 names resizes it to 5,
    // leaving empty strings for the gaps.
    if (static_cast<int>(s.names.size()) <= id) s.names.resize(static_cast<size_t>(id) + 1);
    s.names[static_cast<size_t>(id)] = name;
    return id;
}

SoundId Audio::Find(const std::string& name) {
    State& s = S();
    auto it = s.byName.find(name);
    return it == s.byName.end() ? -1 : it->second;
}

std::string Audio::NameOf(SoundId id) {
    State& s = S();
    return id >= 0 && id < static_cast<int>(s.names.size()) ? s.names[static_cast<size_t>(id)] : std::string();
}

VoiceId Audio::Play(SoundId id, const PlayParams& params) {
    State& s = S();
    if (!s.mixer || id < 0) return 0;
    // The direct query catches a switch-off in mid-frame. After a switch-on, the stored flag still
    // refuses sounds until EndFrame updates it.
    if (!s.enabled || !QueryEnabled()) return 0;
    EnsureSystem();
    return s.mixer->Play(id, params);
}

VoiceId Audio::Play(const std::string& name, const PlayParams& params) {
    if (!IsOpen()) return 0;
    SoundId id = Find(name);
    if (id < 0) {
        Log::Warning("audio", "no sound named \"" + name + "\"");
        return 0;
    }
    return Play(id, params);
}

void Audio::Stop(VoiceId voice, float fadeSeconds) {
    if (Mixer* m = mixer()) m->Stop(voice, fadeSeconds);
}
void Audio::SetRate(VoiceId voice, float rate) {
    if (Mixer* m = mixer()) m->SetRate(voice, rate);
}
void Audio::SetVolume(VoiceId voice, float volume) {
    if (Mixer* m = mixer()) m->SetVolume(voice, volume);
}
bool Audio::IsPlaying(VoiceId voice) {
    Mixer* m = mixer();
    return m && m->IsPlaying(voice);
}

void Audio::SetEnabledQuery(std::function<bool()> query) {
    S().enabledQuery = std::move(query);
    S().enabled = QueryEnabled();
}

bool Audio::IsEnabled() { return S().enabled; }

void Audio::EndFrame(double seconds) {
    State& s = S();
    if (!s.mixer) return;
    bool on = QueryEnabled();
    // Acts only on the change from on to off, so the voices are stopped once and not on every
    // silent frame. The device advances even while sound is off.
    if (s.enabled && !on) s.mixer->StopAll();
    s.enabled = on;
    if (s.device) s.device->Advance(seconds);
}

}  // namespace engine
