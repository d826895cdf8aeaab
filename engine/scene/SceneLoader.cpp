#include "engine/scene/SceneLoader.h"

#include "engine/core/Log.h"
#include "engine/core/SceneAccess.h"
#include "engine/scene/SceneManager.h"

namespace eng {
namespace {

using nlohmann::json;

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
  void PushField(const std::string& name) override { fieldStack.push_back(name); }
  void PopField() override { fieldStack.pop_back(); }

  std::string FieldPath() const {
    std::string s;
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
};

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

Object* BuildObject(BuildContext& ctx, const json& j, Object* parent, const std::string& parentPath) {
  if (!j.is_object()) {
    ctx.objectPath = parentPath.empty() ? "/" : parentPath;
    ctx.Error("an object must be a record");
    return nullptr;
  }
  std::string name;
  if (j.contains("name") && j["name"].is_string()) name = j["name"].get<std::string>();
  ctx.objectPath = parentPath + "/" + (name.empty() ? "?" : name);
  if (name.empty()) {
    ctx.Error("an object needs a non-empty \"name\"");
    return nullptr;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (const char* k : kObjectKeys) known |= it.key() == k;
    if (!known) {
      ctx.PushField(it.key());
      ctx.Error("unknown key");
      ctx.PopField();
      return nullptr;
    }
  }

  // "template": a copy of a template's tree stands here under this name; the entry's own
  // transform, tag, layer and active flag override the template's, and its components and
  // children are added to the copy's root.
  Object* o = nullptr;
  if (j.contains("template")) {
    ctx.PushField("template");
    std::string error;
    std::shared_ptr<Template> t;
    if (!j["template"].is_string())
      ctx.Error("expected a template name");
    else if (!(t = Assets::Of(ctx.world).Load<Template>(j["template"].get<std::string>(), error)))
      ctx.Error("template \"" + j["template"].get<std::string>() + "\": " + error);
    ctx.PopField();
    if (!t) return nullptr;
    o = SceneAccess::CloneDormant(ctx.world, *t->Prototype());
    o->name = name;
  } else {
    o = SceneAccess::CreateDormantObject(ctx.world, name);
  }
  if (parent) {
    o->SetParent(parent, false);
  } else {
    ctx.roots.push_back(o);
  }
  const std::string myPath = ctx.objectPath;
  const ProjectSettings& project = SceneManager::Of(ctx.world).Project();

  auto field = [&](const char* key, auto&& fn) {
    if (!j.contains(key)) return;
    ctx.PushField(key);
    fn(j[key]);
    ctx.PopField();
  };
  field("tag", [&](const json& v) {
    if (!v.is_string()) return ctx.Error("expected a text");
    std::string tag = v.get<std::string>();
    if (!project.HasTag(tag))
      return ctx.Error("unknown tag \"" + tag + "\" (tags are listed in project.json)");
    o->tag = tag;
  });
  field("layer", [&](const json& v) {
    if (v.is_number_integer() && v.get<int>() >= 0 && v.get<int>() < 32) {
      o->layer = v.get<int>();
    } else if (v.is_string()) {
      int layer = project.LayerIndex(v.get<std::string>());
      if (layer < 0) return ctx.Error("unknown layer \"" + v.get<std::string>() + "\"");
      o->layer = layer;
    } else {
      ctx.Error("expected a layer name or a number from 0 to 31");
    }
  });
  field("active", [&](const json& v) {
    bool active = true;
    FieldTraits<bool>::Load(active, v, ctx);
    o->SetActive(active);
  });
  field("position", [&](const json& v) { FieldTraits<Vec3>::Load(o->transform().localPosition, v, ctx); });
  field("rotation", [&](const json& v) { FieldTraits<Quat>::Load(o->transform().localRotation, v, ctx); });
  field("scale", [&](const json& v) { FieldTraits<Vec3>::Load(o->transform().localScale, v, ctx); });
  if (!ctx.firstError.empty()) return o;

  if (j.contains("components")) {
    const json& comps = j["components"];
    if (!comps.is_array()) {
      ctx.PushField("components");
      ctx.Error("expected a list");
      ctx.PopField();
      return o;
    }
    for (size_t i = 0; i < comps.size() && ctx.firstError.empty(); ++i) {
      const json& c = comps[i];
      ctx.PushField("components[" + std::to_string(i) + "]");
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
        ctx.Error("a component needs a \"type\"");
        ctx.PopField();
        break;
      }
      std::string type = c["type"].get<std::string>();
      const TypeInfo* info = Registry::Global().Find(type);
      if (!info || !info->create) {
        ctx.Error("unknown component type \"" + type + "\"");
        ctx.PopField();
        break;
      }
      ctx.PopField();
      std::unique_ptr<Component> comp = info->create();
      Component* raw = comp.get();
      o->AddComponent(std::move(comp));
      for (auto it = c.begin(); it != c.end() && ctx.firstError.empty(); ++it) {
        if (it.key() == "type") continue;
        ctx.PushField(type + "." + it.key());
        if (it.key() == "enabled") {
          bool enabled = true;
          FieldTraits<bool>::Load(enabled, it.value(), ctx);
          raw->SetEnabled(enabled);
        } else if (const FieldInfo* f = info->FindField(it.key())) {
          f->load(raw, it.value(), ctx);
        } else {
          ctx.Error("unknown field");
        }
        ctx.PopField();
      }
    }
  }
  if (!ctx.firstError.empty()) return o;

  if (j.contains("children")) {
    const json& kids = j["children"];
    if (!kids.is_array()) {
      ctx.PushField("children");
      ctx.Error("expected a list");
      ctx.PopField();
      return o;
    }
    for (const json& k : kids) {
      BuildObject(ctx, k, o, myPath);
      if (!ctx.firstError.empty()) break;
    }
  }
  ctx.objectPath = myPath;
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
      BuildObject(ctx, o, nullptr, "");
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

// ---- templates ----------------------------------------------------------------------------

Object* Template::Instantiate(Object* parent) const {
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
