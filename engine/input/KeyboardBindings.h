// KeyboardBindings: the desktop mapping from the raw keyboard and mouse motion to the touch
// layer, so a player at a keyboard drives the same virtual input as a player on a screen:
//   W/S and Up/Down -> "Joystick Move Y", D/A and Right/Left -> "Joystick Move X" (each
//   -1, 0 or 1; opposite keys cancel; diagonals are left to the game to normalise),
//   Space -> "Jump", either Shift -> "Sprint", F -> the emulated key F,
//   mouse motion -> "Mouse X" / "Mouse Y" for the frame it happened in.
// Call Apply once per frame after the keyboard events and before Input::BeginFrame.
// A binding writes a layer value only when its own output changes, so an on-screen control
// that drives the same axis or button is not overwritten by idle keys.
// Depends on: input/Input, input/Key.
#pragma once

#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace eng {

class KeyboardBindings {
 public:
  // Layer units per window pixel of mouse motion.
  float mouseScale = 0.1f;

  // Relative motion in window pixels, y down as windows report it ("Mouse Y" is positive
  // upward). Motion adds up until the next Apply. The frontend feeds it only while mouse
  // look applies (for example while the cursor is locked).
  void AddMouseMotion(float dx, float dy);
  void Apply(Input& input);

 private:
  Vec2 mouseMotion;
  Vec2 mouseOutput;
  Vec2 moveOutput;
  bool jumpOutput = false;
  bool sprintOutput = false;
  bool attackOutput = false;
};

}  // namespace eng
