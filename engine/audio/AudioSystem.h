// Audio: clips (WAV assets under assets/sounds), sources, one-shots, one-shot at a world
// point, and the global listener pause. Two backends behind one interface: SDL2_mixer output
// (falls back to SDL's dummy driver, saying so once, when no device opens) and a silent one
// for headless runs and tests. What is playing, where each sound is and when it ends is
// kept here, in real time, the same for both backends; a backend only turns voices into
// sound, so tests on the silent backend see exactly what a player would hear. A World's audio
// is reached with AudioSystem::Of(world) and advances at the end of every frame.
// Depends on: core, assets, SDL2_mixer (in MixerBackend.cpp only).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/assets/Assets.h"  // clip fields (shared_ptr<AudioClip>) need its FieldTraits wherever used

namespace eng {

class World;
class AudioSource;

// A loaded sound. `length` is in seconds.
class AudioClip {
 public:
  std::string name;
  float length = 0;
  int sampleRate = 0;
  int channels = 0;
  // Backend data (a Mix_Chunk with the mixer backend); null with the silent backend.
  void* chunk = nullptr;
  ~AudioClip();
};

// One sound being played: its clip, how far it has played and the backend voice carrying it.
struct AudioVoice {
  std::shared_ptr<AudioClip> clip;
  double position = 0;    // seconds into the clip
  float volumeScale = 1;  // the one-shot's own scale, or the point sound's volume
  bool backendLoops = false;
  int channel = -1;     // backend voice; -1 when it has none (all busy, or stopped)
  uint32_t serial = 0;  // tells a reused channel from the one this voice was given
};

class AudioBackend;

class AudioSystem {
 public:
  // One-shots (on sources and at points together) beyond this many at once are dropped.
  static constexpr int kMaxOneShots = 32;

  AudioSystem(World& world, bool realDevice);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // The World's audio; a World assembled by hand gets a silent one on first use.
  static AudioSystem& Of(World& world);
  // Gives the World its audio (eng::CreateWorld does); a World keeps the first one.
  static AudioSystem& Install(World& world, bool realDevice);

  // Advances play positions and finishes sounds that ended; once per frame, real time.
  // Also applies each source's volume and mute, so a fade done one step per frame is heard.
  void Update(float unscaledDelta);

  // The global listener pause: every source stops advancing and is silent while set. Sounds
  // started during the pause wait, paused, at their beginning.
  void SetPaused(bool paused);
  bool IsPaused() const { return paused; }

  // A one-shot at a world point (its own short-lived voice). There is no listener object, so
  // the point does not attenuate or pan the sound.
  void PlayClipAtPoint(const std::shared_ptr<AudioClip>& clip, Vec3 position, float volume = 1);

  // Names of clips started since the last call (state snapshots).
  std::vector<std::string> TakeStartedSounds();
  // The most recent clip starts (up to kStartedHistory), oldest first (tests).
  static constexpr size_t kStartedHistory = 4096;
  const std::vector<std::string>& StartedSounds() const { return startedAll; }

  // True with the mixer backend (a real device or SDL's dummy driver).
  bool IsRealDevice() const;
  // One-shots playing now: those of every source and those at points.
  int ActiveOneShots() const;

  // Only sources register, record their starts and start voices.
 private:
  friend class AudioSource;
  void Register(AudioSource* source);
  void Unregister(AudioSource* source);
  void NoteStarted(const std::string& clipName);
  AudioBackend& Backend() { return *backend; }
  // Starts a one-shot voice unless kMaxOneShots are playing; false when it was dropped.
  bool StartOneShot(AudioVoice& voice, float volume);

  std::shared_ptr<AudioClip> LoadClip(const Assets& assets, const std::string& name, std::string& error);

  World& world;
  std::unique_ptr<AudioBackend> backend;
  std::vector<AudioSource*> sources;  // each unregisters on disable and in its destructor
  std::vector<AudioVoice> pointSounds;
  std::vector<std::string> startedSinceTake;
  std::vector<std::string> startedAll;
  bool paused = false;
};

}  // namespace eng
