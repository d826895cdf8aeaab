// Text: a label. On a canvas it fills its UIRect, aligned inside it, and with `bestFit` (the
// default) it shrinks, and wraps where the rect is taller than a line, until it fits the rect.
// With worldSpace set it floats in the 3D world at its object's position (timers and prices
// above houses), facing the camera, sized by distance up to `maxScreenSize`, and ignores any
// canvas layout. The renderer reads this; nothing here draws.
// Depends on: core (Object, Math), core/Registry (enum names for scene data).
#pragma once

#include <iterator>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"

namespace eng {

// Where the text sits inside its rect (or around its world point).
enum class TextAlignment {
  TopLeft,
  TopCenter,
  TopRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  BottomLeft,
  BottomCenter,
  BottomRight,
};

template <>
struct EnumNames<TextAlignment> {
  static constexpr const char* const kList[] = {"TopLeft",    "TopCenter",    "TopRight",
                                                "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                "BottomLeft", "BottomCenter", "BottomRight"};
  static constexpr const char* const* names = kList;
  static constexpr size_t count = std::size(kList);
};

class Text : public Component {
 public:
  Color color;        // white
  int fontSize = 32;  // canvas units (world-space: hundredths of a metre)
  TextAlignment alignment = TextAlignment::MiddleCenter;
  bool worldSpace = false;
  bool bestFit = true;
  int minFontSize = 12;  // canvas units: best-fit shrinks no further
  // World-space: the largest it draws, in canvas units of a 1080-high screen, so a label the
  // camera comes close to never fills the view.
  int maxScreenSize = 48;

  const std::string& GetText() const { return text; }
  void SetText(std::string value) { text = std::move(value); }

 private:
  friend void RegisterUiComponents();
  std::string text;
};

}  // namespace eng
