// Animator: parameters, the state machine (transitions, exit times, cross-fades) and
// animation events over a bound controller; the controller's own lookups; registration of
// the component. The behaviour is described in Animator.h.
// Depends on: anim (Animator.h, AnimationSystem), core (World, Log), scene (Registry, Assets).
//
// Sections: controller lookups · Impl (binding, parameters, time and events, transitions) ·
// Animator methods · registration.
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <unordered_set>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Avatar.h"
#include "engine/anim/FigurePose.h"
#include "engine/anim/ScalePose.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/assets/Assets.h"  // FieldTraits for the controller asset field
#include "engine/core/Registry.h"

namespace eng {

// ---- controller lookups -------------------------------------------------------------------

int AnimatorController::FindState(std::string_view stateName) const {
  // States are matched by exact name and the first match wins, so a later state with a duplicate
  // name can't be reached by name. The -1 for an absent name is what Bind and CrossFade test for.
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == stateName) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindParameter(std::string_view parameterName) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].first == parameterName) return static_cast<int>(i);
  return -1;
}

// The defaults list may be shorter than the parameter list; a parameter past its end starts at 0.
float AnimatorController::DefaultOf(size_t parameterIndex) const {
  return parameterIndex < defaults.size() ? defaults[parameterIndex] : 0.0f;
}

void AnimatorController::AddParameter(std::string parameterName, AnimParamType type, float defaultValue) {
  // Brings defaults to the same length as parameters before both grow by one, so the new value
  // lands at the new parameter's index. With three parameters and one default, two zeros are
  // filled in first and the new default goes to index 3.
  defaults.resize(parameters.size(), 0.0f);
  parameters.emplace_back(std::move(parameterName), type);
  defaults.push_back(defaultValue);
}

// This is the 32-bit FNV-1a hash. The same function fills Param::hash and State::hash in Bind, so
// ids computed by callers match only while both sides use it. Ids may be negative, because the
// unsigned result is cast to int.
int Animator::StringToHash(std::string_view name) {
  uint32_t h = 2166136261u;
  // Reading the bytes as unsigned keeps the hash of non-ASCII names independent of whether plain
  // char is signed on the platform.
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

// ---- Impl ---------------------------------------------------------------------------------

namespace {

// The condition of a transition, parsed once at bind time so that the update compares no strings.
// Never marks a condition that can't be met.
enum class Mode { True, False, Greater, Less, Equals, NotEqual, Never };

Mode ParseMode(std::string_view m) {
  // A trigger is stored in the same boolValue as a bool, so "trigger" needs no mode of its own;
  // TakeTransition does the resetting by looking at the parameter's type.
  if (m == "true" || m == "trigger") return Mode::True;
  if (m == "false") return Mode::False;
  if (m == "greater") return Mode::Greater;
  if (m == "less") return Mode::Less;
  if (m == "equals") return Mode::Equals;
  if (m == "notEqual") return Mode::NotEqual;
  // An unknown word, including one in different letter case, disables the transition rather than
  // letting it fire unconditionally.
  return Mode::Never;
}

const char* TypeWord(AnimParamType t) {
  switch (t) {
    case AnimParamType::Float:
      return "float";
    case AnimParamType::Int:
      return "int";
    case AnimParamType::Bool:
      return "bool";
    case AnimParamType::Trigger:
      return "trigger";
  }
  return "?";
}

std::string Describe(std::string_view name) {
  return "\"" + std::string(name) + "\"";
}
std::string Describe(int id) {
  return "with id " + std::to_string(id);
}
// Keys for the set of warnings already given. The prefixes keep the kinds apart: "p:" and "p#" for
// parameters by name and by id, "e:" for events, "s:" for states and "l:" for layers. A parameter
// misused both by name and by id is therefore reported once for each.
std::string WarnKey(std::string_view name) {
  return "p:" + std::string(name);
}
std::string WarnKey(int id) {
  return "p#" + std::to_string(id);
}

// A state never has a zero length, even one built in code carelessly.
double SafeLength(const AnimState& s) {
  // Callers divide by this value. The test is written so that a NaN length also fails it and gets
  // the minimum.
  return s.length > 1e-4f ? s.length : 1e-4;
}

}  // namespace

// The runtime side of an Animator: the controller's names resolved to indices, plus the playback
// position. Methods that use the tables call EnsureBound first or run beneath a caller that has,
// since a changed controller makes every index stale.
struct Animator::Impl {
  static constexpr int kAnyState = -1;
  // Must differ from the -1 that FindState returns, because -1 in `from` means any state: a
  // misspelt source would otherwise apply everywhere.
  static constexpr int kNoState = -2;  // a code-built transition naming a state that is not there

  // A parameter's live value. Only the member that fits `type` is meaningful, and Value picks it.
  struct Param {
    std::string name;
    int hash = 0;
    AnimParamType type = AnimParamType::Float;
    float floatValue = 0;
    int intValue = 0;
    bool boolValue = false;  // bools and triggers
  };
  struct State {
    int hash = 0;
    int speedParam = -1;
    std::vector<int> eventOrder;  // event indices by time, so events fire in time order
  };
  // The resolved form of an AnimTransition, kept at the same index as its definition in the
  // controller; TakeTransition reads duration and hasExitTime from there.
  struct Transition {
    int from = kAnyState;
    int to = -1;
    int param = -1;
    Mode mode = Mode::Never;
    float threshold = 0;
  };

  // What the tables were built from; compared with Animator::controller on every use.
  std::shared_ptr<AnimatorController> bound;
  bool isBound = false;
  std::vector<Param> params;
  std::vector<State> states;
  std::vector<Transition> transitions;

  // An index into states, or -1 when there is no controller or it has no states; Update then does
  // nothing.
  int current = -1;
  double time = 0;    // seconds into the current state; unwrapped (grows) for loops
  bool fresh = true;  // entered and not moved yet: an event at the entry time may still fire
  int previous = -1;  // fading out, or -1
  double previousTime = 0;
  float fadeDuration = 0;
  float fadeElapsed = 0;
  uint64_t entries = 0;  // bumped by every state entry and rebind; ends an event pass
  // Set while Update runs, so that an event handler calling Update on the same animator returns at
  // once instead of recursing.
  bool updating = false;
  // Bind does not clear this, so a warning is not repeated after a rebind.
  std::unordered_set<std::string> warned;

  // ---- binding ----

  void EnsureBound(const Animator& a) {
    // Only the pointer is compared. Assigning another controller takes effect at the next use,
    // while editing the bound controller in place goes unnoticed until Rebind is called.
    if (!isBound || bound != a.controller) Bind(a.controller);
  }

  // Rebuilds the tables from the controller and restarts at its default state. Parameter values
  // set so far are lost, as is any fade in progress.
  void Bind(std::shared_ptr<AnimatorController> c) {
    bound = std::move(c);
    isBound = true;
    // Tells an event pass further up the stack that the tables it was reading are gone, so it must
    // stop.
    ++entries;
    params.clear();
    states.clear();
    transitions.clear();
    current = previous = -1;
    time = previousTime = 0;
    fadeDuration = fadeElapsed = 0;
    fresh = true;
    if (!bound) return;
    const AnimatorController& def = *bound;
    for (size_t i = 0; i < def.parameters.size(); ++i) {
      Param p;
      p.name = def.parameters[i].first;
      p.hash = StringToHash(p.name);
      p.type = def.parameters[i].second;
      float d = def.DefaultOf(i);
      if (p.type == AnimParamType::Float) p.floatValue = d;
      // Defaults are stored as floats, so an Int default is rounded to the nearest whole number:
      // 2.6 becomes 3. Triggers take no default and start unset.
      if (p.type == AnimParamType::Int) p.intValue = static_cast<int>(std::lround(d));
      if (p.type == AnimParamType::Bool) p.boolValue = d != 0;
      params.push_back(std::move(p));
    }
    for (const AnimState& s : def.states) {
      State st;
      st.hash = StringToHash(s.name);
      int sp = def.FindParameter(s.speedParameter);
      // A speed parameter that is missing or not a Float is ignored, leaving the state's own
      // speed. The index fits params because the loop above filled it in the controller's order.
      st.speedParam = sp >= 0 && params[sp].type == AnimParamType::Float ? sp : -1;
      st.eventOrder.resize(s.events.size());
      std::iota(st.eventOrder.begin(), st.eventOrder.end(), 0);
      // The stable sort keeps events with equal times in the order the controller lists them.
      std::stable_sort(st.eventOrder.begin(), st.eventOrder.end(),
                       [&s](int x, int y) { return s.events[x].time < s.events[y].time; });
      states.push_back(std::move(st));
    }
    for (const AnimTransition& t : def.transitions) {
      Transition tr;
      if (!t.from.empty() && t.from != "Any") {
        int from = def.FindState(t.from);
        tr.from = from >= 0 ? from : kNoState;
      }
      tr.to = def.FindState(t.to);
      tr.param = t.parameter.empty() ? -1 : def.FindParameter(t.parameter);
      // With no parameter named, the condition counts as true and only the exit time decides. With
      // a name that doesn't resolve, the transition is disabled, so a typo can't turn it into an
      // unconditional one.
      tr.mode = t.parameter.empty() ? Mode::True : (tr.param < 0 ? Mode::Never : ParseMode(t.mode));
      tr.threshold = t.threshold;
      transitions.push_back(tr);
    }
    // If the default state is not found, FindState's -1 is raised to 0 and the first state is
    // used.
    if (!def.states.empty()) current = std::max(0, def.FindState(def.defaultState));
  }

  // ---- diagnostics ----

  void Warn(const Animator& a, std::string key, const std::string& text) {
    if (warned.insert(std::move(key)).second) Log::Warning("Animator " + a.object().Path() + ": " + text);
  }

  // ---- parameters ----

  Param* Find(std::string_view name) {
    for (Param& p : params)
      if (p.name == name) return &p;
    return nullptr;
  }
  Param* Find(int id) {
    // The first parameter with this hash is taken; ids are compared without looking at names.
    for (Param& p : params)
      if (p.hash == id) return &p;
    return nullptr;
  }

  // The parameter to read or write as `want`, or null (warned once) when there is none.
  template <typename Key>
  Param* Use(const Animator& a, Key key, AnimParamType want) {
    EnsureBound(a);
    Param* p = Find(key);
    if (!p) {
      Warn(a, WarnKey(key), "no parameter " + Describe(key) + (bound ? "" : " (no controller)"));
      return nullptr;
    }
    // Reading a trigger as a bool is allowed, so GetBool can tell whether one is pending without
    // consuming it. SetBool gets the parameter too, but refuses to write it and warns.
    bool triggerAsBool = want == AnimParamType::Bool && p->type == AnimParamType::Trigger;
    if (p->type != want && !triggerAsBool) {
      Warn(a, WarnKey(key),
           "parameter " + Describe(p->name) + " is of type " + TypeWord(p->type) + ", not " + TypeWord(want));
      return nullptr;
    }
    return p;
  }

  // Brings every type to a double so that Holds has one comparison path. A bool or trigger counts
  // as 1 or 0, and thus "greater" with threshold 0.5 holds when it is set.
  double Value(const Param& p) const {
    switch (p.type) {
      case AnimParamType::Float:
        return p.floatValue;
      case AnimParamType::Int:
        return p.intValue;
      default:
        return p.boolValue ? 1.0 : 0.0;
    }
  }

  // ---- states and time ----

  const AnimState& Def(int state) const { return bound->states[state]; }

  double StateSpeed(int state) const {
    double s = Def(state).speed;
    // The parameter multiplies the state's own speed: speed 2 with a parameter value of 0.5 plays
    // at 1. A negative product is not clipped here; Update treats it as standing still.
    if (states[state].speedParam >= 0) s *= params[states[state].speedParam].floatValue;
    return s;
  }

  // Makes `state` current, either cutting to it or fading from the old one. Just one fading state
  // is kept, so entering during a fade drops the older state at once. Re-entering the current
  // state also counts as an entry.
  void Enter(int state, float normalizedTime, float fade) {
    if (fade > 0 && current >= 0) {
      previous = current;
      previousTime = time;
      fadeDuration = fade;
      fadeElapsed = 0;
    } else {
      previous = -1;
      fadeDuration = fadeElapsed = 0;
    }
    current = state;
    const AnimState& s = Def(state);
    double nt = std::isfinite(normalizedTime) ? std::max(0.0f, normalizedTime) : 0.0;
    // A looping state may start beyond its first cycle, but a one-shot state can't start past its
    // end. At length 2, a normalized time of 1.5 becomes 3 seconds when looping and 2 seconds
    // otherwise.
    if (!s.loop) nt = std::min(nt, 1.0);
    time = nt * SafeLength(s);
    fresh = true;
    ++entries;
  }

  AnimatorStateInfo Info(int state, double t) const {
    AnimatorStateInfo info;
    if (state < 0) return info;
    const AnimState& s = Def(state);
    info.name = s.name;
    info.nameHash = states[state].hash;
    info.length = s.length;
    info.loop = s.loop;
    // Not wrapped for loops: 2.5 means halfway through the third cycle.
    info.normalizedTime = static_cast<float>(t / SafeLength(s));
    return info;
  }

  // True while the event pass may go on: no event changed the state, the binding or the
  // animator's life.
  bool Undisturbed(const Animator& a, uint64_t entry) const { return entries == entry && !a.IsDestroyed(); }

  // Calls the event's operation on the first component of the object that has it.
  void Fire(Animator& a, const AnimState& s, const AnimEvent& e) {
    for (const auto& comp : a.object().Components()) {
      if (comp->IsDestroyed() || !comp->Type()) continue;
      const OperationInfo* op = comp->Type()->FindOperation(e.function);
      // A component whose operation has this name but takes another kind of argument is passed
      // over, and the search goes on to the next component.
      if (!op || (op->arg != OpArgKind::None && op->arg != OpArgKind::Float)) continue;
      // The call may add components to the object: nothing here is touched after it.
      op->call(*comp, op->arg == OpArgKind::Float ? OpArg(e.floatParameter) : OpArg());
      return;
    }
    Warn(a, "e:" + e.function,
         "animation event " + Describe(e.function) + " in state " + Describe(s.name) +
             ": no component here has an operation of that name taking nothing or a float");
  }

  // Fires the current state's events with times in (from, to], or [from, to] when
  // `inclusive`; times are unwrapped, so a loop's events repeat every cycle.
  void FireEvents(Animator& a, double from, double to, bool inclusive) {
    const AnimState& s = Def(current);
    if (s.events.empty()) return;
    // Nothing below is touched once an event disturbs the pass (a rebind frees these tables).
    const std::vector<int>& order = states[current].eventOrder;
    const uint64_t entry = entries;
    const double len = SafeLength(s);
    int64_t firstCycle = 0, lastCycle = 0;
    if (s.loop) {
      firstCycle = static_cast<int64_t>(std::floor(from / len));
      lastCycle = static_cast<int64_t>(std::floor(to / len));
      // After a very long step, only the last kMaxEventPasses cycles are played. The window then
      // starts exactly at a cycle boundary, so it must include its lower end or events at time 0
      // of that cycle would be lost.
      if (lastCycle - firstCycle >= kMaxEventPasses) {
        firstCycle = lastCycle - kMaxEventPasses + 1;
        from = static_cast<double>(firstCycle) * len;
        inclusive = true;
      }
    }
    for (int64_t cycle = firstCycle; cycle <= lastCycle; ++cycle) {
      const double base = static_cast<double>(cycle) * len;
      for (int index : order) {
        const AnimEvent& e = s.events[index];
        // Event times outside the state are pulled to its start or end, so they still fire. In a
        // loop of length 1, an event at 0.25 seen in cycle 2 has t = 2.25.
        double t = base + std::clamp(static_cast<double>(e.time), 0.0, len);
        // Excluding the lower end keeps an event that sat exactly at the end of one update from
        // firing again at the start of the next.
        if (t > to || t < from || (t == from && !inclusive)) continue;
        Fire(a, s, e);
        // The handler may have changed state, rebound or destroyed the animator. This check has to
        // come before any further use of s, order or e.
        if (!Undisturbed(a, entry)) return;
      }
    }
  }

  // ---- transitions ----

  bool Holds(const Transition& t) const {
    if (t.mode == Mode::Never) return false;
    if (t.param < 0) return true;  // exit time only
    const double v = Value(params[t.param]);
    const double threshold = t.threshold;
    switch (t.mode) {
      case Mode::True:
        return v != 0;
      case Mode::False:
        return v == 0;
      case Mode::Greater:
        return v > threshold;
      case Mode::Less:
        return v < threshold;
      case Mode::Equals:
        return v == threshold;
      case Mode::NotEqual:
        return v != threshold;
      case Mode::Never:
        break;
    }
    return false;
  }

  // A one-shot state stays ready to exit once it has reached its end. A loop is ready only in the
  // update that crosses a cycle boundary, so if the other condition fails then, the transition
  // waits for the next crossing.
  bool ExitReached(bool loopCycleEnded) const {
    const AnimState& s = Def(current);
    return s.loop ? loopCycleEnded : time >= SafeLength(s) - 1e-6;
  }

  // Takes the first transition whose condition holds; at most one per update.
  void TakeTransition(bool loopCycleEnded) {
    // The first pass looks at any-state transitions and the second at those leaving the current
    // state, so any-state ones win whatever their position in the list. Within a pass, list order
    // decides.
    for (int pass = 0; pass < 2; ++pass) {
      const bool anyPass = pass == 0;
      for (size_t i = 0; i < transitions.size(); ++i) {
        const Transition& t = transitions[i];
        const AnimTransition& def = bound->transitions[i];
        if (t.to < 0 || t.from == kNoState || anyPass != (t.from == kAnyState)) continue;
        if (!anyPass && t.from != current) continue;
        const bool onTrigger = t.param >= 0 && params[t.param].type == AnimParamType::Trigger;
        // An any-state transition whose bool or number stays true would otherwise restart its own
        // target every update. A trigger may restart it, since it is used up by doing so.
        if (anyPass && t.to == current && !onTrigger) continue;
        if (def.hasExitTime && !ExitReached(loopCycleEnded)) continue;
        if (!def.hasExitTime && t.param < 0) continue;  // no condition at all: never on its own
        if (!Holds(t)) continue;
        // The trigger is consumed only when its transition is actually taken; until then it stays
        // pending across updates. It is cleared before Enter, and other triggers are left alone.
        if (onTrigger) params[t.param].boolValue = false;
        // The new state starts at 0; time by which the old state overran its end is not carried
        // over.
        Enter(t.to, 0, def.duration);
        return;
      }
    }
  }

  // ---- the update ----

  void Update(Animator& a, float deltaTime) {
    if (updating) return;  // an event updating its own animator: the outer update goes on
    EnsureBound(a);
    if (current < 0) return;
    updating = true;
    // A zero or negative delta or speed moves nothing and fires no events, but transitions are
    // still checked. Update(0) after SetTrigger can therefore change the state.
    const double move = deltaTime > 0 && a.speed > 0 ? static_cast<double>(deltaTime) * a.speed : 0.0;
    const uint64_t entry = entries;

    // The current state, with its events.
    const AnimState& s = Def(current);
    const double len = SafeLength(s);
    // Negative speeds hold the state in place; it is never played backwards.
    const double step = std::max(0.0, move * StateSpeed(current));
    const double from = time;
    // A one-shot state stops at its length: from 0.95 with a step of 0.1 and length 1 it lands on
    // 1.0. Later updates run from 1.0 to 1.0, so an event at the end does not repeat.
    const double to = s.loop ? from + step : std::min(from + step, len);
    // For a loop of length 1, going from 0.95 to 1.05 moves the floor from 0 to 1, so a cycle has
    // ended.
    const bool loopCycleEnded = s.loop && std::floor(to / len) > std::floor(from / len);
    // Stored before the events fire, so handlers read the new time and a state entered by a
    // handler keeps its own start time.
    time = to;
    if (step > 0) {
      // The entry flag is spent only by a step that really moves. An event at the entry time thus
      // survives paused updates and fires once on the first movement.
      const bool inclusive = fresh;
      fresh = false;
      FireEvents(a, from, to, inclusive);
    }
    // When a handler changed the state or rebound, the rest of the update is skipped: the new
    // state stays at its entry time and transitions wait for the next update. Handlers that only
    // set parameters don't stop it, and their values count in TakeTransition below.
    if (!Undisturbed(a, entry)) {
      updating = false;
      return;
    }

    // The state fading out only moves for the pose.
    if (previous >= 0) {
      const AnimState& p = Def(previous);
      previousTime += std::max(0.0, move * StateSpeed(previous));
      if (!p.loop) previousTime = std::min(previousTime, SafeLength(p));
      // The fade runs on the animator's scaled time, without the speed of either state.
      fadeElapsed += static_cast<float>(move);
      if (fadeElapsed >= fadeDuration) previous = -1;
    }

    TakeTransition(loopCycleEnded);
    updating = false;
  }
};

// ---- Animator -----------------------------------------------------------------------------

Animator::Runtime::Runtime() : impl(std::make_shared<Impl>()) {}

// The setters and getters below all go through Use, which binds if needed and checks the type. On
// a missing or mistyped parameter, setters do nothing and getters return 0 or false, with a single
// warning.
void Animator::SetFloat(std::string_view name, float value) {
  if (auto* p = run->impl->Use(*this, name, AnimParamType::Float)) p->floatValue = value;
}
void Animator::SetFloat(int id, float value) {
  if (auto* p = run->impl->Use(*this, id, AnimParamType::Float)) p->floatValue = value;
}
float Animator::GetFloat(std::string_view name) const {
  auto* p = run->impl->Use(*this, name, AnimParamType::Float);
  return p ? p->floatValue : 0.0f;
}
float Animator::GetFloat(int id) const {
  auto* p = run->impl->Use(*this, id, AnimParamType::Float);
  return p ? p->floatValue : 0.0f;
}

void Animator::SetBool(std::string_view name, bool value) {
  auto* p = run->impl->Use(*this, name, AnimParamType::Bool);
  if (p && p->type == AnimParamType::Bool) p->boolValue = value;
  if (p && p->type == AnimParamType::Trigger)
    run->impl->Warn(*this, WarnKey(name), "parameter " + Describe(name) + " is a trigger: use SetTrigger");
}
void Animator::SetBool(int id, bool value) {
  auto* p = run->impl->Use(*this, id, AnimParamType::Bool);
  if (p && p->type == AnimParamType::Bool) p->boolValue = value;
  if (p && p->type == AnimParamType::Trigger)
    run->impl->Warn(*this, WarnKey(id), "parameter " + Describe(p->name) + " is a trigger: use SetTrigger");
}
bool Animator::GetBool(std::string_view name) const {
  auto* p = run->impl->Use(*this, name, AnimParamType::Bool);
  return p && p->boolValue;
}
bool Animator::GetBool(int id) const {
  auto* p = run->impl->Use(*this, id, AnimParamType::Bool);
  return p && p->boolValue;
}

void Animator::SetInteger(std::string_view name, int value) {
  if (auto* p = run->impl->Use(*this, name, AnimParamType::Int)) p->intValue = value;
}
void Animator::SetInteger(int id, int value) {
  if (auto* p = run->impl->Use(*this, id, AnimParamType::Int)) p->intValue = value;
}
int Animator::GetInteger(std::string_view name) const {
  auto* p = run->impl->Use(*this, name, AnimParamType::Int);
  return p ? p->intValue : 0;
}
int Animator::GetInteger(int id) const {
  auto* p = run->impl->Use(*this, id, AnimParamType::Int);
  return p ? p->intValue : 0;
}

void Animator::SetTrigger(std::string_view name) {
  if (auto* p = run->impl->Use(*this, name, AnimParamType::Trigger)) p->boolValue = true;
}
void Animator::SetTrigger(int id) {
  if (auto* p = run->impl->Use(*this, id, AnimParamType::Trigger)) p->boolValue = true;
}
void Animator::ResetTrigger(std::string_view name) {
  if (auto* p = run->impl->Use(*this, name, AnimParamType::Trigger)) p->boolValue = false;
}
void Animator::ResetTrigger(int id) {
  if (auto* p = run->impl->Use(*this, id, AnimParamType::Trigger)) p->boolValue = false;
}

// Asks without warning, so callers can probe for optional parameters. It matches the name only,
// whatever the type.
bool Animator::HasParameter(std::string_view name) const {
  run->impl->EnsureBound(*this);
  return run->impl->Find(name) != nullptr;
}

// A cross-fade of zero duration: Enter cuts straight to the state and ends any fade in progress.
void Animator::Play(std::string_view state, int layer, float normalizedTime) {
  CrossFade(state, 0, layer, normalizedTime);
}

void Animator::CrossFade(std::string_view state, float duration, int layer, float normalizedTime) {
  run->impl->EnsureBound(*this);
  // There is a single layer, which callers may name as 0 or -1; any other number is refused with a
  // warning.
  if (layer != -1 && layer != 0) {
    run->impl->Warn(*this, "l:" + std::to_string(layer), "there is no layer " + std::to_string(layer));
    return;
  }
  int index = run->impl->bound ? run->impl->bound->FindState(state) : -1;
  if (index < 0) {
    run->impl->Warn(*this, "s:" + std::string(state),
                    "no state " + Describe(state) + (run->impl->bound ? "" : " (no controller)"));
    return;
  }
  // A NaN or infinite duration becomes a cut. A negative one does too, because Enter fades only
  // when the duration is above 0.
  run->impl->Enter(index, normalizedTime, std::isfinite(duration) ? duration : 0);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int /*layer*/) const {
  run->impl->EnsureBound(*this);
  return run->impl->Info(run->impl->current, run->impl->time);
}

bool Animator::IsInTransition(int /*layer*/) const {
  run->impl->EnsureBound(*this);
  return run->impl->previous >= 0;
}

// During a fade this describes the state being left; otherwise `previous` is -1 and Info returns a
// default-constructed result.
AnimatorStateInfo Animator::GetPreviousAnimatorStateInfo(int /*layer*/) const {
  run->impl->EnsureBound(*this);
  return run->impl->Info(run->impl->previous, run->impl->previousTime);
}

// The share of the current state in the blend: 0.1 seconds into a 0.25 second fade gives 0.4, and
// 1 means no fade. The division is sound because `previous` is set only together with a duration
// above 0.
float Animator::GetTransitionWeight(int /*layer*/) const {
  run->impl->EnsureBound(*this);
  if (run->impl->previous < 0) return 1;
  return std::clamp(run->impl->fadeElapsed / run->impl->fadeDuration, 0.0f, 1.0f);
}

void Animator::Rebind() {
  run->impl->Bind(controller);
}

void Animator::Update(float deltaTime) {
  run->impl->Update(*this, deltaTime);
}

void Animator::OnEnable() {
  // In a World without an AnimationSystem, enabling does nothing here, and the animator advances
  // only when Update is called directly.
  if (auto* system = world().GetSystem<AnimationSystem>()) system->Register(*this);
}

void Animator::OnDisable() {
  if (auto* system = world().GetSystem<AnimationSystem>()) system->Unregister(*this);
}

// ---- registration -------------------------------------------------------------------------

float AnimState::ScaleAt(float normalizedTime) const {
  // The curve is a list of (normalized time, scale) keys, expected in ascending time. An empty
  // curve leaves the scale at 1.
  if (scaleCurve.empty()) return 1;
  // Holds the first key's value before the curve starts. The negated comparison also sends a NaN
  // time here.
  if (!(normalizedTime > scaleCurve.front().x)) return scaleCurve.front().y;
  for (size_t i = 1; i < scaleCurve.size(); ++i) {
    const Vec2 a = scaleCurve[i - 1], b = scaleCurve[i];
    if (normalizedTime <= b.x)
      return b.x > a.x ? a.y + (b.y - a.y) * (normalizedTime - a.x) / (b.x - a.x) : b.y;
  }
  // Past the last key its value is held. The time is not wrapped here, so for a loop whose
  // normalized time keeps growing the caller has to wrap it first.
  return scaleCurve.back().y;
}

// RegisterEngineComponents runs this inside RegisterOnce. Rebind is registered as an operation,
// which is the kind of entry Fire looks up, so an animation event can name it; the event pass then
// ends, because Bind bumps `entries`.
void RegisterAnimComponents() {
  Registry::Global()
      .Add<Animator>("Animator")
      .Field("controller", &Animator::controller)
      .Field("avatar", &Animator::avatar)
      .Field("speed", &Animator::speed)
      .Field("applyRootMotion", &Animator::applyRootMotion)
      .Op("Rebind", &Animator::Rebind);
  Registry::Global()
      .Add<FigurePose>("FigurePose")
      .Field("swingDegrees", &FigurePose::swingDegrees)
      .Field("bobHeight", &FigurePose::bobHeight)
      .Field("attackDegrees", &FigurePose::attackDegrees)
      .Field("carryParameter", &FigurePose::carryParameter)
      .Field("carryDegrees", &FigurePose::carryDegrees)
      .Field("fallWhenAnimatorOff", &FigurePose::fallWhenAnimatorOff)
      .Field("fallSeconds", &FigurePose::fallSeconds)
      .Field("riseSeconds", &FigurePose::riseSeconds);
  Registry::Global().Add<ScalePose>("ScalePose");
}

}  // namespace eng
