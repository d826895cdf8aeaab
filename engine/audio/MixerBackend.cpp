// MixerBackend: sound output through SDL2_mixer. Opens the default device and, when there is
// none (a machine without a sound card), SDL's dummy driver, which drains in real time so
// everything runs as with a device; says so once. Each voice is a mixer channel; the
// channel's owner serial keeps a voice whose channel finished and was reused from touching
// the new sound. One mixer per process: a second World opened while one holds it is silent.
// Depends on: audio/AudioBackend.h, core/Log.h, SDL2, SDL2_mixer.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Log.h"

namespace eng {

namespace {

constexpr int kFrequency = 44100;
constexpr int kOutputChannels = 2;
constexpr int kChunkSamples = 1024;
// Room for every one-shot plus the sources' main clips, and for tails still draining after
// the module's clock has ended a voice.
constexpr int kMixerChannels = 2 * AudioSystem::kMaxOneShots;

int ToMixerVolume(float volume) {
  return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

class MixerBackend;
MixerBackend* openMixer = nullptr;

class MixerBackend final : public AudioBackend {
 public:
  MixerBackend() : owners(kMixerChannels, 0) {
    openMixer = this;
    Mix_AllocateChannels(kMixerChannels);
  }
  ~MixerBackend() override {
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    openMixer = nullptr;
  }

  bool IsReal() const override { return true; }

  bool LoadClip(AudioClip& clip, std::span<const uint8_t> wav, std::string& error) override {
    // Converted to the device format once, here, so playing costs nothing.
    SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) {
      error = std::string("the mixer cannot load it: ") + Mix_GetError();
      return false;
    }
    clip.chunk = chunk;
    return true;
  }

  void Start(AudioVoice& voice, bool loop, float volume, bool paused) override {
    voice.channel = -1;
    auto* chunk = voice.clip ? static_cast<Mix_Chunk*>(voice.clip->chunk) : nullptr;
    if (!chunk) return;
    int channel = Mix_GroupAvailable(-1);
    if (channel < 0) return;
    // The channel keeps the volume of its previous sound: set it before the first samples mix.
    // A paused start mixes nothing audible before Mix_Pause reaches it.
    Mix_Volume(channel, paused ? 0 : ToMixerVolume(volume));
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) return;
    if (paused) {
      Mix_Pause(channel);
      Mix_Volume(channel, ToMixerVolume(volume));
    }
    voice.channel = channel;
    voice.serial = ++serial;
    owners[channel] = voice.serial;
  }

  void SetVolume(const AudioVoice& voice, float volume) override {
    if (Owns(voice)) Mix_Volume(voice.channel, ToMixerVolume(volume));
  }

  void Stop(AudioVoice& voice) override {
    if (Owns(voice)) {
      Mix_HaltChannel(voice.channel);
      owners[voice.channel] = 0;
    }
    voice.channel = -1;
  }

  void SetPaused(bool paused) override {
    if (paused)
      Mix_Pause(-1);
    else
      Mix_Resume(-1);
  }

 private:
  bool Owns(const AudioVoice& voice) const {
    return voice.channel >= 0 && voice.channel < kMixerChannels && owners[voice.channel] == voice.serial;
  }

  std::vector<uint32_t> owners;  // per channel, the serial of the voice last started on it
  uint32_t serial = 0;
};

bool TryOpen(std::string& reason) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    reason = SDL_GetError();
    return false;
  }
  if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kOutputChannels, kChunkSamples) != 0) {
    reason = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<AudioBackend> OpenMixerBackend() {
  if (openMixer) {
    Log::Warning("audio: another world holds the sound device; this one is silent");
    return nullptr;
  }
  std::string reason;
  if (TryOpen(reason)) return std::make_unique<MixerBackend>();
  // The override beats an SDL_AUDIODRIVER naming a driver that cannot open; it is reset
  // afterwards so the next World tries the real device again.
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  std::string dummyReason;
  bool opened = TryOpen(dummyReason);
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (opened) {
    Log::Info("audio: no sound device (" + reason + "), using the silent dummy driver");
    return std::make_unique<MixerBackend>();
  }
  Log::Warning("audio: no sound device (" + reason + ") and the dummy driver failed too (" + dummyReason +
               "); audio stays silent");
  return nullptr;
}

AudioClip::~AudioClip() {
  // Safe after the mixer closed too: freeing a chunk then only releases its memory.
  if (chunk) Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk));
}

}  // namespace eng
