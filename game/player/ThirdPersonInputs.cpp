// ThirdPersonInputs: the per-frame poll of the touch-control layer. See ThirdPersonInputs.h.
#include "game/player/ThirdPersonInputs.h"

#include "engine/input/Input.h"
#include "engine/core/Registry.h"
#include "game/player/EventManager.h"

void ThirdPersonInputs::OnUpdate() {
  const eng::Input& in = eng::Input::Of(world());
  move = {in.GetAxis(eng::Input::kJoystickMoveX), in.GetAxis(eng::Input::kJoystickMoveY)};
  look = {in.GetAxis(eng::Input::kMouseX), in.GetAxis(eng::Input::kMouseY)};
  jump = in.GetButton(eng::Input::kJump);
  // Raised from the poll rather than the controller so that a press counts while the
  // controller is switched off (knockback, swing).
  if (in.GetButtonDown(eng::Input::kJump)) EventManager::DoFireJump();
  sprint = in.GetButton(eng::Input::kSprint);
}

void ThirdPersonInputs::OnFocus(bool /*hasFocus*/) {
  SetCursorState(cursorLocked);
}

void ThirdPersonInputs::SetCursorState(bool newState) {
  eng::Input::Of(world()).SetCursorLocked(newState);
}

void ThirdPersonInputs::Register() {
  eng::Registry::Global()
      .Add<ThirdPersonInputs>("ThirdPersonInputs")
      .Field("move", &ThirdPersonInputs::move)
      .Field("look", &ThirdPersonInputs::look)
      .Field("jump", &ThirdPersonInputs::jump)
      .Field("sprint", &ThirdPersonInputs::sprint)
      .Field("analogMovement", &ThirdPersonInputs::analogMovement)
      .Field("cursorLocked", &ThirdPersonInputs::cursorLocked)
      .Field("cursorInputForLook", &ThirdPersonInputs::cursorInputForLook)
      .Op("JumpInput", &ThirdPersonInputs::JumpInput)
      .Op("SprintInput", &ThirdPersonInputs::SprintInput)
      .Op("OnJump", &ThirdPersonInputs::OnJump)
      .Op("OnSprint", &ThirdPersonInputs::OnSprint)
      .Op("SetCursorState", &ThirdPersonInputs::SetCursorState);
}
