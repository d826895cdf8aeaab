// Instantiate copies every registered data field of every registered component type: each type
// is put on a live object, every field is given a value other than its default through the
// registry, the object is instantiated, and original and copy are compared field by field
// through the registry's writers. References point inside the copied tree (the copy must name
// its own targets) and outside it (the copy must name the same ones).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/Avatar.h"
#include "engine/assets/Assets.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/MeshRenderer.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/scene/SceneLoader.h"
#include "tests/support/TestWorld.h"

namespace {

using nlohmann::json;
using Kind = eng::FieldShape::Kind;

// Names objects inside `root`'s tree relative to it ("~/Inner/Box"), others by their path, so an
// original and its copy write the same text exactly when the copy took the field and remapped
// its references into its own tree.
class TreeSaveContext : public eng::SaveContext {
 public:
  TreeSaveContext(const eng::Object& inRoot, eng::Assets& inAssets) : root(inRoot), assets(inAssets) {}
  std::string PathOf(const eng::Object& object) override {
    std::string relative;
    for (const eng::Object* o = &object; o; o = o->Parent()) {
      if (o == &root) return "~" + relative;
      relative = "/" + o->name + relative;
    }
    return object.Path();
  }
  std::string AssetName(std::type_index type, const void* asset) override {
    return assets.NameOf(type, asset);
  }

 private:
  const eng::Object& root;
  eng::Assets& assets;
};

// Loads one field value into a live component, resolving paths at once.
class DirectFieldContext : public eng::FieldContext {
 public:
  explicit DirectFieldContext(eng::World& inWorld) : world(inWorld) {}
  void Error(const std::string& message) override { errors += where + ": " + message + "\n"; }
  void ResolveObject(const std::string& path, std::function<void(eng::Object&)> apply) override {
    if (eng::Object* o = world.FindByPath(path))
      apply(*o);
    else
      Error("no object " + path);
  }
  eng::World& GetWorld() override { return world; }

  std::string errors;

 private:
  void PushField(const std::string& name) override {
    marks.push_back(where.size());
    where += name;
  }
  void PopField() override {
    where.resize(marks.back());
    marks.pop_back();
  }

  eng::World& world;
  std::string where;
  std::vector<size_t> marks;
};

// Writes, for a field's shape, a value other than its default that loads: references alternate
// between targets inside the subject's tree and outside it, so both kinds are copied.
class Samples {
 public:
  Samples(eng::World& inWorld, eng::Object& inInner, eng::Object& inOutside)
      : world(inWorld), inner(inInner), outside(inOutside) {}

  json Vary(const eng::FieldShape& shape, const json& current) {
    switch (shape.kind) {
      case Kind::Bool:
        return !current.get<bool>();
      case Kind::Int:
        return current.get<int>() + 3;
      case Kind::Float:
        return current.get<float>() + 1.5f;
      case Kind::Text:
        return current.get<std::string>() + "~";
      case Kind::Vec2:
      case Kind::Vec3: {
        json out = current;
        for (auto& v : out) v = v.get<float>() + 1;
        return out;
      }
      case Kind::Rotation:
        return {10, 20, 30};
      case Kind::Color:
        return {0.1, 0.2, 0.3, 0.4};
      case Kind::Enum:
        return NextEnum(shape, current);
      case Kind::ObjectRef:
        return Holder().Path();
      case Kind::ComponentRef:
        return Target(shape);
      case Kind::Asset:
        return AssetFor(shape.asset);
      case Kind::List: {
        const eng::FieldShape element = shape.element();
        json out = json::array();
        for (const auto& e : current) out.push_back(Vary(element, e));
        if (out.empty())
          for (int i = 0; i < 2; ++i) out.push_back(Vary(element, Default(element)));
        return out;
      }
      case Kind::Record: {
        json out = json::object();
        for (const auto& f : shape.fields()) {
          const eng::FieldShape sub = f.shape();
          out[f.name] = Vary(sub, current.contains(f.name) ? current[f.name] : Default(sub));
        }
        return out;
      }
      case Kind::Call: {
        eng::Object& holder = Holder();
        EnsureComponent(holder, "Button");
        return {{"target", holder.Path() + "/Button"}, {"component", "Button"}, {"op", "Click"}};
      }
    }
    return nullptr;
  }

 private:
  // What a fresh element of a list holds before it is varied.
  static json Default(const eng::FieldShape& shape) {
    switch (shape.kind) {
      case Kind::Bool:
        return false;
      case Kind::Int:
        return 0;
      case Kind::Float:
        return 0.0f;
      case Kind::Text:
        return "";
      case Kind::Vec2:
        return {0, 0};
      case Kind::Vec3:
        return {0, 0, 0};
      case Kind::Enum:
        return shape.enumCount ? json(shape.enumNames[0]) : json(0);
      case Kind::List:
        return json::array();
      case Kind::Record:
        return json::object();
      default:
        return nullptr;
    }
  }

  static json NextEnum(const eng::FieldShape& shape, const json& current) {
    if (!shape.enumCount) return current.get<int>() + 1;
    size_t index = 0;
    for (size_t i = 0; i < shape.enumCount; ++i)
      if (current == shape.enumNames[i]) index = i;
    return shape.enumNames[(index + 1) % shape.enumCount];
  }

  // Inside and outside in turn.
  eng::Object& Holder() { return (++turn % 2) ? inner : outside; }

  static eng::Object& EnsureChild(eng::World& world, eng::Object& parent, const std::string& name) {
    if (eng::Object* o = parent.Find(name)) return *o;
    return *world.CreateObject(name, &parent);
  }
  void EnsureComponent(eng::Object& holder, const std::string& type) {
    eng::Object& child = EnsureChild(world, holder, type);
    if (!child.GetComponentByTypeName(type)) child.AddComponent(eng::Registry::Global().Find(type)->create());
  }

  // A child of a holder carrying a registered component the field may name.
  json Target(const eng::FieldShape& shape) {
    std::string type;
    eng::Registry::Global().ForEachType([&](const eng::TypeInfo& info) {
      if (!type.empty() || !info.create) return;
      std::unique_ptr<eng::Component> probe = info.create();
      if (shape.accepts(*probe)) type = info.name;
    });
    if (type.empty()) {
      ADD_FAILURE() << "no registered type fits a component reference";
      return nullptr;
    }
    eng::Object& holder = Holder();
    EnsureComponent(holder, type);
    return holder.Path() + "/" + type;
  }

  static json AssetFor(std::type_index type) {
    static const std::map<std::type_index, std::string> names = {
        {std::type_index(typeid(eng::AudioClip)), "coin"},
        {std::type_index(typeid(eng::AnimatorController)), "Player"},
        {std::type_index(typeid(eng::Template)), "PlacedWorker"},
        {std::type_index(typeid(eng::Avatar)), "Runner"},
        {std::type_index(typeid(eng::Material)), "SkinRed"},
    };
    auto it = names.find(type);
    if (it != names.end()) return it->second;
    ADD_FAILURE() << "no sample asset of type " << type.name();
    return nullptr;
  }

  eng::World& world;
  eng::Object& inner;
  eng::Object& outside;
  int turn = 0;
};

std::vector<const eng::FieldInfo*> FieldsOf(const eng::TypeInfo& info) {
  std::vector<const eng::FieldInfo*> out;
  info.ForEachField([&](const eng::FieldInfo& f) { out.push_back(&f); });
  return out;
}

TEST(ComponentCopy, InstantiateCopiesEveryRegisteredFieldOfEveryType) {
  test::TempDir dir;
  auto world = test::MakeWorld(dir.Path());
  ASSERT_TRUE(test::LoadSceneText(*world, R"({"objects": [
    {"name": "Outside", "active": false}, {"name": "Copies", "active": false}]})"));
  eng::Object* outside = world->FindByPath("/Outside");
  eng::Object* copies = world->FindByPath("/Copies");
  ASSERT_TRUE(outside && copies);

  std::vector<std::string> seen;
  eng::Registry::Global().ForEachType([&](const eng::TypeInfo& info) {
    SCOPED_TRACE(info.name);
    seen.push_back(info.name);
    ASSERT_TRUE(info.create) << "cannot be created";
    ASSERT_TRUE(info.clone) << "cannot be copied";
    // A live subject; its targets inside the tree sit under an inactive child, so adding them
    // runs no callbacks.
    eng::Object* subject = world->CreateObject("Subject" + info.name);
    eng::Object* inner = world->CreateObject("Inner", subject);
    inner->SetActive(false);
    eng::Component* original = subject->AddComponent(info.create());
    ASSERT_TRUE(original->IsCreated()) << "the subject is live";

    const std::unique_ptr<eng::Component> fresh = info.create();
    TreeSaveContext atSubject(*subject, eng::Assets::Of(*world));
    Samples samples(*world, *inner, *outside);
    for (const eng::FieldInfo* f : FieldsOf(info)) {
      SCOPED_TRACE(f->name);
      const json before = f->save(fresh.get(), atSubject);
      const eng::FieldShape shape = f->shape();
      DirectFieldContext load(*world);
      f->load(original, samples.Vary(shape, before), load);
      EXPECT_EQ(load.errors, "");
      // An enumeration of a single value has nothing else to hold.
      if (shape.kind != Kind::Enum || shape.enumCount != 1) {
        EXPECT_NE(f->save(original, atSubject), before) << "the sample must differ from the default";
      }
    }

    eng::Object* copyObject = world->Instantiate(*subject, copies);
    ASSERT_TRUE(copyObject);
    eng::Component* copy = copyObject->GetComponentByTypeName(info.name);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->IsCreated()) << "under an inactive parent the copy is only data";
    TreeSaveContext atCopy(*copyObject, eng::Assets::Of(*world));
    for (const eng::FieldInfo* f : FieldsOf(info))
      EXPECT_EQ(f->save(copy, atCopy), f->save(original, atSubject)) << "field " << f->name;
  });
  // The engine's, the game's and the ad folder's types all came by.
  for (const char* name : {"Animator", "NavMeshAgent", "EnemyAI", "ThirdPersonController", "Ads_Manager"})
    EXPECT_NE(std::find(seen.begin(), seen.end(), name), seen.end()) << name;
}

}  // namespace
