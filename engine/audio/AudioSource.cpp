// AudioSource: main clip, one-shots, play-on-enable and stop-on-disable. Play state is kept
// here and advanced by AudioSystem::Update; the backend only carries the voices.
// Depends on: audio/AudioSystem.h, audio/AudioBackend.h, core (World, Log).
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace eng {

AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip(other.clip),
      loop(other.loop),
      volume(other.volume),
      mute(other.mute),
      playOnEnable(other.playOnEnable) {}

AudioSource::~AudioSource() {
  Detach();
}

void AudioSource::OnEnable() {
  if (playOnEnable) Play();
}

void AudioSource::OnDisable() {
  Detach();
}

bool AudioSource::CanPlay(const std::shared_ptr<AudioClip>& what, const char* operation) const {
  if (!what) {
    Log::Debug(std::string("audio: ") + operation + " without a clip on " + object().Path());
    return false;
  }
  if (!IsActiveAndEnabled()) {
    Log::Debug(std::string("audio: ") + operation + " on a disabled source " + object().Path() +
               " does nothing");
    return false;
  }
  return true;
}

void AudioSource::Attach() {
  if (system) return;
  system = &AudioSystem::Of(world());
  system->Register(this);
}

void AudioSource::Detach() {
  if (!system) return;
  Stop();
  system->Unregister(this);
  system = nullptr;
}

void AudioSource::Play() {
  if (!CanPlay(clip, "Play")) return;
  Attach();
  StopMain();
  main.clip = clip;
  main.position = 0;
  main.backendLoops = loop;
  system->Backend().Start(main, loop, EffectiveVolume(1), system->IsPaused());
  playing = true;
  system->NoteStarted(clip->name);
}

void AudioSource::StopMain() {
  if (system) system->Backend().Stop(main);
  main.clip.reset();
  main.position = 0;
  playing = false;
}

void AudioSource::Stop() {
  StopMain();
  if (system)
    for (AudioVoice& v : oneShots) system->Backend().Stop(v);
  oneShots.clear();
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShotClip, float volumeScale) {
  if (!CanPlay(oneShotClip, "PlayOneShot")) return;
  Attach();
  AudioVoice voice;
  voice.clip = oneShotClip;
  voice.volumeScale = volumeScale;
  if (system->StartOneShot(voice, EffectiveVolume(volumeScale))) oneShots.push_back(std::move(voice));
}

float AudioSource::Time() const {
  if (!playing) return 0;
  return static_cast<float>(std::min<double>(main.position, main.clip->length));
}

float AudioSource::EffectiveVolume(float scale) const {
  float v = volume * scale;
  if (mute || !(v > 0)) return 0;  // also catches NaN
  return std::min(v, 1.0f);
}

void AudioSource::Advance(float delta, AudioBackend& backend) {
  if (playing && clip != main.clip) StopMain();  // another clip was assigned while this one played
  if (playing) {
    main.position += delta;
    double length = main.clip->length;
    if (main.position >= length && loop) {
      main.position = length > 0 ? std::fmod(main.position, length) : 0;
      if (!main.backendLoops) {
        // Looping was switched on during a single pass: carry on from the top, looping.
        backend.Stop(main);
        main.backendLoops = true;
        backend.Start(main, true, EffectiveVolume(1), system->IsPaused());
      }
    } else if (main.position >= length) {
      // A single pass ends by itself (its tail may still be draining); a looping voice whose
      // loop was switched off must be cut at the end of this pass.
      if (main.backendLoops) backend.Stop(main);
      main.channel = -1;
      StopMain();
    }
    if (playing) backend.SetVolume(main, EffectiveVolume(1));
  }
  std::erase_if(oneShots, [&](AudioVoice& v) {
    v.position += delta;
    if (v.position >= v.clip->length) return true;
    backend.SetVolume(v, EffectiveVolume(v.volumeScale));
    return false;
  });
}

}  // namespace eng
