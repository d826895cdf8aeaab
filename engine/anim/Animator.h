// Animation: animator controllers (assets/animators/<name>.json) with parameters (bool, float,
// int, trigger) by name or hashed id, states with a length and a loop flag, play and cross-fade,
// enable, rebind, update by a given delta, and animation events that call a component's
// registered operation by name. The renderer poses the primitive figures from the current
// state. Depends on: core, scene (registry, assets).
//
// How an Animator behaves (one layer):
// - It binds to its controller on first use, and again whenever `controller` is replaced:
//   the default state at time 0, every parameter at its default.
// - Update(deltaTime) moves the current state by deltaTime × speed × the state's speed (× the
//   state's speed parameter, if it names one), fires that state's events whose time was
//   crossed, then takes at most one transition. Update(0) moves nothing and fires nothing, but
//   still takes a transition whose condition now holds.
// - Transitions are tried "Any" first, then those from the current state, each in file order.
//   An "Any" transition into the state already playing is taken only on a trigger, so a held
//   bool does not restart the state every update. A trigger is consumed by the transition
//   that takes it, and only then.
// - hasExitTime: a non-looping state may leave once it has reached its end (and stays
//   eligible afterwards); a looping state only as one of its cycles ends. A condition named
//   with it must hold as well.
// - Cross-fades (CrossFade, or a transition's duration) make the new state current at once;
//   the state fading out keeps moving for the pose only and fires no events. Durations are in
//   seconds, on the animator's own speed.
// - Events fire once per pass over their time: a delta spanning several cycles of a loop
//   fires each event once per cycle (at most kMaxEventPasses cycles per update). An event at
//   a state's start fires on the first update that moves the state after it was entered. The
//   receiver is the first component of the object whose registered type has an operation of
//   that name taking no argument or a float (the event's floatParameter); disabled components
//   receive events too. A name nobody answers is warned about once per animator.
// - Unknown parameter or state names (or a parameter used as the wrong type) do nothing and
//   are warned about once per name per animator; without a controller every name is unknown.
// - Disabling the component keeps its state: it resumes where it was. Rebind resets it.
//   A copy (Instantiate) takes the data fields and starts fresh.
// - applyRootMotion is stored for scene data; the controller has no motion to apply.
// - avatar (an Avatar asset, may be empty) says which objects under the animator's object the
//   figure's limbs are; assigning another one points the posing at another model. The state
//   and parameters carry on: rebind to restart them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/RunState.h"

namespace eng {

enum class AnimParamType { Float, Int, Bool, Trigger };

struct Avatar;

struct AnimEvent {
  float time = 0;        // seconds into the state
  std::string function;  // a registered operation on a component of the animator's object
  float floatParameter = 0;
};

struct AnimState {
  std::string name;
  float length = 1;  // seconds
  bool loop = true;
  float speed = 1;
  std::vector<AnimEvent> events;
  std::string speedParameter;  // optional float parameter multiplying `speed` (analog input)
  // Optional scale keys (normalised time, factor) in time order, for ScalePose: how much the
  // object is grown or shrunk through the state (a popup's pop). Empty: factor 1.
  std::vector<Vec2> scaleCurve;
  // The curve's factor at a normalised time (clamped to its keys; 1 without keys).
  float ScaleAt(float normalizedTime) const;
};

struct AnimTransition {
  std::string from;  // "" or "Any": from any state
  std::string to;
  std::string parameter;  // condition on one parameter
  std::string mode;       // "true", "false", "greater", "less", "trigger", "equals", "notEqual"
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
  // The value each parameter starts at, in the order of `parameters` (an int or 0/1 for a
  // bool, stored as a float). May be shorter than `parameters`: missing ones start at 0.
  std::vector<float> defaults;

  // Index into `states` / `parameters`, or -1.
  int FindState(std::string_view stateName) const;
  int FindParameter(std::string_view parameterName) const;
  float DefaultOf(size_t parameterIndex) const;
  // Appends a parameter with its default (controllers built in code).
  void AddParameter(std::string parameterName, AnimParamType type, float defaultValue = 0);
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
  // A delta spanning more cycles of a loop than this fires the events of the last ones only;
  // a stall is no reason to spray hundreds of calls.
  static constexpr int kMaxEventPasses = 8;

  std::shared_ptr<AnimatorController> controller;
  std::shared_ptr<Avatar> avatar;
  float speed = 1;
  bool applyRootMotion = false;

  // 32-bit FNV-1a of the name's bytes, as an int: the same in every build and run.
  static int StringToHash(std::string_view name);

  void SetFloat(std::string_view name, float value);
  void SetFloat(int id, float value);
  float GetFloat(std::string_view name) const;
  float GetFloat(int id) const;
  void SetBool(std::string_view name, bool value);
  void SetBool(int id, bool value);
  // Also reads a trigger: true while it is latched.
  bool GetBool(std::string_view name) const;
  bool GetBool(int id) const;
  void SetInteger(std::string_view name, int value);
  void SetInteger(int id, int value);
  int GetInteger(std::string_view name) const;
  int GetInteger(int id) const;
  void SetTrigger(std::string_view name);
  void SetTrigger(int id);
  void ResetTrigger(std::string_view name);
  void ResetTrigger(int id);
  bool HasParameter(std::string_view name) const;

  // Layer -1 and 0 are the one layer there is. The state is current at once, at
  // normalizedTime (a fraction of its length; past 1 only for loops).
  void Play(std::string_view state, int layer = -1, float normalizedTime = 0);
  // `duration` in seconds; 0 or less is Play.
  void CrossFade(std::string_view state, float duration, int layer = -1, float normalizedTime = 0);
  // The current state (during a cross-fade, the one fading in). Empty without a controller.
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
  bool IsInTransition(int layer = 0) const;
  // The state fading out during a cross-fade (empty otherwise), for posing.
  AnimatorStateInfo GetPreviousAnimatorStateInfo(int layer = 0) const;
  // Weight of the current state in 0..1; 1 when no cross-fade runs.
  float GetTransitionWeight(int layer = 0) const;
  // Back to the default state with the parameters at their defaults.
  void Rebind();
  // Advances by `deltaTime` now (0 applies parameter changes without moving time).
  void Update(float deltaTime);

  void OnEnable() override;
  void OnDisable() override;

  // The bound controller, current state and parameters. A copy (Instantiate) gets its own and
  // binds afresh: default state, default parameters.
  struct Impl;
  struct Runtime {
    Runtime();
    std::shared_ptr<Impl> impl;  // never null
  };
  RunState<Runtime> run;
};

// Registers this module's component types (called by the engine's registration).
void RegisterAnimComponents();

}  // namespace eng
