// DestinationNotifier: the trigger volume at the worker road's mid point. It announces, through
// a static event, which walking worker has entered it, so that worker (and only that one)
// turns toward the road's end. Only a collider on the worker's own object counts.
// Depends on: engine core (Event), physics (Collider).
#pragma once

#include "engine/core/Event.h"
#include "engine/core/Object.h"

class StraightLooper;

class DestinationNotifier : public eng::Component {
 public:
  // Raised with the walking worker whose root collider entered the volume.
  static inline eng::Event<StraightLooper*> OnReachedMidPoint;

  void OnTriggerEnter(eng::Collider& other) override;

  static void Register();
};
