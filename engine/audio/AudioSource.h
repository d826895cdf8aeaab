// AudioSource: a component that plays one main clip (looping or not) and any number of
// overlapping one-shots. Its data fields are plain: the audio update reads clip, loop,
// volume and mute every frame, so a change made during a frame is heard from that frame's
// audio update on (a fade done one step per frame is heard as a fade). Assigning a different
// clip while one plays stops it, at that update. Disabling the component or switching its
// object off stops all its sounds; a disabled source does not play.
// Depends on: core/Object.h, core/RunState.h, audio/AudioSystem.h.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Object.h"
#include "engine/core/RunState.h"

namespace eng {

class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  bool loop = false;
  float volume = 1;  // 0..1
  bool mute = false;
  bool playOnEnable = false;  // starts the clip each time the source is enabled

  ~AudioSource() override;

  // Starts the clip from its beginning (again, when it is playing).
  void Play();
  // Stops the clip and every one-shot of this source.
  void Stop();
  // Plays a clip over whatever this source plays, at volume × volumeScale; an earlier
  // one-shot goes on. Dropped when AudioSystem::kMaxOneShots are playing.
  void PlayOneShot(const std::shared_ptr<AudioClip>& oneShotClip, float volumeScale = 1);

  // The main clip (one-shots are not counted).
  bool IsPlaying() const { return run->playing; }
  // Play position of the main clip in seconds; 0 when it is not playing.
  float Time() const;
  int ActiveOneShots() const { return static_cast<int>(run->oneShots.size()); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AudioSystem;

  bool CanPlay(const std::shared_ptr<AudioClip>& what, const char* operation) const;
  void Attach();
  void Detach();
  void StopMain();
  float EffectiveVolume(float scale) const;
  // Called by the system each frame with the real-time delta (0 while the listener pauses).
  void Advance(float delta, AudioBackend& backend);

  // What is playing; a copy (Instantiate) plays nothing.
  struct Runtime {
    AudioSystem* system = nullptr;  // set while registered
    bool playing = false;
    AudioVoice main;
    std::vector<AudioVoice> oneShots;
  };
  RunState<Runtime> run;
};

}  // namespace eng
