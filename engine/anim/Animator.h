// Animation: animator controllers (assets/animators/<name>.json) with parameters (bool, float,
// int, trigger) by name or hashed id, states with a length and a loop flag, play and cross-fade,
// enable, rebind, update by a given delta, and animation events that call a component's
// registered operation by name. The renderer poses the primitive figures from the current
// state. Depends on: core, scene (registry, assets).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"

namespace eng {

enum class AnimParamType { Float, Int, Bool, Trigger };

struct AnimEvent {
  float time = 0;          // seconds into the state
  std::string function;    // a registered operation on a component of the animator's object
  float floatParameter = 0;
};

struct AnimState {
  std::string name;
  float length = 1;        // seconds
  bool loop = true;
  float speed = 1;
  std::vector<AnimEvent> events;
};

struct AnimTransition {
  std::string from;        // "" or "Any": from any state
  std::string to;
  std::string parameter;   // condition on one parameter
  std::string mode;        // "true", "false", "greater", "less", "trigger", "equals", "notEqual"
  float threshold = 0;
  float duration = 0.1f;
  bool hasExitTime = false;  // waits for the end of the state instead of a condition
};

class AnimatorController {
 public:
  std::string name;
  std::vector<std::pair<std::string, AnimParamType>> parameters;
  std::vector<AnimState> states;
  std::vector<AnimTransition> transitions;
  std::string defaultState;
};

struct AnimatorStateInfo {
  std::string name;
  int nameHash = 0;
  float normalizedTime = 0;  // 0..1 per loop, growing past 1 for loops
  float length = 0;
  bool loop = false;
  bool IsName(std::string_view n) const { return name == n; }
};

class Animator : public Component {
 public:
  std::shared_ptr<AnimatorController> controller;
  float speed = 1;
  bool applyRootMotion = false;

  static int StringToHash(std::string_view name);

  void SetFloat(std::string_view name, float value);
  void SetFloat(int id, float value);
  float GetFloat(std::string_view name) const;
  float GetFloat(int id) const;
  void SetBool(std::string_view name, bool value);
  void SetBool(int id, bool value);
  bool GetBool(std::string_view name) const;
  bool GetBool(int id) const;
  void SetInteger(std::string_view name, int value);
  void SetInteger(int id, int value);
  int GetInteger(std::string_view name) const;
  void SetTrigger(std::string_view name);
  void SetTrigger(int id);
  void ResetTrigger(std::string_view name);
  void ResetTrigger(int id);
  bool HasParameter(std::string_view name) const;

  void Play(std::string_view state, int layer = -1, float normalizedTime = 0);
  void CrossFade(std::string_view state, float duration, int layer = -1, float normalizedTime = 0);
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
  bool IsInTransition(int layer = 0) const;
  // Back to the default state with the parameters at their defaults.
  void Rebind();
  // Advances by `deltaTime` now (0 applies parameter changes without moving time).
  void Update(float deltaTime);

  void OnEnable() override;
  void OnDisable() override;

  struct Impl;
  std::shared_ptr<Impl> impl;  // shared only so copies start fresh; see the .cpp
};

// Registers this module's component types (called by the engine's registration).
void RegisterAnimComponents();

}  // namespace eng
