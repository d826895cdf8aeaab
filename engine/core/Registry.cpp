/*
 * Keeps the table of component types and turns JSON scene values into typed fields and back.
 * Registration fills one owning list plus two lookup maps, by name and by C++ type, and inherited
 * members are found by walking the chain of base pointers. Loading goes from a record's field list
 * to each field's own loader, which uses the number readers here; problems are reported through
 * the FieldContext while loading carries on.
 */
#include "engine/core/Registry.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <set>
#include <sstream>

#include "engine/core/Log.h"

namespace eng {

Registry& Registry::Global() {
  static Registry* registry = new Registry();  // lives for the process; types never unregister
  return *registry;
}

void Registry::Insert(std::unique_ptr<TypeInfo> info) {
  if (byName.count(info->name)) {
    Log::Error("component type " + info->name + " is registered twice; the second registration is ignored");
    return;
  }
  // Both maps hold plain pointers into objects owned by the types list. They are filled before the
  // move, which leaves info empty, and stay valid when the vector grows because only the
  // unique_ptrs relocate.
  byName[info->name] = info.get();
  byType[info->type] = info.get();
  types.push_back(std::move(info));
}

const TypeInfo* Registry::Find(std::string_view name) const {
  auto it = byName.find(std::string(name));
  return it == byName.end() ? nullptr : it->second;
}

// TypeBuilder::Base stores this result, so a base type must be registered before the types that
// inherit from it; otherwise their base stays null.
const TypeInfo* Registry::Find(std::type_index type) const {
  auto it = byType.find(type);
  return it == byType.end() ? nullptr : it->second;
}

// Searches the type itself before its bases, so a derived field hides a base field of the same
// name.
const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const auto& f : t->fields)
      if (f.name == fieldName) return &f;
  return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view opName) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const auto& o : t->operations)
      if (o.name == opName) return &o;
  return nullptr;
}

// Visits base fields first, and does not skip a base field that a derived one hides.
void TypeInfo::ForEachField(const std::function<void(const FieldInfo&)>& fn) const {
  if (base) base->ForEachField(fn);
  for (const auto& f : fields) fn(f);
}

void RegisterOnce(const char* key, const std::function<void()>& fn) {
  static std::set<std::string> done;
  // The key is recorded before fn runs, so a nested call with the same key does nothing.
  if (done.insert(key).second) fn();
}

namespace detail {

std::string JsonTypeName(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "an integer";
    case nlohmann::json::value_t::number_float:
      return "a number";
    case nlohmann::json::value_t::string:
      return "a text";
    case nlohmann::json::value_t::array:
      return "a list";
    case nlohmann::json::value_t::object:
      return "a record";
    default:
      return "an unknown value";
  }
}

bool ReadInt(const nlohmann::json& j, int& out) {
  // Unsigned values need their own branch because is_number_integer is also true for them:
  // 18446744073709551615 read as int64_t would become -1 and pass the range check below.
  if (j.is_number_unsigned()) {
    const auto v = j.get<uint64_t>();
    if (v > static_cast<uint64_t>(INT32_MAX)) return false;
    out = static_cast<int>(v);
    return true;
  }
  if (!j.is_number_integer()) return false;
  const auto v = j.get<int64_t>();
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

bool ReadFloat(const nlohmann::json& j, float& out) {
  if (!j.is_number()) return false;
  const double v = j.get<double>();
  if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) return false;
  out = static_cast<float>(v);
  return true;
}

// Reports its own error, so callers just stop on false. Elements before a bad one are already
// written to out, which is why callers pass a temporary array.
bool ReadFloats(const nlohmann::json& j, float* out, size_t n, FieldContext& ctx) {
  if (!j.is_array() || j.size() != n) {
    ctx.Error("expected a list of " + std::to_string(n) + " numbers, got " + JsonTypeName(j));
    return false;
  }
  for (size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) {
      ctx.Error("expected a list of " + std::to_string(n) + " numbers");
      return false;
    }
    if (!ReadFloat(j[i], out[i])) {
      ctx.Error("number out of the float range");
      return false;
    }
  }
  return true;
}

// Expects j to be an object, since it.key() throws for arrays. Fields absent from j keep their
// current value.
void LoadRecord(const std::vector<FieldInfo>& fields, void* record, const nlohmann::json& j,
                FieldContext& ctx) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    const FieldInfo* field = nullptr;
    for (const auto& f : fields)
      if (f.name == it.key()) field = &f;
    FieldScope scope(ctx, "." + it.key());
    if (!field)
      ctx.Error("unknown field");
    else
      field->load(record, it.value(), ctx);
  }
}

nlohmann::json SaveRecord(const std::vector<FieldInfo>& fields, const void* record, SaveContext& ctx) {
  // Starting from an object makes a record without fields save as {} and not null.
  nlohmann::json out = nlohmann::json::object();
  for (const auto& f : fields) out[f.name] = f.save(record, ctx);
  return out;
}

bool InRange(float value, FieldRange range) {
  return value >= range.low && value <= range.high;
}

bool InRange(const Vec3& value, FieldRange range) {
  return InRange(value.x, range) && InRange(value.y, range) && InRange(value.z, range);
}

std::string DescribeRange(FieldRange range) {
  // A stream prints 10000 as "10000", where std::to_string would give "10000.000000".
  std::ostringstream out;
  out << range.low << " and " << range.high;
  return out.str();
}

}  // namespace detail

void FieldTraits<Color>::Load(Color& out, const nlohmann::json& j, FieldContext& ctx) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      // Reads two hex digits at i as 0 to 255, or -1 if either is not a digit. "#ff8000" gives
      // 255, 128, 0 and the default alpha 255, stored as 1, about 0.502, 0 and 1.
      auto hex = [&](size_t i) -> int {
        int v = 0;
        for (size_t k = i; k < i + 2; ++k) {
          char ch = s[k];
          v *= 16;
          if (ch >= '0' && ch <= '9')
            v += ch - '0';
          else if (ch >= 'a' && ch <= 'f')
            v += ch - 'a' + 10;
          else if (ch >= 'A' && ch <= 'F')
            v += ch - 'A' + 10;
          else
            return -1;
        }
        return v;
      };
      int r = hex(1), g = hex(3), b = hex(5), a = s.size() == 9 ? hex(7) : 255;
      if (r >= 0 && g >= 0 && b >= 0 && a >= 0) {
        out = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
        return;
      }
    }
    return ctx.Error("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"" + s + "\"");
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // The fourth value stays 1, fully opaque, when the list has only three numbers.
    float v[4] = {1, 1, 1, 1};
    if (!detail::ReadFloats(j, v, j.size(), ctx)) return;
    out = {v[0], v[1], v[2], v[3]};
    return;
  }
  ctx.Error("expected a colour, got " + detail::JsonTypeName(j));
}

}  // namespace eng
