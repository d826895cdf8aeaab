// AudioBackend: what the audio module needs from a sound output, with two implementations:
// the SDL2_mixer one (MixerBackend.cpp) and the silent one (SilentBackend.cpp). The module
// keeps all play state itself; a backend only carries voices. Internal to engine/audio.
// Depends on: audio/AudioSystem.h.
//
// Checklist of what each backend implements:
//   LoadClip   prepare a clip's samples (mixer: a Mix_Chunk in AudioClip::chunk)
//   Start      give a voice a channel, at a volume, paused or not; may refuse (no channel)
//   SetVolume  a voice's volume in 0..1, applied at once
//   Stop       end a voice now
//   SetPaused  pause or resume every voice
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/audio/AudioSystem.h"

namespace eng {

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual bool IsReal() const = 0;
  // `wav` is the whole file, already checked by ParseWav.
  virtual bool LoadClip(AudioClip& clip, std::span<const uint8_t> wav, std::string& error) = 0;
  // Sets voice.channel (or leaves it -1 when no channel is free) and voice.serial.
  virtual void Start(AudioVoice& voice, bool loop, float volume, bool paused) = 0;
  virtual void SetVolume(const AudioVoice& voice, float volume) = 0;
  // Ends the voice and clears its channel; harmless on a voice without one.
  virtual void Stop(AudioVoice& voice) = 0;
  virtual void SetPaused(bool paused) = 0;
};

std::unique_ptr<AudioBackend> MakeSilentBackend();
// Null (after logging why) when neither a device nor SDL's dummy driver opens, or when
// another World holds the mixer.
std::unique_ptr<AudioBackend> OpenMixerBackend();

}  // namespace eng
