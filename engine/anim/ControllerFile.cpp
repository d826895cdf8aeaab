// Controller files: parsing and checking of assets/animators/<name>.json. Every problem is
// reported with the file and the place in it ("states[2].events[0].time"); the first problem
// found is the one reported. Depends on: anim/Animator.h, assets (Assets, ReadJsonFile).
#include "engine/anim/ControllerFile.h"

#include <cmath>
#include <initializer_list>
#include <string_view>

#include "engine/assets/Assets.h"

namespace eng {

namespace {

using nlohmann::json;

// Builds an AnimatorController from JSON and refuses the whole file when one check fails.
// LoadAnimatorController reads the JSON; ParseAnimatorController walks it in a fixed order
// (parameters, states, transitions, default state) because later sections look up names stored by
// earlier ones. JSON records are wrapped in a Record, which type-checks keys and knows its place
// in the file, and one shared Problems object keeps the error text. ReadParameter, ReadState and
// ReadTransition add to the controller only after their own checks pass.
struct ParamTypeName {
  const char* name;
  AnimParamType type;
};
constexpr ParamTypeName kParamTypes[] = {{"float", AnimParamType::Float},
                                         {"int", AnimParamType::Int},
                                         {"bool", AnimParamType::Bool},
                                         {"trigger", AnimParamType::Trigger}};

// Which condition modes make sense for each parameter type.
bool ModeFits(AnimParamType type, std::string_view mode) {
  switch (type) {
    case AnimParamType::Float:
      return mode == "greater" || mode == "less";
    case AnimParamType::Int:
      return mode == "greater" || mode == "less" || mode == "equals" || mode == "notEqual";
    case AnimParamType::Bool:
      return mode == "true" || mode == "false";
    case AnimParamType::Trigger:
      return mode == "trigger" || mode == "true";
  }
  return false;
}

// Wording for error messages only. It has to be kept in step with ModeFits, which makes the actual
// decision.
const char* ModesFor(AnimParamType type) {
  switch (type) {
    case AnimParamType::Float:
      return "greater or less";
    case AnimParamType::Int:
      return "greater, less, equals or notEqual";
    case AnimParamType::Bool:
      return "true or false";
    case AnimParamType::Trigger:
      return "trigger or true";
  }
  return "";
}

// Keeps the first problem; later checks still run but cannot overwrite it.
class Problems {
 public:
  explicit Problems(const std::string& inLabel) : label(inLabel) {}
  // Returns false so that a check can report and bail out in one statement. With label "a.json",
  // where "states[0].speed" and problem "must not be negative", the message is "a.json:
  // states[0].speed: must not be negative"; an empty where drops the middle part.
  bool Fail(const std::string& where, const std::string& problem) {
    if (message.empty()) message = label + ": " + (where.empty() ? "" : where + ": ") + problem;
    return false;
  }
  bool Ok() const { return message.empty(); }
  const std::string& Message() const { return message; }

 private:
  // Held by reference, so the label must outlive this object; ParseAnimatorController's own
  // parameter does.
  const std::string& label;
  std::string message;
};

// One JSON record of the file and where it sits, with typed reads of its keys.
class Record {
 public:
  Record(const json& inValue, std::string inWhere, Problems& inProblems)
      : value(inValue), where(std::move(inWhere)), problems(inProblems) {}

  // Has to succeed before OnlyKeys runs: nlohmann-json throws when key() is asked of an array
  // element. Callers get this order from the short-circuiting || and &&.
  bool IsRecord() const {
    if (value.is_object()) return true;
    return problems.Fail(where, "expected a record, got " + detail::JsonTypeName(value));
  }
  // Rejecting unknown keys turns a misspelt optional key into an error; otherwise it would read as
  // absent and the default would silently apply.
  bool OnlyKeys(std::initializer_list<std::string_view> allowed) const {
    for (auto it = value.begin(); it != value.end(); ++it) {
      bool known = false;
      for (std::string_view k : allowed) known = known || k == it.key();
      if (!known) return problems.Fail(At(it.key()), "unknown key");
    }
    return true;
  }
  bool Has(const char* key) const { return value.contains(key); }
  const std::string& Where() const { return where; }
  // Inside "states[2]" the key "length" becomes "states[2].length"; at the root, where the place
  // is empty, it stays "length".
  std::string At(std::string_view key) const {
    return where.empty() ? std::string(key) : where + "." + std::string(key);
  }
  // The key must be present, since at() throws on a missing one; the reads below test Has first.
  const json& Get(const char* key) const { return value.at(key); }

  // An absent optional key leaves out untouched, so the caller's initial value serves as the
  // default. A required text must be both present and non-empty.
  bool Text(const char* key, std::string& out, bool required) const {
    if (!Has(key)) return required ? problems.Fail(At(key), "missing") : true;
    const json& j = Get(key);
    if (!j.is_string()) return problems.Fail(At(key), "expected a text, got " + detail::JsonTypeName(j));
    out = j.get<std::string>();
    if (required && out.empty()) return problems.Fail(At(key), "must not be empty");
    return true;
  }
  bool Number(const char* key, float& out) const {
    if (!Has(key)) return true;
    const json& j = Get(key);
    if (!j.is_number()) return problems.Fail(At(key), "expected a number, got " + detail::JsonTypeName(j));
    double v = j.get<double>();
    // The limit sits just under the largest float (about 3.4e38), so a finite double such as 1e39
    // is reported instead of being narrowed out of range.
    if (!std::isfinite(v) || std::fabs(v) > 3.0e38) return problems.Fail(At(key), "number out of range");
    out = static_cast<float>(v);
    return true;
  }
  bool Flag(const char* key, bool& out) const {
    if (!Has(key)) return true;
    const json& j = Get(key);
    if (!j.is_boolean())
      return problems.Fail(At(key), "expected true or false, got " + detail::JsonTypeName(j));
    out = j.get<bool>();
    return true;
  }
  // An optional list; absent reads as empty.
  const json* List(const char* key) const {
    // Null is kept for the wrong type, so callers can tell a failure from an absent list and loop
    // over the latter zero times.
    if (!Has(key)) return &kEmpty;
    const json& j = Get(key);
    if (!j.is_array()) {
      problems.Fail(At(key), "expected a list, got " + detail::JsonTypeName(j));
      return nullptr;
    }
    return &j;
  }

 private:
  // Shared and static, so the pointer List returns for an absent key stays valid after the Record
  // is gone.
  static inline const json kEmpty = json::array();
  const json& value;
  std::string where;
  Problems& problems;
};

std::string Indexed(const char* list, size_t i) {
  return std::string(list) + "[" + std::to_string(i) + "]";
}

bool ReadParameter(const Record& r, AnimatorController& c, Problems& problems) {
  if (!r.IsRecord() || !r.OnlyKeys({"name", "type", "default"})) return false;
  std::string name, typeName;
  if (!r.Text("name", name, true) || !r.Text("type", typeName, true)) return false;
  // Names must be unique because FindParameter identifies a parameter by name alone. The check
  // runs before this one is added, so it sees only earlier entries.
  if (c.FindParameter(name) >= 0)
    return problems.Fail(r.At("name"), "parameter \"" + name + "\" is declared twice");
  const ParamTypeName* type = nullptr;
  for (const auto& t : kParamTypes)
    if (typeName == t.name) type = &t;
  if (!type)
    return problems.Fail(r.At("type"), "unknown type \"" + typeName + "\" (float, int, bool or trigger)");
  float value = 0;
  if (r.Has("default")) {
    const json& d = r.Get("default");
    switch (type->type) {
      case AnimParamType::Float:
        if (!r.Number("default", value)) return false;
        break;
      case AnimParamType::Int:
        // Defaults are stored as floats, which hold every integer exactly up to 2^24. 16777216 is
        // accepted; 16777217 would round to 16777216, so it is refused.
        if (!d.is_number_integer() || std::abs(d.get<int64_t>()) > (1 << 24))
          return problems.Fail(r.At("default"), "expected an integer (at most 2^24 either way)");
        value = static_cast<float>(d.get<int64_t>());
        break;
      case AnimParamType::Bool: {
        bool b = false;
        if (!r.Flag("default", b)) return false;
        value = b ? 1.0f : 0.0f;
        break;
      }
      case AnimParamType::Trigger:
        // An explicit false is tolerated and leaves value at 0; true or a non-boolean is an error.
        if (!d.is_boolean() || d.get<bool>())
          return problems.Fail(r.At("default"), "a trigger starts unset (false)");
        break;
    }
  }
  c.AddParameter(std::move(name), type->type, value);
  return true;
}

bool ReadEvent(const Record& r, const AnimState& state, AnimEvent& out, Problems& problems) {
  if (!r.IsRecord() || !r.OnlyKeys({"time", "function", "floatParameter"})) return false;
  if (!r.Has("time")) return problems.Fail(r.At("time"), "missing");
  if (!r.Number("time", out.time) || !r.Text("function", out.function, true) ||
      !r.Number("floatParameter", out.floatParameter))
    return false;
  // Both ends are allowed: in a 1.5 s state, 0 and 1.5 pass and 1.6 fails. The state's length must
  // be read and checked beforehand, as ReadState does ahead of its event loop.
  if (out.time < 0 || out.time > state.length)
    return problems.Fail(r.At("time"),
                         "outside the state (0 to its length, " + std::to_string(state.length) + " s)");
  return true;
}

bool ReadState(const Record& r, AnimatorController& c, Problems& problems) {
  if (!r.IsRecord() || !r.OnlyKeys({"name", "length", "loop", "speed", "speedParameter", "events", "scale"}))
    return false;
  AnimState s;
  if (!r.Text("name", s.name, true) || !r.Number("length", s.length) || !r.Flag("loop", s.loop) ||
      !r.Number("speed", s.speed) || !r.Text("speedParameter", s.speedParameter, false))
    return false;
  if (c.FindState(s.name) >= 0)
    return problems.Fail(r.At("name"), "state \"" + s.name + "\" is declared twice");
  if (!(s.length > 0)) return problems.Fail(r.At("length"), "must be more than 0 seconds");
  if (s.speed < 0) return problems.Fail(r.At("speed"), "must not be negative");
  // This lookup is why parameters are parsed before states. An absent or empty name means no speed
  // parameter.
  if (!s.speedParameter.empty()) {
    int p = c.FindParameter(s.speedParameter);
    if (p < 0 || c.parameters[p].second != AnimParamType::Float)
      return problems.Fail(r.At("speedParameter"), "no float parameter \"" + s.speedParameter + "\"");
  }
  const json* events = r.List("events");
  if (!events) return false;
  for (size_t i = 0; i < events->size(); ++i) {
    AnimEvent e;
    // Places nest through At and Indexed, giving for example "states[2].events[0]", to which
    // ReadEvent's own keys are appended.
    if (!ReadEvent(Record((*events)[i], r.At(Indexed("events", i)), problems), s, e, problems)) return false;
    s.events.push_back(std::move(e));
  }
  const json* scale = r.List("scale");
  if (!scale) return false;
  for (size_t i = 0; i < scale->size(); ++i) {
    const json& key = (*scale)[i];
    const std::string where = r.At(Indexed("scale", i));
    if (!key.is_array() || key.size() != 2 || !key[0].is_number() || !key[1].is_number())
      return problems.Fail(where, "expected [normalised time, factor]");
    Vec2 k{key[0].get<float>(), key[1].get<float>()};
    if (!std::isfinite(k.x) || !std::isfinite(k.y) || k.x < 0 || k.x > 1)
      return problems.Fail(where, "the time must lie in 0..1 and both numbers be finite");
    // Equal times pass, so keys at 0.3 and 0.3 may follow each other; 0.3 followed by 0.2 is
    // refused.
    if (!s.scaleCurve.empty() && k.x < s.scaleCurve.back().x)
      return problems.Fail(where, "keys must be in time order");
    s.scaleCurve.push_back(k);
  }
  c.states.push_back(std::move(s));
  return true;
}

bool ReadTransition(const Record& r, AnimatorController& c, Problems& problems) {
  if (!r.IsRecord() ||
      !r.OnlyKeys({"from", "to", "parameter", "mode", "threshold", "duration", "hasExitTime"}))
    return false;
  AnimTransition t;
  // A transition without "from" applies to any state. When the key is present it must be
  // non-empty, and "Any" skips the state lookup below.
  t.from = "Any";
  if ((r.Has("from") && !r.Text("from", t.from, true)) || !r.Text("to", t.to, true) ||
      !r.Text("parameter", t.parameter, false) || !r.Text("mode", t.mode, false) ||
      !r.Number("threshold", t.threshold) || !r.Number("duration", t.duration) ||
      !r.Flag("hasExitTime", t.hasExitTime))
    return false;
  if (t.from != "Any" && c.FindState(t.from) < 0)
    return problems.Fail(r.At("from"), "no state \"" + t.from + "\"");
  // All states are already stored by now, so a transition may name any of them, whatever their
  // order in the file.
  if (c.FindState(t.to) < 0) return problems.Fail(r.At("to"), "no state \"" + t.to + "\"");
  if (t.duration < 0) return problems.Fail(r.At("duration"), "must not be negative");
  // Without a parameter the only thing left to trigger the transition is the end of the state, so
  // hasExitTime becomes mandatory. With a parameter, hasExitTime is optional and the mode must
  // suit the parameter's type.
  if (t.parameter.empty()) {
    if (!t.mode.empty()) return problems.Fail(r.At("mode"), "a mode needs a parameter");
    if (!t.hasExitTime) return problems.Fail(r.Where(), "needs a parameter condition or hasExitTime");
  } else {
    int p = c.FindParameter(t.parameter);
    if (p < 0) return problems.Fail(r.At("parameter"), "no parameter \"" + t.parameter + "\"");
    AnimParamType type = c.parameters[p].second;
    if (t.mode.empty()) return problems.Fail(r.At("mode"), std::string("missing (") + ModesFor(type) + ")");
    if (!ModeFits(type, t.mode))
      return problems.Fail(r.At("mode"), "\"" + t.mode + "\" does not apply to \"" + t.parameter + "\" (" +
                                             ModesFor(type) + ")");
  }
  c.transitions.push_back(std::move(t));
  return true;
}

}  // namespace

std::shared_ptr<AnimatorController> ParseAnimatorController(const json& file, const std::string& name,
                                                            const std::string& label, std::string& error) {
  Problems problems(label);
  auto c = std::make_shared<AnimatorController>();
  c->name = name;
  Record root(file, "", problems);
  // From here on ok gates each step: once it is false, the later lists are not fetched and the
  // loops do not run, so the null list pointers are never dereferenced.
  bool ok = root.IsRecord() && root.OnlyKeys({"parameters", "states", "transitions", "defaultState"});

  // Parameters first: states and transitions refer to them.
  const json* params = ok ? root.List("parameters") : nullptr;
  ok = ok && params;
  for (size_t i = 0; ok && i < params->size(); ++i)
    ok = ReadParameter(Record((*params)[i], Indexed("parameters", i), problems), *c, problems);

  const json* states = ok ? root.List("states") : nullptr;
  ok = ok && states;
  // Also protects the front() call below, which needs at least one state.
  if (ok && states->empty()) ok = problems.Fail("states", "a controller needs at least one state");
  for (size_t i = 0; ok && i < states->size(); ++i)
    ok = ReadState(Record((*states)[i], Indexed("states", i), problems), *c, problems);

  const json* transitions = ok ? root.List("transitions") : nullptr;
  ok = ok && transitions;
  for (size_t i = 0; ok && i < transitions->size(); ++i)
    ok = ReadTransition(Record((*transitions)[i], Indexed("transitions", i), problems), *c, problems);

  if (ok) {
    // The first state in the file is the fallback; a "defaultState" key overrides it and must name
    // an existing state.
    c->defaultState = c->states.front().name;
    ok = !root.Has("defaultState") || root.Text("defaultState", c->defaultState, true);
    if (ok && c->FindState(c->defaultState) < 0)
      ok = problems.Fail("defaultState", "no state \"" + c->defaultState + "\"");
  }
  // The caller's error text is written only on failure, and the partly filled controller is
  // dropped with its last shared pointer.
  if (!ok || !problems.Ok()) {
    error = problems.Message();
    return nullptr;
  }
  return c;
}

std::shared_ptr<AnimatorController> LoadAnimatorController(Assets& assets, const std::string& name,
                                                           std::string& error) {
  auto path = assets.Root() / "animators" / (name + ".json");
  std::string label = path.string();
  auto j = ReadJsonFile(path, label, error);
  if (!j) return nullptr;
  return ParseAnimatorController(*j, name, label, error);
}

}  // namespace eng
