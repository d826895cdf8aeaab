// PersistentCall loading (checked against the registry) and invocation.
#include "engine/ui/PersistentCall.h"

#include <cstdint>

namespace eng {
namespace {

using nlohmann::json;

// Each phrase completes the sentence "<operation> takes ..." in ReadArg's mismatch message. The
// final return covers a value outside the enum.
const char* KindName(OpArgKind kind) {
  switch (kind) {
    case OpArgKind::None:
      return "no argument";
    case OpArgKind::Int:
      return "an integer";
    case OpArgKind::Float:
      return "a number";
    case OpArgKind::String:
      return "a text";
    case OpArgKind::Object:
      return "an object path";
  }
  return "?";
}

// Reads `arg` for an operation of `kind`; object paths are only checked for shape here and
// returned in `objectPath` to resolve later. False after reporting a mismatch.
bool ReadArg(const json* arg, OpArgKind kind, const std::string& opLabel, OpArg& out, std::string& objectPath,
             FieldContext& ctx) {
  // An explicit JSON null counts the same as a missing "arg" key.
  bool given = arg && !arg->is_null();
  auto mismatch = [&] {
    ctx.Error(opLabel + " takes " + KindName(kind) + ", got " +
              (given ? detail::JsonTypeName(*arg) : "none"));
    return false;
  };
  // Settled before the presence check below, because for this kind a missing argument is the
  // correct form and a present one is the error.
  if (kind == OpArgKind::None) return given ? mismatch() : true;
  if (!given) return mismatch();
  switch (kind) {
    case OpArgKind::Int:
      // JSON booleans are not numbers, so they need their own branch ahead of the integer test:
      // true is stored as 1 and false as 0.
      if (arg->is_boolean()) {
        out = arg->get<bool>() ? 1 : 0;
        return true;
      }
      if (!arg->is_number_integer()) return mismatch();
      {
        // The signedness is tested first because an unsigned value above the int64 range would
        // wrap when read as int64: 18446744073709551615 would become -1 and pass. Compared as
        // uint64, it is refused, as is 3000000000, which exceeds 2147483647.
        bool inRange = arg->is_number_unsigned()
                           ? arg->get<uint64_t>() <= INT32_MAX
                           : arg->get<int64_t>() >= INT32_MIN && arg->get<int64_t>() <= INT32_MAX;
        if (!inRange) {
          ctx.Error(opLabel + " takes an integer; " + arg->dump() + " is out of range");
          return false;
        }
      }
      out = static_cast<int>(arg->get<int64_t>());
      return true;
    case OpArgKind::Float:
      if (!arg->is_number()) return mismatch();
      // Whole numbers are accepted too, so 3 is stored as 3.0f.
      out = arg->get<float>();
      return true;
    case OpArgKind::String:
      if (!arg->is_string()) return mismatch();
      out = arg->get<std::string>();
      return true;
    case OpArgKind::Object:
      // An empty path must be refused here, since Load takes an empty argPath to mean that the
      // operation has no object argument.
      if (!arg->is_string() || arg->get<std::string>().empty()) return mismatch();
      objectPath = arg->get<std::string>();
      return true;
    case OpArgKind::None:
      break;
  }
  return false;
}

}  // namespace

// True means the call was made; whatever the operation itself did is not reported.
bool PersistentCall::Invoke() const {
  if (component == kObjectTarget) {
    Object* o = targetObject.Get();
    if (!o) return false;
    // An argument that is not an int, or is 0, switches the object off; any other int switches it
    // on.
    const int* on = std::get_if<int>(&arg);
    o->SetActive(on && *on != 0);
    return true;
  }
  Component* c = target.Get();
  if (!c || !c->Type()) return false;
  // By name on the live component's own type, so a derived type's override is the one called.
  const OperationInfo* info = c->Type()->FindOperation(op);
  if (!info) return false;
  info->call(*c, arg);
  return true;
}

// Checks run from the cheapest to the latest possible: keys, texts, registry names, argument, then
// objects through callbacks. The first failure before the callbacks ends the load, and fields
// already read stay in `out`.
void FieldTraits<PersistentCall>::Load(PersistentCall& out, const json& j, FieldContext& ctx) {
  if (!j.is_object())
    return ctx.Error("expected a call {\"target\", \"component\", \"op\", \"arg\"}, got " +
                     detail::JsonTypeName(j));
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if (key == "target" || key == "component" || key == "op" || key == "arg") continue;
    FieldScope scope(ctx, "." + key);
    return ctx.Error("unknown key");
  }
  // Success is judged by `dst` being non-empty at the end, so each destination must be empty
  // before the call.
  auto readText = [&](const char* key, std::string& dst) {
    FieldScope scope(ctx, std::string(".") + key);
    if (!j.contains(key)) {
      ctx.Error("missing");
    } else if (!j[key].is_string()) {
      ctx.Error("expected a text, got " + detail::JsonTypeName(j[key]));
    } else if (j[key].get<std::string>().empty()) {
      ctx.Error("is empty");
    } else {
      dst = j[key].get<std::string>();
    }
    return !dst.empty();
  };
  std::string targetPath;
  // The || stops at the first bad text, so one call reports only one of them.
  if (!readText("target", targetPath) || !readText("component", out.component) || !readText("op", out.op))
    return;

  if (out.component == PersistentCall::kObjectTarget) {
    if (out.op != PersistentCall::kSetActive) {
      FieldScope scope(ctx, ".op");
      return ctx.Error("Object has no operation \"" + out.op + "\" (only SetActive)");
    }
    // ReadArg fills a path only for the Object kind, and SetActive is read as Int.
    std::string unused;
    {
      FieldScope scope(ctx, ".arg");
      if (!ReadArg(j.contains("arg") ? &j["arg"] : nullptr, OpArgKind::Int, "Object.SetActive", out.arg, unused,
                   ctx))
        return;
    }
    // The callback writes through this pointer, so `out` must not move before the target is
    // resolved.
    PersistentCall* call = &out;
    FieldScope scope(ctx, ".target");
    ctx.ResolveObject(targetPath, [call](Object& o) { call->targetObject = Ref<Object>(&o); });
    return;
  }

  // Everything but the objects is known now: report it against the field that is wrong.
  const TypeInfo* type = Registry::Global().Find(out.component);
  if (!type) {
    FieldScope scope(ctx, ".component");
    return ctx.Error("unknown component type \"" + out.component + "\"");
  }
  const OperationInfo* info = type->FindOperation(out.op);
  if (!info) {
    FieldScope scope(ctx, ".op");
    return ctx.Error(out.component + " has no operation \"" + out.op + "\"");
  }
  std::string argPath;
  {
    FieldScope scope(ctx, ".arg");
    if (!ReadArg(j.contains("arg") ? &j["arg"] : nullptr, info->arg, out.component + "." + out.op, out.arg,
                 argPath, ctx))
      return;
  }

  // The vector of calls is sized before its elements load, so `out` keeps its address.
  PersistentCall* call = &out;
  // The target callback can report an error of its own, so the context must still exist when it
  // runs.
  FieldContext* c = &ctx;
  {
    FieldScope scope(ctx, ".target");
    ctx.ResolveObject(targetPath, [call, c, targetPath](Object& o) {
      Component* comp = o.GetComponentByTypeName(call->component);
      if (!comp) return c->Error("object " + targetPath + " has no " + call->component + " component");
      call->target = Ref<Component>(comp);
    });
  }
  // Non-empty only when the operation takes an object; the other kinds were stored in `out.arg` by
  // ReadArg.
  if (!argPath.empty()) {
    FieldScope scope(ctx, ".arg");
    ctx.ResolveObject(argPath, [call](Object& o) { call->arg = Ref<Object>(&o); });
  }
}

// The argument is remapped only when it currently holds an object reference; numbers and texts are
// copied as they are.
void FieldTraits<PersistentCall>::Remap(PersistentCall& call, const RefRemap& remap) {
  FieldTraits<Ref<Component>>::Remap(call.target, remap);
  FieldTraits<Ref<Object>>::Remap(call.targetObject, remap);
  if (auto* object = std::get_if<Ref<Object>>(&call.arg)) FieldTraits<Ref<Object>>::Remap(*object, remap);
}

json FieldTraits<PersistentCall>::Save(const PersistentCall& call, SaveContext& ctx) {
  json out = json::object();
  out["target"] = FieldTraits<Ref<Component>>::Save(call.target, ctx);
  out["component"] = call.component;
  out["op"] = call.op;
  // If the argument holds none of these four types, no "arg" key is written, which is the form
  // Load requires for an operation taking nothing. A flag loaded from true is written as 1, which
  // loads back to the same value.
  if (auto* i = std::get_if<int>(&call.arg))
    out["arg"] = *i;
  else if (auto* f = std::get_if<float>(&call.arg))
    out["arg"] = *f;
  else if (auto* text = std::get_if<std::string>(&call.arg))
    out["arg"] = *text;
  else if (auto* object = std::get_if<Ref<Object>>(&call.arg))
    out["arg"] = FieldTraits<Ref<Object>>::Save(*object, ctx);
  return out;
}

}  // namespace eng
