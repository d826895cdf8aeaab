// ThirdPersonInputs: the player's current input values (move, look, jump, sprint). Every frame
// it polls the touch-control layer's named axes and buttons, overwriting whatever a setter or
// an input message wrote since, and on the frame the jump button goes down it raises
// EventManager::ropeJump. The controller reads the fields and clears `jump` in the air.
// Depends on: engine core, input; EventManager.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"

class ThirdPersonInputs : public eng::Component {
 public:
  eng::Vec2 move;       // x sideways, y forward
  eng::Vec2 look;       // x horizontal, y vertical; per-frame deltas of the look area
  bool jump = false;    // jump button held
  bool sprint = false;  // sprint button held

  // When true the controller scales its speed by the length of `move`.
  bool analogMovement = false;
  // The cursor lock requested whenever the application gains or loses focus.
  bool cursorLocked = true;
  // Gates only the look value that arrives through OnLook, not the poll.
  bool cursorInputForLook = true;

  // Setters; the next poll overwrites them.
  void MoveInput(eng::Vec2 newMoveDirection) { move = newMoveDirection; }
  void LookInput(eng::Vec2 newLookDirection) { look = newLookDirection; }
  void JumpInput(bool newJumpState) { jump = newJumpState; }
  void SprintInput(bool newSprintState) { sprint = newSprintState; }

  // Input-action messages (value of the action, or whether it is pressed).
  void OnMove(eng::Vec2 value) { MoveInput(value); }
  void OnLook(eng::Vec2 value) {
    if (cursorInputForLook) LookInput(value);
  }
  void OnJump(bool pressed) { JumpInput(pressed); }
  void OnSprint(bool pressed) { SprintInput(pressed); }

  // Drops the movement and look input (after a knockback); the next poll fills them again.
  void Clear() {
    move = {};
    look = {};
  }

  void OnUpdate() override;
  void OnFocus(bool hasFocus) override;

  // Asks the touch-control layer to lock the cursor (true) or free it (false).
  void SetCursorState(bool newState);

  static void Register();
};
