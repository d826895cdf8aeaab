// EventManager: the jump-press broadcast. See EventManager.h.
#include "game/player/EventManager.h"

eng::Event<> EventManager::ropeJump;

void EventManager::DoFireJump() {
  if (ropeJump.HasListeners()) ropeJump.Invoke();
}
