// LookArea: finger ownership and the per-frame drag.
// Depends on: input/LookArea.
#include "engine/input/LookArea.h"

namespace eng {

bool LookArea::TouchDown(FingerId touchFinger, Vec2 position) {
  if (finger || !area.Contains(position)) return false;
  finger = touchFinger;
  last = position;
  return true;
}

void LookArea::TouchMove(FingerId touchFinger, Vec2 position) {
  if (touchFinger != finger) return;
  // The drag may leave the area; a look that started inside keeps following the finger.
  drag = drag + (position - last);
  last = position;
}

void LookArea::TouchUp(FingerId touchFinger) {
  if (touchFinger == finger) finger.reset();
}

void LookArea::Apply(Input& input) {
  Vec2 value = drag * scale;
  if (value.x != written.x) input.SetAxis(xAxis, value.x);
  if (value.y != written.y) input.SetAxis(yAxis, value.y);
  written = value;
  drag = {};
}

}  // namespace eng
