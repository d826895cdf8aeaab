// The easing formulas: the standard in/out/in-out families on normalised time.
#include "engine/tween/Ease.h"

#include <cctype>
#include <cmath>

#include "engine/core/Math.h"

namespace eng {
namespace {

// Turns an Ease and a time into a curve value, and converts between Ease values and their names.
// Evaluate settles times at or beyond the ends itself and passes only those strictly between 0 and
// 1 to Curve, which keeps the square roots there in their domain. ParseEase and EaseName cast
// between an index in kEaseNames and an Ease, so the table and the enumeration must keep the same
// order.
constexpr float kBackOvershoot = 1.70158f;
// About 2.595. The in-out form draws each half at half height, so it needs the larger factor to
// dip as far as InBack does: both reach about -0.1.
constexpr float kBackInOut = kBackOvershoot * 1.525f;
// These factors set the wave length: with 10 * t the sine repeats every 0.3 of t, and the in-out
// form, with 20 * t and 4.5, every 0.225.
constexpr float kElastic = 2.0f * kPi / 3.0f;
constexpr float kElasticInOut = 2.0f * kPi / 4.5f;

float Pow(float t, int n) {
  float r = 1;
  for (int i = 0; i < n; ++i) r *= t;
  return r;
}

// The polynomial families differ only in their power.
float InPow(float t, int n) {
  return Pow(t, n);
}
float OutPow(float t, int n) {
  return 1 - Pow(1 - t, n);
}
float InOutPow(float t, int n) {
  // Pow(2, n - 1) makes the halves meet: for n = 3 at t = 0.5 the left gives 4 * 0.125 = 0.5 and
  // the right 1 - 1 / 2 = 0.5.
  return t < 0.5f ? Pow(2, n - 1) * Pow(t, n) : 1 - Pow(-2 * t + 2, n) / 2;
}

// Four parabolas, tested in ascending order of t. Since 7.5625 is 2.75 squared, each arc reaches 1
// at its border, and the added constant is the height of its lowest point. For t = 0.5 the second
// arc applies: 0.5 * 2.75 = 1.375 is 0.125 from its centre 1.5, giving 0.015625 + 0.75 = 0.765625.
float OutBounce(float t) {
  constexpr float n1 = 7.5625f;
  constexpr float d1 = 2.75f;
  if (t < 1 / d1) return n1 * t * t;
  if (t < 2 / d1) {
    t -= 1.5f / d1;
    return n1 * t * t + 0.75f;
  }
  if (t < 2.5f / d1) {
    t -= 2.25f / d1;
    return n1 * t * t + 0.9375f;
  }
  t -= 2.625f / d1;
  return n1 * t * t + 0.984375f;
}

float Curve(Ease ease, float t) {
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
      return std::sin(t * kPi / 2);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad:
      return InPow(t, 2);
    case Ease::OutQuad:
      return OutPow(t, 2);
    case Ease::InOutQuad:
      return InOutPow(t, 2);
    case Ease::InCubic:
      return InPow(t, 3);
    case Ease::OutCubic:
      return OutPow(t, 3);
    case Ease::InOutCubic:
      return InOutPow(t, 3);
    case Ease::InQuart:
      return InPow(t, 4);
    case Ease::OutQuart:
      return OutPow(t, 4);
    case Ease::InOutQuart:
      return InOutPow(t, 4);
    case Ease::InQuint:
      return InPow(t, 5);
    case Ease::OutQuint:
      return OutPow(t, 5);
    case Ease::InOutQuint:
      return InOutPow(t, 5);
    case Ease::InExpo:
      // Gives about 0.001 at t = 0, and OutExpo about 0.999 at t = 1; the exact ends come from
      // Evaluate.
      return std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo:
      return 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    case Ease::InCirc:
      return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc:
      return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                      : (std::sqrt(1 - (-2 * t + 2) * (-2 * t + 2)) + 1) / 2;
    case Ease::InBack:
      return (kBackOvershoot + 1) * t * t * t - kBackOvershoot * t * t;
    case Ease::OutBack: {
      float u = t - 1;
      return 1 + (kBackOvershoot + 1) * u * u * u + kBackOvershoot * u * u;
    }
    case Ease::InOutBack: {
      if (t < 0.5f) return (4 * t * t * ((kBackInOut + 1) * 2 * t - kBackInOut)) / 2;
      float u = 2 * t - 2;
      return (u * u * ((kBackInOut + 1) * u + kBackInOut) + 2) / 2;
    }
    case Ease::InElastic:
      // The offset puts t = 1 on a crest: (10 - 10.75) * 2π/3 is -π/2, so the result is 1.
      return -std::pow(2.0f, 10 * t - 10) * std::sin((10 * t - 10.75f) * kElastic);
    case Ease::OutElastic:
      return std::pow(2.0f, -10 * t) * std::sin((10 * t - 0.75f) * kElastic) + 1;
    case Ease::InOutElastic:
      // At t = 0.5 the sine argument is -1.125 * 2π/4.5 = -π/2, so both branches give 0.5.
      return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * kElasticInOut)) / 2
                      : (std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * kElasticInOut)) / 2 + 1;
    case Ease::InBounce:
      // OutBounce reversed in both time and value.
      return 1 - OutBounce(1 - t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
  }
  // A value that matches no case eases linearly, in line with the "Linear" that EaseName falls
  // back to.
  return t;
}

}  // namespace

// Written as !(t > 0), the first test also sends NaN to 0. Only the time is limited: the back and
// elastic curves return values outside 0 to 1 on the way.
float Evaluate(Ease ease, float t) {
  // The ends are pinned so a tween lands exactly on its target whatever the curve's rounding.
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  return Curve(ease, t);
}

// Matches the whole name without regard to case and trims no spaces. `outEase` is untouched when
// the result is false.
bool ParseEase(std::string_view name, Ease& outEase) {
  for (size_t i = 0; i < kEaseCount; ++i) {
    std::string_view candidate = kEaseNames[i];
    if (candidate.size() != name.size()) continue;
    bool same = true;
    // The casts matter: tolower is undefined for a negative char other than EOF.
    for (size_t c = 0; c < name.size() && same; ++c)
      same = std::tolower(static_cast<unsigned char>(name[c])) ==
             std::tolower(static_cast<unsigned char>(candidate[c]));
    if (same) {
      outEase = static_cast<Ease>(i);
      return true;
    }
  }
  return false;
}

std::string_view EaseName(Ease ease) {
  auto i = static_cast<size_t>(ease);
  return i < kEaseCount ? kEaseNames[i] : "Linear";
}

}  // namespace eng
