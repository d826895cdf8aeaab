// PersistentCall: one call written in scene data, a registered operation of a component with
// an optional argument:
//   {"target": "/Object/Path", "component": "TypeName", "op": "Operation", "arg": 3}
// `arg` is an integer (true/false too, for operations taking a bool), a number, a text, or
// an object path when the operation takes an object; it is left out for operations taking
// nothing. Loading checks the type, the operation and the argument against the registry
// and then, once every object of the file exists, the target object and its component;
// each problem is a scene error naming the file, object path and field. The target is held
// by handle, so a call whose component has since been destroyed is skipped, never made on a
// dead object. Instantiate remaps targets and object arguments inside the copied tree.
// The component name "Object" stands for the target object itself, whose one operation is
// "SetActive" with true or false: scene data switches panels and models on and off directly.
// Depends on: core (Object, Ref), core/Registry.
#pragma once

#include <string>

#include "engine/core/Object.h"
#include "engine/core/Registry.h"

namespace eng {

struct PersistentCall {
  static constexpr const char* kObjectTarget = "Object";
  static constexpr const char* kSetActive = "SetActive";

  Ref<Component> target;
  Ref<Object> targetObject;  // set instead of `target` for an "Object" call
  std::string component;     // registered type name (or "Object"), as written
  std::string op;
  OpArg arg;  // an object argument whose object is gone arrives as nullptr

  // Makes the call; false, doing nothing, when the target component is gone.
  bool Invoke() const;
};

template <>
struct FieldTraits<PersistentCall> {
  static void Load(PersistentCall& out, const nlohmann::json& j, FieldContext& ctx);
  static void Remap(PersistentCall& call, const RefRemap& remap);
  static nlohmann::json Save(const PersistentCall& call, SaveContext& ctx);
  static FieldShape Shape() { return detail::ShapeOf(FieldShape::Kind::Call); }
};

}  // namespace eng
