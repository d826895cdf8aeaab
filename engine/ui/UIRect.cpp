// UIRect layout: anchors, pivot, offset and size into canvas-unit rects.
#include "engine/ui/UIRect.h"

#include "engine/ui/Canvas.h"

namespace eng {
namespace {

Vec2 Mul(Vec2 a, Vec2 b) {
  return {a.x * b.x, a.y * b.y};
}

// Recursion instead of a collected parent list so a hit-test per frame allocates nothing.
CanvasRect RectOf(const Object& o, const CanvasRect* rootOverride) {
  if (const Canvas* canvas = o.GetComponent<Canvas>())
    return rootOverride ? *rootOverride : canvas->RootRect();
  CanvasRect parentRect;
  if (const Object* parent = o.Parent())
    parentRect = RectOf(*parent, rootOverride);
  else
    parentRect = rootOverride ? *rootOverride : CanvasRect{{0, 0}, Canvas::kDefaultReferenceResolution};
  const UIRect* rect = o.GetComponent<UIRect>();
  return rect ? rect->ComputeRect(parentRect) : parentRect;
}

}  // namespace

CanvasRect UIRect::ComputeRect(const CanvasRect& parent) const {
  Vec2 parentSize = parent.Size();
  Vec2 anchorLo = parent.min + Mul(parentSize, anchorMin);
  Vec2 anchorHi = parent.min + Mul(parentSize, anchorMax);
  Vec2 size = (anchorHi - anchorLo) + sizeDelta;
  Vec2 pivotPoint = anchorLo + Mul(anchorHi - anchorLo, pivot) + anchoredPosition;
  Vec2 lo = pivotPoint - Mul(size, pivot);
  return {lo, lo + size};
}

CanvasRect UIRect::RectInCanvas() const {
  return RectOf(object(), nullptr);
}

CanvasRect UIRect::RectInCanvas(const CanvasRect& canvasRoot) const {
  return RectOf(object(), &canvasRoot);
}

}  // namespace eng
