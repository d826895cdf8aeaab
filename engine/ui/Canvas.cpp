// Canvas scaling from the reference resolution to a screen.
#include "engine/ui/Canvas.h"

#include <algorithm>

namespace eng {
namespace {

// Zero, negative and NaN components all fail, which keeps the divisions below to sizes greater
// than zero.
bool Positive(Vec2 v) {
  return v.x > 0 && v.y > 0;
}

}  // namespace

CanvasRect Canvas::RootRect() const {
  return {{0, 0}, referenceResolution};
}

float Canvas::ScaleFactor(Vec2 screenSize) const {
  if (!Positive(screenSize) || !Positive(referenceResolution)) return 1;
  // The tighter axis wins: 2560x1080 against a 1920x1080 reference gives min(1.33, 1) = 1, and
  // RootRect then comes out 2560 by 1080.
  return std::min(screenSize.x / referenceResolution.x, screenSize.y / referenceResolution.y);
}

CanvasRect Canvas::RootRect(Vec2 screenSize) const {
  if (!Positive(screenSize) || !Positive(referenceResolution)) return RootRect();
  float scale = ScaleFactor(screenSize);
  return {{0, 0}, {screenSize.x / scale, screenSize.y / scale}};
}

Vec2 Canvas::ScreenToCanvas(Vec2 screenPoint, Vec2 screenSize) const {
  float scale = ScaleFactor(screenSize);
  float height = Positive(screenSize) ? screenSize.y : referenceResolution.y;
  // Flips y to count up from the bottom: at 3840x2160 and scale 2, pixel (200, 160) becomes (100,
  // 1000).
  return {screenPoint.x / scale, (height - screenPoint.y) / scale};
}

}  // namespace eng
