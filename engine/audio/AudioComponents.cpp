// Registration of the audio components with the component registry.
// Depends on: audio/AudioSource.h, scene (Registry, Assets for the clip field).
#include "engine/audio/AudioComponents.h"

#include "engine/audio/AudioSource.h"
#include "engine/assets/Assets.h"
#include "engine/core/Registry.h"

namespace eng {

void RegisterAudioComponents() {
  Registry::Global()
      .Add<AudioSource>("AudioSource")
      .Field("clip", &AudioSource::clip)
      .Field("loop", &AudioSource::loop)
      .Field("volume", &AudioSource::volume)
      .Field("mute", &AudioSource::mute)
      .Field("playOnEnable", &AudioSource::playOnEnable)
      .Op("Play", &AudioSource::Play)
      .Op("Stop", &AudioSource::Stop);
}

}  // namespace eng
