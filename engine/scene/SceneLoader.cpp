#include "engine/scene/SceneLoader.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/SceneAccess.h"
#include "engine/scene/SceneManager.h"

namespace eng {
namespace {

using nlohmann::json;

// A reference to another object, kept until the whole file is built because the target may stand
// later in the file than the field that names it.
struct Deferred {
  std::string path;
  std::string location;  // object path and field, for the error
  std::function<void(Object&)> apply;
};

class BuildContext final : public FieldContext {
 public:
  BuildContext(World& inWorld, std::string inFile) : world(inWorld), file(std::move(inFile)) {}

  void Error(const std::string& message) override {
    if (!firstError.empty()) return;
    std::string where = objectPath;
    std::string field = FieldPath();
    firstError = file + ": " + (where.empty() ? "(file)" : where) + (field.empty() ? "" : ": " + field) +
                 ": " + message;
  }
  void ResolveObject(const std::string& path, std::function<void(Object&)> apply) override {
    deferred.push_back(
        {path, objectPath + (FieldPath().empty() ? "" : ": " + FieldPath()), std::move(apply)});
  }
  World& GetWorld() override { return world; }

  std::string FieldPath() const {
    std::string s;
    // Names are joined without a separator, so a nested name has to bring its own, such as a
    // leading dot or bracket.
    for (const auto& f : fieldStack) s += f;
    return s;
  }

  World& world;
  std::string file;
  std::string objectPath;
  std::vector<std::string> fieldStack;
  std::vector<Deferred> deferred;
  std::string firstError;
  std::vector<Object*> roots;
  size_t objectCount = 0;  // made so far, template copies in full

 private:
  void PushField(const std::string& name) override { fieldStack.push_back(name); }
  void PopField() override { fieldStack.pop_back(); }
};

// Finds an object by path: for "/Level/Door/Knob" the leading slash goes, "Level" selects the root
// and "Door/Knob" is searched below it. If several roots share a name, one that lacks the rest is
// passed over and the next is tried. An empty path finds nothing.
Object* FindInRoots(const std::vector<Object*>& roots, std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) return nullptr;
  size_t slash = path.find('/');
  std::string_view rootName = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  for (Object* r : roots) {
    if (r->name != rootName) continue;
    if (rest.empty()) return r;
    if (Object* o = r->Find(rest)) return o;
  }
  return nullptr;
}

const char* const kObjectKeys[] = {"name",     "tag",   "layer",      "active",   "position",
                                   "rotation", "scale", "components", "children", "template"};

// An entry is built in stages, each reporting its first problem through the context and
// leaving the error location on the entry (its path, then the field).

// The entry's name, once it is known to be a record of known keys with a name; empty after
// an error. Sets the error location to the entry's path.
std::string ReadHeader(BuildContext& ctx, const json& j, const std::string& parentPath) {
  if (!j.is_object()) {
    ctx.objectPath = parentPath.empty() ? "/" : parentPath;
    ctx.Error("an object must be a record");
    return {};
  }
  std::string name;
  if (j.contains("name") && j["name"].is_string()) name = j["name"].get<std::string>();
  ctx.objectPath = parentPath + "/" + (name.empty() ? "?" : name);
  if (name.empty()) {
    ctx.Error("an object needs a non-empty \"name\"");
    return {};
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (const char* k : kObjectKeys) known |= it.key() == k;
    if (!known) {
      FieldScope scope(ctx, it.key());
      ctx.Error("unknown key");
      return {};
    }
  }
  return name;
}

// Whether `count` more objects reaching `deepest` levels fit the file's limits; reports the
// problem when not, before anything is made.
bool RoomFor(BuildContext& ctx, size_t count, int deepest) {
  if (deepest > SceneLoader::kMaxObjectDepth) {
    ctx.Error("objects nest more than " + std::to_string(SceneLoader::kMaxObjectDepth) + " levels deep");
    return false;
  }
  if (count > SceneLoader::kMaxObjects - ctx.objectCount) {
    ctx.Error("the file makes more than " + std::to_string(SceneLoader::kMaxObjects) +
              " objects (template copies counted)");
    return false;
  }
  ctx.objectCount += count;
  return true;
}

// The entry's dormant object, placed under `parent` (or among the file's roots) at `depth`
// (1 for a root). With "template", a copy of the template's tree stands here under the entry's
// name, and the later stages override and add to the copy's root. Null when the template cannot
// load or the file's limits are reached.
Object* PlaceObject(BuildContext& ctx, const json& j, const std::string& name, Object* parent, int depth) {
  Object* o = nullptr;
  if (j.contains("template")) {
    std::shared_ptr<Template> t;
    {
      FieldScope scope(ctx, "template");
      std::string error;
      if (!j["template"].is_string())
        ctx.Error("expected a template name");
      else if (!(t = Assets::Of(ctx.world).Load<Template>(j["template"].get<std::string>(), error)))
        ctx.Error("template \"" + j["template"].get<std::string>() + "\": " + error);
      else if (!RoomFor(ctx, t->ObjectCount(), depth + t->Height() - 1))
        t.reset();
    }
    if (!t) return nullptr;
    o = SceneAccess::CloneDormant(ctx.world, *t->Prototype());
    o->name = name;
  } else {
    if (!RoomFor(ctx, 1, depth)) return nullptr;
    o = SceneAccess::CreateDormantObject(ctx.world, name);
  }
  if (parent) {
    o->SetParent(parent, false);
  } else {
    ctx.roots.push_back(o);
  }
  return o;
}

// The entry's own tag, layer, active flag and local transform, over a template's.
void ApplyObjectFields(BuildContext& ctx, const json& j, Object& o) {
  const ProjectSettings& project = SceneManager::Of(ctx.world).Project();
  auto field = [&](const char* key, auto&& fn) {
    if (!j.contains(key)) return;
    FieldScope scope(ctx, key);
    fn(j[key]);
  };
  field("tag", [&](const json& v) {
    if (!v.is_string()) return ctx.Error("expected a text");
    std::string tag = v.get<std::string>();
    if (!project.HasTag(tag))
      return ctx.Error("unknown tag \"" + tag + "\" (tags are listed in project.json)");
    o.tag = tag;
  });
  field("layer", [&](const json& v) {
    int layer = -1;
    if (v.is_number_integer() && detail::ReadInt(v, layer) && layer >= 0 && layer < 32) {
      o.layer = layer;
    } else if (v.is_string()) {
      int layer = project.LayerIndex(v.get<std::string>());
      if (layer < 0) return ctx.Error("unknown layer \"" + v.get<std::string>() + "\"");
      o.layer = layer;
    } else {
      ctx.Error("expected a layer name or a number from 0 to 31");
    }
  });
  field("active", [&](const json& v) {
    bool active = true;
    FieldTraits<bool>::Load(active, v, ctx);
    o.SetActive(active);
  });
  field("position", [&](const json& v) { FieldTraits<Vec3>::Load(o.transform().localPosition, v, ctx); });
  field("rotation", [&](const json& v) { FieldTraits<Quat>::Load(o.transform().localRotation, v, ctx); });
  field("scale", [&](const json& v) { FieldTraits<Vec3>::Load(o.transform().localScale, v, ctx); });
}

// One entry of "components": a new component of the named registered type, its fields set.
void AddComponent(BuildContext& ctx, const json& c, size_t index, Object& o) {
  const TypeInfo* info = nullptr;
  std::string type;
  {
    FieldScope scope(ctx, "components[" + std::to_string(index) + "]");
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
      return ctx.Error("a component needs a \"type\"");
    type = c["type"].get<std::string>();
    info = Registry::Global().Find(type);
    if (!info || !info->create) return ctx.Error("unknown component type \"" + type + "\"");
  }
  std::unique_ptr<Component> comp = info->create();
  Component* raw = comp.get();
  o.AddComponent(std::move(comp));
  for (auto it = c.begin(); it != c.end() && ctx.firstError.empty(); ++it) {
    if (it.key() == "type") continue;
    FieldScope scope(ctx, type + "." + it.key());
    if (it.key() == "enabled") {
      bool enabled = true;
      FieldTraits<bool>::Load(enabled, it.value(), ctx);
      raw->SetEnabled(enabled);
    } else if (const FieldInfo* f = info->FindField(it.key())) {
      f->load(raw, it.value(), ctx);
    } else {
      ctx.Error("unknown field");
    }
  }
}

void AddComponents(BuildContext& ctx, const json& j, Object& o) {
  if (!j.contains("components")) return;
  const json& comps = j["components"];
  if (!comps.is_array()) {
    FieldScope scope(ctx, "components");
    return ctx.Error("expected a list");
  }
  for (size_t i = 0; i < comps.size() && ctx.firstError.empty(); ++i) AddComponent(ctx, comps[i], i, o);
}

Object* BuildObject(BuildContext& ctx, const json& j, Object* parent, const std::string& parentPath, int depth);

// The entry's "children", built under it; the first one that fails stops the rest. The
// recursion is bounded: objects nest at most kMaxObjectDepth levels.
void AddChildren(BuildContext& ctx, const json& j, Object& o, const std::string& path, int depth) {
  if (!j.contains("children")) return;
  const json& kids = j["children"];
  if (!kids.is_array()) {
    FieldScope scope(ctx, "children");
    return ctx.Error("expected a list");
  }
  for (const json& k : kids) {
    BuildObject(ctx, k, &o, path, depth + 1);
    if (!ctx.firstError.empty()) break;
  }
}

// One object entry and its subtree; null when the entry fails before its object exists (what
// is built stays among the roots, which the caller frees on an error).
Object* BuildObject(BuildContext& ctx, const json& j, Object* parent, const std::string& parentPath, int depth) {
  const std::string name = ReadHeader(ctx, j, parentPath);
  if (name.empty()) return nullptr;
  Object* o = PlaceObject(ctx, j, name, parent, depth);
  if (!o) return nullptr;
  const std::string path = ctx.objectPath;
  ApplyObjectFields(ctx, j, *o);
  if (ctx.firstError.empty()) AddComponents(ctx, j, *o);
  if (ctx.firstError.empty()) AddChildren(ctx, j, *o, path, depth);
  ctx.objectPath = path;
  return o;
}

}  // namespace

std::optional<std::vector<Object*>> SceneLoader::Build(World& world, const json& objects,
                                                       const std::string& fileLabel, std::string& error) {
  BuildContext ctx(world, fileLabel);
  if (!objects.is_array()) {
    ctx.Error("expected a list of objects");
  } else {
    for (const json& o : objects) {
      BuildObject(ctx, o, nullptr, "", 1);
      if (!ctx.firstError.empty()) break;
    }
  }
  // References resolve only once every object of the file exists.
  for (size_t i = 0; i < ctx.deferred.size() && ctx.firstError.empty(); ++i) {
    Deferred d = ctx.deferred[i];  // a copy: an apply may defer more and grow the list
    Object* target = FindInRoots(ctx.roots, d.path);
    ctx.fieldStack.clear();
    ctx.objectPath = d.location;
    if (!target) {
      ctx.Error("no object at \"" + d.path + "\"");
      break;
    }
    d.apply(*target);
  }
  if (!ctx.firstError.empty()) {
    for (Object* r : ctx.roots) SceneAccess::DiscardDormant(world, r);
    error = ctx.firstError;
    return std::nullopt;
  }
  return ctx.roots;
}

namespace {

// How many objects a tree holds and how many levels deep it goes, walked without recursion.
void Measure(const Object& root, size_t& count, int& height) {
  count = 0;
  height = 0;
  std::vector<std::pair<const Object*, int>> stack = {{&root, 1}};
  while (!stack.empty()) {
    auto [o, level] = stack.back();
    stack.pop_back();
    ++count;
    height = std::max(height, level);
    for (const Object* child : o->Children()) stack.emplace_back(child, level + 1);
  }
}

}  // namespace

// ---- templates ----------------------------------------------------------------------------

Object* Template::Instantiate(Object* parent) const {
  // The prototype is null once the shutdown hook has run; callers then get null instead of a copy.
  if (!prototype) return nullptr;
  return world->Instantiate(*prototype, parent);
}

Object* Template::Instantiate(Vec3 position, Quat rotation, Object* parent) const {
  if (!prototype) return nullptr;
  return world->Instantiate(*prototype, position, rotation, parent);
}

void RegisterTemplateLoader(Assets& assets) {
  auto templates = std::make_shared<std::vector<std::weak_ptr<Template>>>();
  assets.RegisterLoader<Template>(
      [templates](Assets& a, const std::string& name, std::string& error) -> std::shared_ptr<Template> {
        std::string label = "templates/" + name + ".json";
        auto j = ReadJsonFile(a.Root() / "templates" / (name + ".json"), label, error);
        if (!j) return nullptr;
        auto roots = SceneLoader::Build(a.GetWorld(), json::array({*j}), label, error);
        if (!roots) return nullptr;
        auto t = std::make_shared<Template>(a.GetWorld(), roots->front(), name);
        Measure(*t->prototype, t->objectCount, t->height);
        templates->push_back(t);
        return t;
      });
  // Prototypes are dormant objects of the World: free them while it still exists.
  assets.AddShutdownHook([templates, &assets] {
    for (auto& w : *templates)
      if (auto t = w.lock()) {
        if (t->prototype) SceneAccess::DiscardDormant(assets.GetWorld(), t->prototype);
        t->prototype = nullptr;
      }
  });
}

}  // namespace eng
