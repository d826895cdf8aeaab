// Canvas: the root of a screen-space UI tree. Its elements are laid out in canvas units at a
// reference resolution; on the real screen the canvas is scaled uniformly so the reference
// size fits, and it grows along the screen's longer axis (so rects anchored to an edge stay
// on that edge of a wider or taller screen). Canvases draw in ascending sortOrder, later
// ones over earlier ones. Depends on: core (Object, Math), ui/UIRect (CanvasRect).
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/UIRect.h"

namespace eng {

class Canvas : public Component {
 public:
  static constexpr Vec2 kDefaultReferenceResolution{1920, 1080};

  Vec2 referenceResolution = kDefaultReferenceResolution;
  int sortOrder = 0;

  // (0,0) to the reference resolution: the layout without a screen (headless, tests, the
  // `tap` verb's coordinates on a screen of the reference shape).
  CanvasRect RootRect() const;
  // Screen pixels per canvas unit; 1 when either size is not positive.
  float ScaleFactor(Vec2 screenSize) const;
  // The canvas rect on a screen of this size: the reference size along the tighter axis,
  // more along the other.
  CanvasRect RootRect(Vec2 screenSize) const;
  // A point in screen pixels (origin top-left, y down, as windows report it) in canvas units.
  Vec2 ScreenToCanvas(Vec2 screenPoint, Vec2 screenSize) const;
};

}  // namespace eng
