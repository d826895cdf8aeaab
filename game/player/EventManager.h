// EventManager: the static holder of the jump-press broadcast. The input poll raises
// `ropeJump` on the frame the jump button goes down; the rope swing listens to it. It is not
// a component and owns no state besides the event's listener list.
// Depends on: engine core (Event).
#pragma once

#include "engine/core/Event.h"

class EventManager {
 public:
  EventManager() = delete;

  // Raised once per press of the jump button, whatever the character is doing.
  static eng::Event<> ropeJump;

  // Invokes every listener of `ropeJump`; nothing happens when it has none.
  static void DoFireJump();
};
