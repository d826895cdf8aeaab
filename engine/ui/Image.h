// Image: a coloured, optionally textured rectangle filling its UIRect. A Filled image shows
// only fillAmount of itself (progress bars, radial timers), cut horizontally from the left,
// vertically from the bottom, or clockwise from the top. raycastTarget decides whether the
// frontend's hit-test stops at it. The texture is an asset name the renderer resolves later.
// Depends on: core (Object, Math), core/Registry (enum names for scene data).
#pragma once

#include <iterator>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"

namespace eng {

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

template <>
struct EnumNames<ImageType> {
  static constexpr const char* const kList[] = {"Simple", "Filled"};
  static constexpr const char* const* names = kList;
  static constexpr size_t count = std::size(kList);
};

template <>
struct EnumNames<FillMethod> {
  static constexpr const char* const kList[] = {"Horizontal", "Vertical", "Radial360"};
  static constexpr const char* const* names = kList;
  static constexpr size_t count = std::size(kList);
};

class Image : public Component {
 public:
  Color color;          // white
  std::string texture;  // asset name; empty draws the plain colour
  // Named imageType (also in scene data) because a component entry's "type" key is its
  // component type.
  ImageType imageType = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  bool raycastTarget = true;

  // Always within 0..1, whatever scene data or a setter gave.
  float FillAmount() const { return Clamp(fillAmount); }
  void SetFillAmount(float value) { fillAmount = Clamp(value); }

 private:
  friend void RegisterUiComponents();
  // NaN counts as empty, so a bad division in game code shows nothing rather than garbage.
  static float Clamp(float v) { return v >= 0 ? (v <= 1 ? v : 1) : 0; }
  float fillAmount = 1;  // scene data loads it unclamped; reads clamp
};

}  // namespace eng
