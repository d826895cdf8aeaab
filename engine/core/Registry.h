// Registry: every component type registers once with its name, a factory, its data fields and
// its public operations. Scene data sets fields by name; buttons, animation events and
// delayed calls reach operations by name. Field kinds are described by FieldTraits<T>:
// bool, int, float, string, vectors, quaternions (Euler degrees), colours, enums, Refs to
// objects and components (object paths), assets and templates (asset names), arrays and
// nested records (types with a static Describe). Each kind reads its scene data (Load), writes
// it back (Save) and states its shape (Shape), so tools and tests can compare and write fields
// without knowing their C++ types. Depends on: core, nlohmann-json.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/core/Object.h"

namespace eng {

class World;

// The argument of an operation bound in scene data.
enum class OpArgKind { None, Int, Float, String, Object };
using OpArg = std::variant<std::monostate, int, float, std::string, Ref<Object>>;

// Old target (Object* or Component*) to its copy, for Instantiate.
using RefRemap = std::unordered_map<const void*, Handle>;

// What a field loader needs from the file being loaded.
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  // Reports a problem with the current field; the load fails.
  virtual void Error(const std::string& message) = 0;
  // Resolves an object path once every object of the file exists, then calls `apply` with the
  // object (never null: an unresolved path is reported as an error instead).
  virtual void ResolveObject(const std::string& path, std::function<void(Object&)> apply) = 0;
  virtual World& GetWorld() = 0;

 private:
  friend class FieldScope;
  // Narrows the error location to a sub-field ("sounds[2].clip"); only through a FieldScope,
  // so that no way out of a loader leaves the location narrowed.
  virtual void PushField(const std::string& name) = 0;
  virtual void PopField() = 0;
};

// What a field writer needs: how scene data names objects and assets.
class SaveContext {
 public:
  virtual ~SaveContext() = default;
  // The path scene data would name `object` by.
  virtual std::string PathOf(const Object& object) = 0;
  // The name of an asset of `type`; empty for one that has no name.
  virtual std::string AssetName(std::type_index type, const void* asset) = 0;
};

// Narrows a FieldContext's error location to a sub-field for as long as it lives.
class FieldScope {
 public:
  FieldScope(FieldContext& inCtx, const std::string& name) : ctx(inCtx) { ctx.PushField(name); }
  ~FieldScope() { ctx.PopField(); }
  FieldScope(const FieldScope&) = delete;
  FieldScope& operator=(const FieldScope&) = delete;

 private:
  FieldContext& ctx;
};

template <typename T, typename = void>
struct FieldTraits;  // specialised per kind below

struct FieldInfo;

// The shape of a field's scene data, as FieldTraits<T>::Shape states it.
struct FieldShape {
  enum class Kind {
    Bool,
    Int,
    Float,
    Text,
    Vec2,
    Vec3,
    Rotation,
    Color,
    Enum,
    ObjectRef,
    ComponentRef,
    Asset,
    List,
    Record,
    Call
  };
  Kind kind = Kind::Int;
  // Enum: the value names, in value order (none: plain integers).
  const char* const* enumNames = nullptr;
  size_t enumCount = 0;
  // ComponentRef: whether a component is of the field's type.
  std::function<bool(const Component&)> accepts;
  // Asset: the asset type.
  std::type_index asset = std::type_index(typeid(void));
  // List: the shape of an element. Record: its fields.
  std::function<FieldShape()> element;
  std::function<const std::vector<FieldInfo>&()> fields;
};

// Bounds a number field (or each component of a vector field) must lie within.
struct FieldRange {
  float low;
  float high;
};

struct FieldInfo {
  std::string name;
  std::function<void(void* record, const nlohmann::json& value, FieldContext& ctx)> load;
  std::function<void(void* record, const RefRemap& remap)> remap;  // may be empty
  // The field's value as scene data would state it.
  std::function<nlohmann::json(const void* record, SaveContext& ctx)> save;
  std::function<FieldShape()> shape;
};

template <typename R>
class RecordBuilder {
 public:
  explicit RecordBuilder(std::vector<FieldInfo>& inFields) : fields(inFields) {}
  template <typename F>
  RecordBuilder& Field(std::string name, F R::*member);

 private:
  std::vector<FieldInfo>& fields;
};

struct OperationInfo {
  std::string name;
  OpArgKind arg = OpArgKind::None;
  std::function<void(Component&, const OpArg&)> call;
};

struct TypeInfo {
  std::string name;
  std::type_index type = std::type_index(typeid(void));
  std::function<std::unique_ptr<Component>()> create;
  std::function<std::unique_ptr<Component>(const Component&)> clone;  // empty: not copyable
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  const TypeInfo* base = nullptr;  // fields and operations are inherited from here

  const FieldInfo* FindField(std::string_view fieldName) const;
  const OperationInfo* FindOperation(std::string_view opName) const;
  void ForEachField(const std::function<void(const FieldInfo&)>& fn) const;
};

template <typename T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& inInfo) : info(inInfo) {}
  // Component fields receive the Component* as their record and cast it to the owner.
  template <typename F, typename Owner>
  TypeBuilder& Field(std::string name, F Owner::*member) {
    static_assert(std::is_base_of_v<Component, Owner>);
    std::vector<FieldInfo> one;
    RecordBuilder<Owner>(one).Field(std::move(name), member);
    FieldInfo f = std::move(one.front());
    auto load = f.load;
    f.load = [load](void* rec, const nlohmann::json& j, FieldContext& ctx) {
      load(static_cast<Owner*>(static_cast<Component*>(rec)), j, ctx);
    };
    auto save = f.save;
    f.save = [save](const void* rec, SaveContext& ctx) {
      return save(static_cast<const Owner*>(static_cast<const Component*>(rec)), ctx);
    };
    if (f.remap) {
      auto remap = f.remap;
      f.remap = [remap](void* rec, const RefRemap& m) {
        remap(static_cast<Owner*>(static_cast<Component*>(rec)), m);
      };
    }
    info.fields.push_back(std::move(f));
    return *this;
  }
  // The same, with bounds checked after the value loads ("must lie between 0 and 10000").
  template <typename F, typename Owner>
  TypeBuilder& Field(std::string name, F Owner::*member, FieldRange range);
  template <typename Owner>
  TypeBuilder& Op(std::string name, void (Owner::*method)());
  template <typename Owner>
  TypeBuilder& Op(std::string name, void (Owner::*method)(int));
  template <typename Owner>
  TypeBuilder& Op(std::string name, void (Owner::*method)(float));
  template <typename Owner>
  TypeBuilder& Op(std::string name, void (Owner::*method)(bool));
  template <typename Owner>
  TypeBuilder& Op(std::string name, void (Owner::*method)(std::string));
  template <typename Owner>
  TypeBuilder& Op(std::string name, void (Owner::*method)(const std::string&));
  template <typename Owner>
  TypeBuilder& Op(std::string name, void (Owner::*method)(Object*));
  // Inherits the fields and operations of a registered base type.
  template <typename B>
  TypeBuilder& Base();

 private:
  TypeInfo& info;
};

class Registry {
 public:
  static Registry& Global();

  template <typename T>
  TypeBuilder<T> Add(std::string name) {
    static_assert(std::is_base_of_v<Component, T>);
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->type = std::type_index(typeid(T));
    if constexpr (std::is_default_constructible_v<T>) info->create = [] { return std::make_unique<T>(); };
    if constexpr (std::is_copy_constructible_v<T>)
      info->clone = [](const Component& c) { return std::make_unique<T>(static_cast<const T&>(c)); };
    TypeInfo& ref = *info;
    Insert(std::move(info));
    return TypeBuilder<T>(ref);
  }

  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(std::type_index type) const;
  template <typename T>
  const TypeInfo* Find() const {
    return Find(std::type_index(typeid(T)));
  }
  bool Has(std::string_view name) const { return Find(name) != nullptr; }
  // Every registered type, in registration order.
  void ForEachType(const std::function<void(const TypeInfo&)>& fn) const {
    for (const auto& t : types) fn(*t);
  }

 private:
  void Insert(std::unique_ptr<TypeInfo> info);
  std::vector<std::unique_ptr<TypeInfo>> types;
  std::unordered_map<std::string, TypeInfo*> byName;
  std::unordered_map<std::type_index, TypeInfo*> byType;
};

// Calls `fn` once per process; the registration functions use it so tests may call them often.
void RegisterOnce(const char* key, const std::function<void()>& fn);

// ---- field traits -------------------------------------------------------------------------

namespace detail {
std::string JsonTypeName(const nlohmann::json& j);
// Scene numbers: integers must fit an int as written (no wrapping of large unsigned values),
// other numbers must be finite and within the float range (narrowing past it is undefined).
bool ReadInt(const nlohmann::json& j, int& out);
bool ReadFloat(const nlohmann::json& j, float& out);
bool ReadFloats(const nlohmann::json& j, float* out, size_t n, FieldContext& ctx);
inline FieldShape ShapeOf(FieldShape::Kind kind) {
  FieldShape shape;
  shape.kind = kind;
  return shape;
}
inline FieldShape RecordShape(const std::vector<FieldInfo>& (*fields)()) {
  FieldShape shape = ShapeOf(FieldShape::Kind::Record);
  shape.fields = fields;
  return shape;
}
// A record's fields read from a JSON object (unknown keys are errors) and written back to one.
void LoadRecord(const std::vector<FieldInfo>& fields, void* record, const nlohmann::json& j,
                FieldContext& ctx);
nlohmann::json SaveRecord(const std::vector<FieldInfo>& fields, const void* record, SaveContext& ctx);
bool InRange(float value, FieldRange range);
bool InRange(const Vec3& value, FieldRange range);
std::string DescribeRange(FieldRange range);
}  // namespace detail

template <>
struct FieldTraits<bool> {
  static void Load(bool& out, const nlohmann::json& j, FieldContext& ctx) {
    if (!j.is_boolean()) return ctx.Error("expected true or false, got " + detail::JsonTypeName(j));
    out = j.get<bool>();
  }
  static nlohmann::json Save(const bool& v, SaveContext&) { return v; }
  static FieldShape Shape() { return detail::ShapeOf(FieldShape::Kind::Bool); }
};

template <>
struct FieldTraits<int> {
  static void Load(int& out, const nlohmann::json& j, FieldContext& ctx) {
    if (!j.is_number_integer()) return ctx.Error("expected an integer, got " + detail::JsonTypeName(j));
    if (!detail::ReadInt(j, out)) return ctx.Error("integer out of range");
  }
  static nlohmann::json Save(const int& v, SaveContext&) { return v; }
  static FieldShape Shape() { return detail::ShapeOf(FieldShape::Kind::Int); }
};

template <>
struct FieldTraits<float> {
  static void Load(float& out, const nlohmann::json& j, FieldContext& ctx) {
    if (!j.is_number()) return ctx.Error("expected a number, got " + detail::JsonTypeName(j));
    if (!detail::ReadFloat(j, out)) return ctx.Error("number out of the float range");
  }
  static nlohmann::json Save(const float& v, SaveContext&) { return v; }
  static FieldShape Shape() { return detail::ShapeOf(FieldShape::Kind::Float); }
};

template <>
struct FieldTraits<std::string> {
  static void Load(std::string& out, const nlohmann::json& j, FieldContext& ctx) {
    if (!j.is_string()) return ctx.Error("expected a text, got " + detail::JsonTypeName(j));
    out = j.get<std::string>();
  }
  static nlohmann::json Save(const std::string& v, SaveContext&) { return v; }
  static FieldShape Shape() { return detail::ShapeOf(FieldShape::Kind::Text); }
};

template <>
struct FieldTraits<Vec2> {
  static void Load(Vec2& out, const nlohmann::json& j, FieldContext& ctx) {
    float v[2];
    if (detail::ReadFloats(j, v, 2, ctx)) out = {v[0], v[1]};
  }
  static nlohmann::json Save(const Vec2& v, SaveContext&) { return {v.x, v.y}; }
  static FieldShape Shape() { return detail::ShapeOf(FieldShape::Kind::Vec2); }
};

template <>
struct FieldTraits<Vec3> {
  static void Load(Vec3& out, const nlohmann::json& j, FieldContext& ctx) {
    float v[3];
    if (detail::ReadFloats(j, v, 3, ctx)) out = {v[0], v[1], v[2]};
  }
  static nlohmann::json Save(const Vec3& v, SaveContext&) { return {v.x, v.y, v.z}; }
  static FieldShape Shape() { return detail::ShapeOf(FieldShape::Kind::Vec3); }
};

// Quaternions are written as Euler degrees [x, y, z].
template <>
struct FieldTraits<Quat> {
  static void Load(Quat& out, const nlohmann::json& j, FieldContext& ctx) {
    float v[3];
    if (detail::ReadFloats(j, v, 3, ctx)) out = Quat::Euler(v[0], v[1], v[2]);
  }
  static nlohmann::json Save(const Quat& q, SaveContext&) {
    Vec3 e = q.EulerAngles();
    return {e.x, e.y, e.z};
  }
  static FieldShape Shape() { return detail::ShapeOf(FieldShape::Kind::Rotation); }
};

// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa"; written as [r, g, b, a].
template <>
struct FieldTraits<Color> {
  static void Load(Color& out, const nlohmann::json& j, FieldContext& ctx);
  static nlohmann::json Save(const Color& c, SaveContext&) { return {c.r, c.g, c.b, c.a}; }
  static FieldShape Shape() { return detail::ShapeOf(FieldShape::Kind::Color); }
};

// Enums: the integer value, or a name when EnumNames<E> lists them.
template <typename E>
struct EnumNames {
  static constexpr const char* const* names = nullptr;
  static constexpr size_t count = 0;
};

template <typename E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
  static void Load(E& out, const nlohmann::json& j, FieldContext& ctx) {
    if (j.is_number_integer()) {
      int v = 0;
      if (!detail::ReadInt(j, v) ||
          (EnumNames<E>::count && (v < 0 || static_cast<size_t>(v) >= EnumNames<E>::count)))
        return ctx.Error("enum value " + j.dump() + " out of range");
      out = static_cast<E>(v);
      return;
    }
    if (j.is_string()) {
      auto s = j.get<std::string>();
      for (size_t i = 0; i < EnumNames<E>::count; ++i)
        if (s == EnumNames<E>::names[i]) {
          out = static_cast<E>(i);
          return;
        }
      return ctx.Error("unknown value \"" + s + "\"");
    }
    ctx.Error("expected an enum value, got " + detail::JsonTypeName(j));
  }
  // The name when EnumNames<E> lists it, else the integer value.
  static nlohmann::json Save(const E& v, SaveContext&) {
    int i = static_cast<int>(v);
    if (i >= 0 && static_cast<size_t>(i) < EnumNames<E>::count) return EnumNames<E>::names[i];
    return i;
  }
  static FieldShape Shape() {
    FieldShape shape = detail::ShapeOf(FieldShape::Kind::Enum);
    shape.enumNames = EnumNames<E>::names;
    shape.enumCount = EnumNames<E>::count;
    return shape;
  }
};

template <>
struct FieldTraits<Ref<Object>> {
  static void Load(Ref<Object>& out, const nlohmann::json& j, FieldContext& ctx) {
    if (j.is_null()) return void(out.Reset());
    if (!j.is_string()) return ctx.Error("expected an object path, got " + detail::JsonTypeName(j));
    Ref<Object>* target = &out;
    ctx.ResolveObject(j.get<std::string>(), [target](Object& o) { *target = Ref<Object>(&o); });
  }
  static void Remap(Ref<Object>& ref, const RefRemap& remap) {
    if (!ref) return;
    auto it = remap.find(ref.Get());
    if (it != remap.end()) ref = Ref<Object>::FromHandle(it->second);
  }
  static nlohmann::json Save(const Ref<Object>& ref, SaveContext& ctx) {
    if (const Object* o = ref.Get()) return ctx.PathOf(*o);
    return nullptr;
  }
  static FieldShape Shape() { return detail::ShapeOf(FieldShape::Kind::ObjectRef); }
};

// A component reference names its object: "/Canvas/Coins"; the first component of the
// field's type on that object is taken.
template <typename T>
struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static void Load(Ref<T>& out, const nlohmann::json& j, FieldContext& ctx) {
    if (j.is_null()) return void(out.Reset());
    if (!j.is_string()) return ctx.Error("expected an object path, got " + detail::JsonTypeName(j));
    Ref<T>* target = &out;
    std::string path = j.get<std::string>();
    FieldContext* c = &ctx;
    ctx.ResolveObject(path, [target, c, path](Object& o) {
      T* comp = o.GetComponent<T>();
      if (!comp) return c->Error("object " + path + " has no component of the field's type");
      *target = Ref<T>(comp);
    });
  }
  static void Remap(Ref<T>& ref, const RefRemap& remap) {
    if (!ref) return;
    auto it = remap.find(static_cast<const Component*>(ref.Get()));
    if (it != remap.end()) ref = Ref<T>::FromHandle(it->second);
  }
  static nlohmann::json Save(const Ref<T>& ref, SaveContext& ctx) {
    if (const T* c = ref.Get()) return ctx.PathOf(c->object());
    return nullptr;
  }
  static FieldShape Shape() {
    FieldShape shape = detail::ShapeOf(FieldShape::Kind::ComponentRef);
    shape.accepts = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    return shape;
  }
};

// Nested records: any type with a static Describe(RecordBuilder<T>&).
template <typename T>
struct FieldTraits<T, std::void_t<decltype(T::Describe(std::declval<RecordBuilder<T>&>()))>> {
  static const std::vector<FieldInfo>& Fields() {
    static const std::vector<FieldInfo> fields = [] {
      std::vector<FieldInfo> f;
      RecordBuilder<T> b(f);
      T::Describe(b);
      return f;
    }();
    return fields;
  }
  static void Load(T& out, const nlohmann::json& j, FieldContext& ctx) {
    if (!j.is_object()) return ctx.Error("expected a record, got " + detail::JsonTypeName(j));
    detail::LoadRecord(Fields(), &out, j, ctx);
  }
  static void Remap(T& rec, const RefRemap& remap) {
    for (const auto& f : Fields())
      if (f.remap) f.remap(&rec, remap);
  }
  static nlohmann::json Save(const T& rec, SaveContext& ctx) {
    return detail::SaveRecord(Fields(), &rec, ctx);
  }
  static FieldShape Shape() { return detail::RecordShape(&Fields); }
};

template <typename T>
struct FieldTraits<std::vector<T>> {
  static void Load(std::vector<T>& out, const nlohmann::json& j, FieldContext& ctx) {
    if (!j.is_array()) return ctx.Error("expected a list, got " + detail::JsonTypeName(j));
    out.clear();
    out.resize(j.size());  // sized first so deferred references keep stable addresses
    for (size_t i = 0; i < j.size(); ++i) {
      FieldScope scope(ctx, "[" + std::to_string(i) + "]");
      FieldTraits<T>::Load(out[i], j[i], ctx);
    }
  }
  static void Remap(std::vector<T>& v, const RefRemap& remap) {
    if constexpr (requires(T & t) { FieldTraits<T>::Remap(t, remap); })
      for (auto& e : v) FieldTraits<T>::Remap(e, remap);
  }
  static nlohmann::json Save(const std::vector<T>& v, SaveContext& ctx) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& e : v) out.push_back(FieldTraits<T>::Save(e, ctx));
    return out;
  }
  static FieldShape Shape() {
    FieldShape shape = detail::ShapeOf(FieldShape::Kind::List);
    shape.element = [] { return FieldTraits<T>::Shape(); };
    return shape;
  }
};

// ---- template definitions -----------------------------------------------------------------

template <typename R>
template <typename F>
RecordBuilder<R>& RecordBuilder<R>::Field(std::string name, F R::*member) {
  FieldInfo info;
  info.name = name;
  info.load = [member](void* rec, const nlohmann::json& j, FieldContext& ctx) {
    FieldTraits<F>::Load(static_cast<R*>(rec)->*member, j, ctx);
  };
  if constexpr (requires(F & f, const RefRemap& m) { FieldTraits<F>::Remap(f, m); })
    info.remap = [member](void* rec, const RefRemap& m) {
      FieldTraits<F>::Remap(static_cast<R*>(rec)->*member, m);
    };
  info.save = [member](const void* rec, SaveContext& ctx) {
    return FieldTraits<F>::Save(static_cast<const R*>(rec)->*member, ctx);
  };
  info.shape = [] { return FieldTraits<F>::Shape(); };
  fields.push_back(std::move(info));
  return *this;
}

template <typename T>
template <typename F, typename Owner>
TypeBuilder<T>& TypeBuilder<T>::Field(std::string name, F Owner::*member, FieldRange range) {
  Field(std::move(name), member);
  FieldInfo& f = info.fields.back();
  f.load = [load = f.load, member, range](void* rec, const nlohmann::json& j, FieldContext& ctx) {
    load(rec, j, ctx);
    if (!detail::InRange(static_cast<Owner*>(static_cast<Component*>(rec))->*member, range))
      ctx.Error("must lie between " + detail::DescribeRange(range));
  };
  return *this;
}

template <typename T>
template <typename Owner>
TypeBuilder<T>& TypeBuilder<T>::Op(std::string name, void (Owner::*method)()) {
  info.operations.push_back(
      {name, OpArgKind::None, [method](Component& c, const OpArg&) { (static_cast<Owner&>(c).*method)(); }});
  return *this;
}
template <typename T>
template <typename Owner>
TypeBuilder<T>& TypeBuilder<T>::Op(std::string name, void (Owner::*method)(int)) {
  info.operations.push_back({name, OpArgKind::Int, [method](Component& c, const OpArg& a) {
                               const int* v = std::get_if<int>(&a);
                               (static_cast<Owner&>(c).*method)(v ? *v : 0);
                             }});
  return *this;
}
template <typename T>
template <typename Owner>
TypeBuilder<T>& TypeBuilder<T>::Op(std::string name, void (Owner::*method)(float)) {
  info.operations.push_back({name, OpArgKind::Float, [method](Component& c, const OpArg& a) {
                               float v = 0;
                               if (auto* f = std::get_if<float>(&a))
                                 v = *f;
                               else if (auto* i = std::get_if<int>(&a))
                                 v = static_cast<float>(*i);
                               (static_cast<Owner&>(c).*method)(v);
                             }});
  return *this;
}
template <typename T>
template <typename Owner>
TypeBuilder<T>& TypeBuilder<T>::Op(std::string name, void (Owner::*method)(bool)) {
  info.operations.push_back({name, OpArgKind::Int, [method](Component& c, const OpArg& a) {
                               const int* v = std::get_if<int>(&a);
                               (static_cast<Owner&>(c).*method)(v && *v != 0);
                             }});
  return *this;
}
template <typename T>
template <typename Owner>
TypeBuilder<T>& TypeBuilder<T>::Op(std::string name, void (Owner::*method)(std::string)) {
  info.operations.push_back({name, OpArgKind::String, [method](Component& c, const OpArg& a) {
                               const std::string* v = std::get_if<std::string>(&a);
                               (static_cast<Owner&>(c).*method)(v ? *v : std::string());
                             }});
  return *this;
}
template <typename T>
template <typename Owner>
TypeBuilder<T>& TypeBuilder<T>::Op(std::string name, void (Owner::*method)(const std::string&)) {
  info.operations.push_back({name, OpArgKind::String, [method](Component& c, const OpArg& a) {
                               const std::string* v = std::get_if<std::string>(&a);
                               (static_cast<Owner&>(c).*method)(v ? *v : std::string());
                             }});
  return *this;
}
template <typename T>
template <typename Owner>
TypeBuilder<T>& TypeBuilder<T>::Op(std::string name, void (Owner::*method)(Object*)) {
  info.operations.push_back({name, OpArgKind::Object, [method](Component& c, const OpArg& a) {
                               const Ref<Object>* v = std::get_if<Ref<Object>>(&a);
                               (static_cast<Owner&>(c).*method)(v ? v->Get() : nullptr);
                             }});
  return *this;
}
template <typename T>
template <typename B>
TypeBuilder<T>& TypeBuilder<T>::Base() {
  static_assert(std::is_base_of_v<B, T>);
  info.base = Registry::Global().Find<B>();
  return *this;
}

}  // namespace eng
