// Ease: the named easing curves tweens and sequences shape their progress with.
// Each curve maps normalised time t in [0, 1] to progress, with f(0) = 0 and f(1) = 1 exactly;
// the Back, Elastic and Bounce families leave [0, 1] in between (Back overshoots by the
// classic 1.70158). Names are the enum's own ("OutQuad"), so scene data can name an ease and
// game code can parse one. Depends on: the standard library only.
#pragma once

#include <cstddef>
#include <string_view>

namespace eng {

// One family a line reads better than one name a line.
// clang-format off
enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};

inline constexpr const char* kEaseNames[] = {
  "Linear",
  "InSine", "OutSine", "InOutSine",
  "InQuad", "OutQuad", "InOutQuad",
  "InCubic", "OutCubic", "InOutCubic",
  "InQuart", "OutQuart", "InOutQuart",
  "InQuint", "OutQuint", "InOutQuint",
  "InExpo", "OutExpo", "InOutExpo",
  "InCirc", "OutCirc", "InOutCirc",
  "InBack", "OutBack", "InOutBack",
  "InElastic", "OutElastic", "InOutElastic",
  "InBounce", "OutBounce", "InOutBounce",
};
// clang-format on
inline constexpr size_t kEaseCount = sizeof(kEaseNames) / sizeof(kEaseNames[0]);
static_assert(kEaseCount == static_cast<size_t>(Ease::InOutBounce) + 1, "a name for every ease");

// Progress at normalised time `t`; t <= 0 gives 0 and t >= 1 gives 1 for every curve.
float Evaluate(Ease ease, float t);
// "OutQuad" (letter case ignored); false and `outEase` untouched for an unknown name.
bool ParseEase(std::string_view name, Ease& outEase);
std::string_view EaseName(Ease ease);

// Lets a component field of type Ease be written by name in scene data.
template <typename E>
struct EnumNames;
template <>
struct EnumNames<Ease> {
  static constexpr const char* const* names = kEaseNames;
  static constexpr size_t count = kEaseCount;
};

}  // namespace eng
