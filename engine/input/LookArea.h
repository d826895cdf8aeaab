// LookArea: the model of the touch look control. One finger that lands in the area (the
// right half of the canvas by default) owns it until it lifts; how far it dragged since the
// last frame, times `scale`, is "Mouse X" / "Mouse Y" for that frame (canvas y is up, so a
// drag upward is +y), and 0 in a frame without motion. Other fingers are ignored. Touches
// are in canvas units; Apply once per frame before Input::BeginFrame.
// Depends on: core/Math, ui/UIRect (CanvasRect), input/Input.
#pragma once

#include <optional>
#include <string>

#include "engine/core/Math.h"
#include "engine/input/Input.h"
#include "engine/ui/UIRect.h"

namespace eng {

class LookArea {
 public:
  // The right half of the default 1920x1080 canvas; the frontend sets it from the canvas's
  // root rect on the real screen with RightHalf.
  CanvasRect area{{960, 0}, {1920, 1080}};
  float scale = 0.1f;  // layer units per canvas unit dragged
  std::string xAxis{Input::kMouseX};
  std::string yAxis{Input::kMouseY};

  static CanvasRect RightHalf(const CanvasRect& canvasRoot) {
    return {{canvasRoot.Center().x, canvasRoot.min.y}, canvasRoot.max};
  }

  // True when this touch now owns the area.
  bool TouchDown(FingerId finger, Vec2 position);
  void TouchMove(FingerId finger, Vec2 position);
  void TouchUp(FingerId finger);

  // The owning finger, if any.
  std::optional<FingerId> Finger() const { return finger; }
  // Writes the frame's drag to the layer and starts a new frame's drag. Writes only when the
  // value changed, so a still finger writes its 0 once and idle areas leave the mouse alone.
  void Apply(Input& input);

 private:
  std::optional<FingerId> finger;
  Vec2 last;
  Vec2 drag;
  Vec2 written;
};

}  // namespace eng
