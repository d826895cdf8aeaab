#include "game/workers/DestinationNotifier.h"

#include "engine/physics/Physics.h"
#include "engine/core/Registry.h"
#include "game/workers/StraightLooper.h"

void DestinationNotifier::OnTriggerEnter(eng::Collider& other) {
  // A collider on a child of the worker (an arm, a prop) is not the worker arriving.
  auto* looper = other.object().GetComponent<StraightLooper>();
  if (looper && OnReachedMidPoint.HasListeners()) OnReachedMidPoint.Invoke(looper);
}

void DestinationNotifier::Register() {
  eng::Registry::Global().Add<DestinationNotifier>("DestinationNotifier");
}
