// Audio components' registration: the engine's registration calls this once per process so
// scene data can name "AudioSource" and set its fields. Depends on: nothing here.
#pragma once
namespace eng {
// Registers AudioSource (and any other audio component) with the registry.
void RegisterAudioComponents();
}  // namespace eng
