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
  if (run->system) return;
  run->system = &AudioSystem::Of(world());
  run->system->Register(this);
}

void AudioSource::Detach() {
  if (!run->system) return;
  Stop();
  run->system->Unregister(this);
  run->system = nullptr;
}

void AudioSource::Play() {
  if (!CanPlay(clip, "Play")) return;
  Attach();
  StopMain();
  run->main.clip = clip;
  run->main.position = 0;
  run->main.backendLoops = loop;
  run->system->Backend().Start(run->main, loop, EffectiveVolume(1), run->system->IsPaused());
  run->playing = true;
  run->system->NoteStarted(clip->name);
}

void AudioSource::StopMain() {
  if (run->system) run->system->Backend().Stop(run->main);
  run->main.clip.reset();
  run->main.position = 0;
  run->playing = false;
}

void AudioSource::Stop() {
  StopMain();
  if (run->system)
    for (AudioVoice& v : run->oneShots) run->system->Backend().Stop(v);
  run->oneShots.clear();
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShotClip, float volumeScale) {
  if (!CanPlay(oneShotClip, "PlayOneShot")) return;
  Attach();
  AudioVoice voice;
  voice.clip = oneShotClip;
  voice.volumeScale = volumeScale;
  if (run->system->StartOneShot(voice, EffectiveVolume(volumeScale)))
    run->oneShots.push_back(std::move(voice));
}

float AudioSource::Time() const {
  if (!run->playing) return 0;
  return static_cast<float>(std::min<double>(run->main.position, run->main.clip->length));
}

float AudioSource::EffectiveVolume(float scale) const {
  float v = volume * scale;
  if (mute || !(v > 0)) return 0;  // also catches NaN
  return std::min(v, 1.0f);
}

void AudioSource::Advance(float delta, AudioBackend& backend) {
  if (run->playing && clip != run->main.clip) StopMain();  // another clip was assigned while this one played
  if (run->playing) {
    run->main.position += delta;
    double length = run->main.clip->length;
    if (run->main.position >= length && loop) {
      run->main.position = length > 0 ? std::fmod(run->main.position, length) : 0;
      if (!run->main.backendLoops) {
        // Looping was switched on during a single pass: carry on from the top, looping.
        backend.Stop(run->main);
        run->main.backendLoops = true;
        backend.Start(run->main, true, EffectiveVolume(1), run->system->IsPaused());
      }
    } else if (run->main.position >= length) {
      // A single pass ends by itself (its tail may still be draining); a looping voice whose
      // loop was switched off must be cut at the end of this pass.
      if (run->main.backendLoops) backend.Stop(run->main);
      run->main.channel = -1;
      StopMain();
    }
    if (run->playing) backend.SetVolume(run->main, EffectiveVolume(1));
  }
  std::erase_if(run->oneShots, [&](AudioVoice& v) {
    v.position += delta;
    if (v.position >= v.clip->length) return true;
    backend.SetVolume(v, EffectiveVolume(v.volumeScale));
    return false;
  });
}

}  // namespace eng
