// VirtualJoystick: the model of the on-screen movement stick. A finger that lands inside the
// ring owns the stick until it lifts; its offset from the centre, divided by the radius and
// clamped to the unit circle, is the stick's value (canvas y is up, so pushing up is +y).
// Other fingers never take the stick over. The frontend feeds touches in canvas units and
// calls Apply once per frame before Input::BeginFrame; the drawing of the stick reads Value()
// and the owning finger from here.
// Depends on: core/Math, input/Input.
#pragma once

#include <optional>
#include <string>

#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace eng {

class VirtualJoystick {
 public:
  Vec2 centre{200, 200};  // canvas units
  float radius = 120;     // canvas units; touches within it (edge included) grab the stick
  std::string xAxis{Input::kJoystickMoveX};
  std::string yAxis{Input::kJoystickMoveY};

  // True when this touch now owns the stick; the frontend then keeps it from other controls.
  bool TouchDown(FingerId finger, Vec2 position);
  // Moves by fingers other than the owner are ignored.
  void TouchMove(FingerId finger, Vec2 position);
  // The owner lifting returns the stick to 0.
  void TouchUp(FingerId finger);

  Vec2 Value() const { return value; }
  // The owning finger, if any.
  std::optional<FingerId> Finger() const { return finger; }
  // Writes the value to the layer's axes when it changed since the last Apply, so idle
  // sticks leave keyboard-driven axes alone.
  void Apply(Input& input);

 private:
  void Track(Vec2 position);

  std::optional<FingerId> finger;
  Vec2 value;
  Vec2 written;
};

}  // namespace eng
