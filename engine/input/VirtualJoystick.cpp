// VirtualJoystick: finger ownership and the clamped stick value.
// Depends on: input/VirtualJoystick.
#include "engine/input/VirtualJoystick.h"

namespace eng {

bool VirtualJoystick::TouchDown(FingerId touchFinger, Vec2 position) {
  // The radius check must come first, because the squared comparison below would accept a negative
  // radius.
  if (finger || radius <= 0) return false;
  if ((position - centre).SqrLength() > radius * radius) return false;
  finger = touchFinger;
  Track(position);
  return true;
}

void VirtualJoystick::TouchMove(FingerId touchFinger, Vec2 position) {
  // With no owner the optional is empty and equals no finger id, so stray moves are dropped.
  if (touchFinger == finger) Track(position);
}

void VirtualJoystick::TouchUp(FingerId touchFinger) {
  if (touchFinger != finger) return;
  finger.reset();
  value = {};
}

void VirtualJoystick::Track(Vec2 position) {
  Vec2 v = (position - centre) * (1.0f / radius);
  float length = v.Length();
  // With radius 120, an offset of (120, 120) gives length 1.414 and is scaled back to about
  // (0.707, 0.707).
  value = length > 1 ? v * (1.0f / length) : v;
}

void VirtualJoystick::Apply(Input& input) {
  if (value.x != written.x) input.SetAxis(xAxis, value.x);
  if (value.y != written.y) input.SetAxis(yAxis, value.y);
  written = value;
}

}  // namespace eng
