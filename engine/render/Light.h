// Light: the sun of a scene. The renderer lights Standard materials with the first active,
// enabled directional light (in creation order), shining along its object's +z, and draws a
// shadow map from it when `shadows` is set. Depends on: core (Object, Math).
#pragma once

#include <iterator>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"

namespace eng {

enum class LightType { Directional };

template <>
struct EnumNames<LightType> {
  static constexpr const char* const kList[] = {"Directional"};
  static constexpr const char* const* names = kList;
  static constexpr size_t count = std::size(kList);
};

class Light : public Component {
 public:
  LightType type = LightType::Directional;  // "lightType" in scene data
  Color color;                              // white
  float intensity = 1;
  bool shadows = true;

  // The direction the light travels, a unit vector.
  Vec3 Direction() const { return transform().Forward().Normalized(); }
};

}  // namespace eng
