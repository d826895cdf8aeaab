// The engine's own component types, registered once per process.
#include "engine/audio/AudioComponents.h"
#include "engine/scene/Registry.h"
#include "engine/ui/UiComponents.h"

namespace eng {

void RegisterEngineComponents() {
  RegisterOnce("engine", [] {
    RegisterAudioComponents();
    RegisterUiComponents();
  });
}

}  // namespace eng
