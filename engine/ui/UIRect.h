// UIRect: where a UI element sits inside its parent, as anchors, a pivot, an offset and a size.
// Coordinates are canvas units (the canvas's reference resolution, 1920x1080 unless the
// Canvas says otherwise) with the origin at the canvas's bottom-left corner, x to the right
// and y up. The object's Transform plays no part in screen-space layout. The renderer and the
// frontend's hit-testing read rects from here. Depends on: core (Object, Math).
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace eng {

// An axis-aligned rectangle in canvas units.
struct CanvasRect {
  Vec2 min;  // bottom-left corner
  Vec2 max;  // top-right corner

  float Width() const { return max.x - min.x; }
  float Height() const { return max.y - min.y; }
  Vec2 Size() const { return max - min; }
  Vec2 Center() const { return (min + max) * 0.5f; }
  // Edges included; a rect of negative size contains nothing.
  bool Contains(Vec2 point) const {
    return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y;
  }
  bool operator==(const CanvasRect&) const = default;
};

class UIRect : public Component {
 public:
  // Fractions of the parent rect (0,0 = its bottom-left, 1,1 = its top-right). Equal anchors
  // pin a fixed-size rect to a point; spread anchors stretch it with the parent.
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  // The point of this rect, as a fraction of its own size, that anchoredPosition places.
  Vec2 pivot{0.5f, 0.5f};
  // The pivot's offset from the anchor point (the anchors' rect at the pivot's fraction).
  Vec2 anchoredPosition;
  // Size added to the anchors' rect: the full size when the anchors meet, an inset
  // (negative) or outset when they are spread.
  Vec2 sizeDelta{100, 100};

  // This rect inside `parent`.
  CanvasRect ComputeRect(const CanvasRect& parent) const;
  // This rect in its canvas: parents with a UIRect nest, parents without one pass their
  // parent's rect through, and the nearest Canvas up the hierarchy gives the root
  // (its reference rect; a tree without a Canvas uses the default reference resolution).
  CanvasRect RectInCanvas() const;
  // The same with the canvas's root rect given, e.g. Canvas::RootRect(screenSize).
  CanvasRect RectInCanvas(const CanvasRect& canvasRoot) const;

  // Shows or hides the element's object: the operation scene data binds to a button that
  // opens or closes a panel ("SetActive" with true or false).
  void SetObjectActive(bool active) { object().SetActive(active); }
};

}  // namespace eng
