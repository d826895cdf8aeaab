// Scene files: every shipped scene loads, broken files are refused with the file, object path
// and field named, references resolve, and Instantiate remaps references inside the copy.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "game/GameComponents.h"
#include "tests/support/TestWorld.h"

namespace {

// Drives the scene loader with small JSON scenes written in the tests and compares the live
// objects, or the error text, with what each scene should give. Probe is a component with one
// field per kind of value the loader reads; Register puts it in the global registry under the name
// the JSON uses, so it must run before a scene naming Probe is loaded. The Scenes fixture gives
// each test its own temporary directory and world, and the tests reach the world's SceneManager
// through SceneManager::Of. The last test stands outside the fixture and builds a world over
// templates it writes itself, so that it can go past the size and nesting limits.
enum class Mood { Calm, Angry };

// A record nested in a component's list. It is no component, so its field names come from Describe
// and not from the registry; an error inside it is reported with the index, as in
// Probe.slots[0].label.
struct Slot {
  std::string label;
  eng::Ref<eng::Object> target;
  static void Describe(eng::RecordBuilder<Slot>& b) {
    b.Field("label", &Slot::label).Field("target", &Slot::target);
  }
};

// The defaults differ from the values the JSON sets (count 0 against 7, mood Calm against Angry),
// so a field the loader skipped shows up as a failed comparison.
class Probe : public eng::Component {
 public:
  int count = 0;
  float speed = 1;
  bool flag = false;
  std::string text;
  eng::Vec3 offset;
  eng::Color tint;
  Mood mood = Mood::Calm;
  eng::Ref<eng::Object> other;
  // The JSON gives an object path here too, but the reference ends up at the Probe on that object.
  // A path to an object without a Probe is refused with "no component".
  eng::Ref<Probe> peer;
  std::vector<Slot> slots;
  std::vector<int> numbers;
};

}  // namespace

// Ties the enum to the names used in JSON. The specialization has to sit outside the unnamed
// namespace, in a scope that encloses eng, and ahead of Register, whose mood field needs it.
template <>
struct eng::EnumNames<Mood> {
  // The position is the enum value: index 0 is Calm and index 1 is Angry. Reordering either list
  // alone would load the wrong mood without an error.
  static constexpr const char* kNames[] = {"Calm", "Angry"};
  static constexpr const char* const* names = kNames;
  // Must equal the length of kNames; a larger number would allow reads past the end of the array.
  static constexpr size_t count = 2;
};

namespace {

void Register() {
  // SetUp calls this before every fixture test while the registry is global to the process, so the
  // key keeps Probe from being added a second time.
  eng::RegisterOnce("test.scene", [] {
    eng::Registry::Global()
        .Add<Probe>("Probe")
        .Field("count", &Probe::count)
        .Field("speed", &Probe::speed)
        .Field("flag", &Probe::flag)
        .Field("text", &Probe::text)
        .Field("offset", &Probe::offset)
        .Field("tint", &Probe::tint)
        .Field("mood", &Probe::mood)
        .Field("other", &Probe::other)
        .Field("peer", &Probe::peer)
        .Field("slots", &Probe::slots)
        .Field("numbers", &Probe::numbers);
  });
}

class Scenes : public ::testing::Test {
 protected:
  void SetUp() override {
    Register();
    world = test::MakeWorld(dir.Path());
  }
  // Declared before world on purpose: members are destroyed in reverse order, so the world goes
  // first, while the directory it was given still exists.
  test::TempDir dir;
  std::unique_ptr<eng::World> world;
};

TEST_F(Scenes, EveryShippedSceneLoads) {
  auto& scenes = eng::SceneManager::Of(*world);
  // Without a lower bound, an empty build order would skip the loop and the loading checks would
  // pass on nothing.
  ASSERT_GE(scenes.SceneCountInBuild(), 4);
  for (int i = 0; i < scenes.SceneCountInBuild(); ++i) {
    // A new capture for each scene, opened before the load, so the error count covers this scene's
    // load and its frames but not those of the scene before.
    eng::LogCapture logs;
    EXPECT_TRUE(scenes.LoadSceneNow(i)) << scenes.LastError();
    // Some errors appear only when components run, so a few frames are stepped before the log is
    // counted.
    world->StepFrames(3);
    EXPECT_EQ(logs.Count(eng::LogLevel::Error), 0u) << scenes.Project().buildOrder[i];
    EXPECT_EQ(scenes.ActiveSceneIndex(), i);
  }
  EXPECT_EQ(scenes.Project().buildOrder[0], "Loading");
}

// A's references point at /B/C, which comes later in the file and is inactive. They can resolve
// only once all objects exist, and lookup by path must not skip inactive ones. C's mood is given
// as the number 0, so both spellings of an enum are read.
TEST_F(Scenes, FieldsOfEveryKindAndReferencesLoad) {
  const char* scene = R"({"objects": [
    {"name": "A", "tag": "Player", "layer": "UI", "position": [1, 2, 3], "rotation": [0, 90, 0],
     "components": [{"type": "Probe", "count": 7, "speed": 2.5, "flag": true, "text": "hi",
                     "offset": [1, 0, -1], "tint": "#ff000080", "mood": "Angry",
                     "other": "/B/C", "peer": "/B/C", "numbers": [1, 2, 3],
                     "slots": [{"label": "x", "target": "/A"}, {"label": "y", "target": "/B"}]}]},
    {"name": "B", "children": [{"name": "C", "active": false, "components": [{"type": "Probe", "mood": 0}]}]}
  ]})";
  ASSERT_TRUE(test::LoadSceneText(*world, scene)) << eng::SceneManager::Of(*world).LastError();
  eng::Object* a = world->FindByPath("/A");
  auto* p = a->GetComponent<Probe>();
  EXPECT_EQ(a->tag, "Player");
  EXPECT_EQ(a->layer, eng::SceneManager::Of(*world).Project().LayerIndex("UI"));
  // Rotation is in degrees: a turn of 90 about y brings forward onto +x. The tolerance absorbs the
  // rounding of the trigonometry.
  EXPECT_NEAR(a->transform().Forward().x, 1.0f, 1e-5f);
  EXPECT_EQ(p->count, 7);
  EXPECT_FLOAT_EQ(p->speed, 2.5f);
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->text, "hi");
  EXPECT_EQ(p->offset, (eng::Vec3{1, 0, -1}));
  // The last two hex digits of #ff000080 are alpha: 0x80 is 128, and 128 / 255 is about 0.502.
  EXPECT_NEAR(p->tint.a, 128 / 255.0f, 1e-6f);
  EXPECT_EQ(p->mood, Mood::Angry);
  EXPECT_EQ(p->other.Get(), world->FindByPath("/B/C"));
  EXPECT_EQ(p->peer.Get(), world->FindByPath("/B/C")->GetComponent<Probe>());
  ASSERT_EQ(p->slots.size(), 2u);
  EXPECT_EQ(p->slots[1].target.Get(), world->FindByPath("/B"));
  EXPECT_EQ(p->numbers, (std::vector<int>{1, 2, 3}));
}

// A child chain `levels` deep under one root.
std::string NestedChildren(int levels) {
  // One level gives {"objects": [{"name": "n", "children": []}]}. Each level adds an object and an
  // array, so the JSON nests twice as fast as the scene objects do.
  std::string text = R"({"objects": [)";
  for (int i = 0; i < levels; ++i) text += R"({"name": "n", "children": [)";
  for (int i = 0; i < levels; ++i) text += "]}";
  return text + "]}";
}

TEST_F(Scenes, BrokenFilesAreRefusedWithFileObjectAndField) {
  struct Case {
    std::string json;
    // Each fragment must occur somewhere in the error; their order is not checked.
    std::vector<std::string> fragments;
  };
  // The integer cases are picked so that wrapping to 32 bits would give a plausible value:
  // 18446744073709551615 would become -1, 4294967299 would become layer 3, and 4294967296 would
  // become mood 0, Calm. 2147483648 is one past the largest int. For floats, 3.5e38 lies just
  // beyond the maximum of about 3.4028e38.
  const Case cases[] = {
      {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
       {"/A", "unknown component type \"Nope\""}},
      {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "cuont": 1}]}]})",
       {"/A", "Probe.cuont", "unknown field"}},
      {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Probe", "count": "3"}]}]}]})",
       {"/A/B", "Probe.count", "expected an integer"}},
      {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "other": "/Missing"}]}]})",
       {"/A", "Probe.other", "no object at \"/Missing\""}},
      {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "peer": "/B"}]}, {"name": "B"}]})",
       {"/A", "Probe.peer", "no component"}},
      {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "slots": [{"label": 3}]}]}]})",
       {"/A", "Probe.slots[0].label", "expected a text"}},
      {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "mood": "Sleepy"}]}]})",
       {"Probe.mood", "Sleepy"}},
      {R"({"objects": [{"name": "A", "tag": "Bogus"}]})", {"/A", "tag", "unknown tag"}},
      {R"({"objects": [{"name": "A", "layer": "Nowhere"}]})", {"/A", "layer", "unknown layer"}},
      {R"({"objects": [{"name": "A", "postion": [0, 0, 0]}]})", {"/A", "postion", "unknown key"}},
      {R"({"objects": [{"name": "A", "position": [0, 0]}]})", {"/A", "position", "3 numbers"}},
      {R"({"objects": [{"components": []}]})", {"non-empty \"name\""}},
      // Each stage of an entry names where it failed; a finished sub-field no longer shows.
      {R"({"objects": [{"name": "A", "children": [3]}]})", {"/A: an object must be a record"}},
      {R"({"objects": [{"name": "A", "template": 7}]})", {"/A: template: expected a template name"}},
      {R"({"objects": [{"name": "A", "components": {}}]})", {"/A: components: expected a list"}},
      {R"({"objects": [{"name": "A", "components": [{"type": "Probe"}, {"count": 1}]}]})",
       {"/A: components[1]: a component needs a \"type\""}},
      {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "slots": [{"label": "x"}], "cuont": 1}]}]})",
       {"/A: Probe.cuont: unknown field"}},
      {R"({"objects": [{"name": "A", "children": {}}]})", {"/A: children: expected a list"}},
      {R"({"objects": [ {"name": "A",, ]})", {"not valid JSON"}},
      {R"([1, 2])", {"\"objects\" list"}},
      // Numbers that parse but do not fit: no wrapping, no narrowing past the float range.
      {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "count": 18446744073709551615}]}]})",
       {"/A: Probe.count: integer out of range"}},
      {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "count": 2147483648}]}]})",
       {"/A: Probe.count: integer out of range"}},
      {R"({"objects": [{"name": "A", "layer": 4294967299}]})", {"/A: layer: expected a layer name or a number"}},
      {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "mood": 4294967296}]}]})",
       {"/A: Probe.mood: enum value 4294967296 out of range"}},
      {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "speed": 1e300}]}]})",
       {"/A: Probe.speed: number out of the float range"}},
      {R"({"objects": [{"name": "A", "position": [0, -3.5e38, 0]}]})", {"/A: position: number out of the float range"}},
      {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "tint": [1, 1e39, 1]}]}]})",
       {"/A: Probe.tint: number out of the float range"}},
      // Sizes past what a scene can mean, stated in docs/ARCHITECTURE.md.
      {R"({"objects": [{"name": "A", "components": [{"type": "BoxCollider", "size": [1e30, 1, 1]}]}]})",
       {"/A: BoxCollider.size: must lie between 0 and 10000"}},
      {R"({"objects": [{"name": "A", "components": [{"type": "SphereCollider", "radius": -1}]}]})",
       {"/A: SphereCollider.radius: must lie between 0 and 10000"}},
      {R"({"objects": [{"name": "A", "components": [{"type": "CapsuleCollider", "center": [0, 20000, 0]}]}]})",
       {"/A: CapsuleCollider.center: must lie between -10000 and 10000"}},
      // Nesting is refused while the file is parsed, before any recursion over it.
      {NestedChildren(100000), {"Broken.json: nested deeper than 64 levels"}},
  };
  // Loaded again before each case, so there is a known running scene for the refused load to leave
  // alone.
  const char* good = R"({"objects": [{"name": "Keep", "components": [{"type": "Probe"}]}]})";
  for (const auto& c : cases) {
    // Cut short because the deep nesting case is about 2.9 million characters long and would flood
    // the failure output.
    SCOPED_TRACE(c.json.substr(0, 200));
    ASSERT_TRUE(test::LoadSceneText(*world, good, "Good"));
    // Opened after the good load, so the count of exactly one error belongs to the broken load
    // alone.
    eng::LogCapture logs;
    EXPECT_FALSE(test::LoadSceneText(*world, c.json, "Broken"));
    const std::string& error = eng::SceneManager::Of(*world).LastError();
    EXPECT_NE(error.find("Broken.json"), std::string::npos) << error;
    for (const auto& f : c.fragments) EXPECT_NE(error.find(f), std::string::npos) << error;
    EXPECT_TRUE(logs.Contains(eng::LogLevel::Error, "scene \"Broken\" does not load"));
    EXPECT_EQ(logs.Count(eng::LogLevel::Error), 1u) << "one line per failed load";
    // The running scene is untouched.
    EXPECT_EQ(eng::SceneManager::Of(*world).ActiveSceneName(), "Good");
    EXPECT_NE(world->FindByPath("/Keep"), nullptr);
  }
}

// Root points at its child, at itself and at an object outside it. In the copy, the first two must
// lead to the copy's own objects, while references to Outside stay as they are, including the one
// held by the child.
TEST_F(Scenes, InstantiateRemapsReferencesInsideTheCopyOnly) {
  const char* scene = R"({"objects": [
    {"name": "Outside"},
    {"name": "Root", "components": [{"type": "Probe", "other": "/Root/Child", "peer": "/Root/Child",
                                      "slots": [{"label": "out", "target": "/Outside"}, {"label": "in", "target": "/Root"}]}],
     "children": [{"name": "Child", "components": [{"type": "Probe", "other": "/Outside"}]}]}
  ]})";
  ASSERT_TRUE(test::LoadSceneText(*world, scene));
  eng::Object* original = world->FindByPath("/Root");
  eng::Object* copy = world->Instantiate(*original, {5, 0, 0}, eng::Quat::Identity());
  auto* p = copy->GetComponent<Probe>();
  eng::Object* copyChild = copy->Find("Child");
  ASSERT_NE(copyChild, nullptr);
  EXPECT_EQ(p->other.Get(), copyChild);
  EXPECT_EQ(p->peer.Get(), copyChild->GetComponent<Probe>());
  EXPECT_EQ(p->slots[0].target.Get(), world->FindByPath("/Outside"));
  EXPECT_EQ(p->slots[1].target.Get(), copy);
  EXPECT_EQ(copyChild->GetComponent<Probe>()->other.Get(), world->FindByPath("/Outside"));
  EXPECT_EQ(copy->transform().Position(), (eng::Vec3{5, 0, 0}));
  // The original is untouched.
  EXPECT_EQ(original->GetComponent<Probe>()->other.Get(), original->Find("Child"));
}

// LoadSceneNow switches scenes before it returns. LoadScene only records a request, so the old
// scene stays active until the next Step.
TEST_F(Scenes, LoadRequestsHappenAtTheFlushAndAsyncOnTheNextFrame) {
  auto& scenes = eng::SceneManager::Of(*world);
  ASSERT_TRUE(scenes.LoadSceneNow("Loading"));
  scenes.LoadScene("MainMenu");
  EXPECT_EQ(scenes.ActiveSceneName(), "Loading");
  world->Step(test::kFrame);
  EXPECT_EQ(scenes.ActiveSceneName(), "MainMenu");
  // Asked for from inside a frame, an asynchronous load completes at the next frame's flush.
  std::shared_ptr<eng::AsyncOperation> op;
  eng::Object* asker = world->CreateObject("Asker");
  world->DelayedCall(
      0, [&] { op = scenes.LoadSceneAsync(2); }, false, asker);
  // This step runs the delayed call, which sets op; the load it asks for is still pending when the
  // step ends.
  world->Step(test::kFrame);
  // Stops here if the callback did not run, since the lines below dereference op.
  ASSERT_TRUE(op);
  EXPECT_FALSE(op->isDone);
  EXPECT_EQ(scenes.ActiveSceneName(), "MainMenu");
  world->Step(test::kFrame);
  EXPECT_TRUE(op->isDone);
  EXPECT_FALSE(op->failed);
  EXPECT_EQ(scenes.ActiveSceneName(), "PlayGround");
  // The load was asked for by index, so 2 is the place of PlayGround in the build order.
  EXPECT_EQ(scenes.ActiveSceneIndex(), 2);
  eng::LogCapture logs;
  EXPECT_FALSE(scenes.LoadSceneNow("Nowhere"));
  EXPECT_TRUE(logs.Contains(eng::LogLevel::Error, "\"Nowhere\" is not in the build order"));
}

// The Probe is added in the scene file on top of the template's own components, and its path names
// a child that only the template supplies. It resolves only if the template's objects are in place
// first, under the placed name Worker1.
TEST_F(Scenes, ATemplatePlacedInASceneFileIsACopyWithItsOwnReferences) {
  const char* scene = R"({"objects": [
    {"name": "Worker1", "template": "PlacedWorker", "position": [3, 0, 4],
     "components": [{"type": "Probe", "other": "/Worker1/CoinLabel"}]},
    {"name": "Worker2", "template": "PlacedWorker", "position": [-3, 0, 4]}
  ]})";
  ASSERT_TRUE(test::LoadSceneText(*world, scene)) << eng::SceneManager::Of(*world).LastError();
  eng::Object* w1 = world->FindByPath("/Worker1");
  eng::Object* w2 = world->FindByPath("/Worker2");
  ASSERT_TRUE(w1 && w2);
  EXPECT_EQ(w1->transform().Position(), (eng::Vec3{3, 0, 4}));
  EXPECT_NE(w1->GetComponentByTypeName("CoinGenerator"), nullptr);
  EXPECT_EQ(w1->GetComponent<Probe>()->other.Get(), w1->Find("CoinLabel"));
  // The two workers come from one template, so a shared label would mean the template's objects
  // were reused and not copied.
  EXPECT_NE(w1->Find("CoinLabel"), w2->Find("CoinLabel"));

  eng::LogCapture logs;
  EXPECT_FALSE(
      test::LoadSceneText(*world, R"({"objects": [{"name": "X", "template": "NoSuchThing"}]})", "Broken"));
  EXPECT_NE(eng::SceneManager::Of(*world).LastError().find("/X: template: template \"NoSuchThing\""), std::string::npos)
      << eng::SceneManager::Of(*world).LastError();
}

// Templates placing templates are where a small file grows without bound: copies of copies
// multiply, chains nest, and a copy lands deep in a tree. Each is refused with a named limit.
TEST(SceneLimits, TemplatesCannotMultiplyOrNestPastTheLimits) {
  // Declared before the world that reads from it, so the directory outlives that world.
  test::TempDir assets;
  std::filesystem::copy_file(std::filesystem::path(SKORVA_ASSETS_DIR) / "project.json", assets.Path() / "project.json");
  // Bomb0 is one object; each next level holds ten copies of the one before: Bomb5 makes 111111.
  assets.Write("templates/Bomb0.json", R"({"name": "Bomb0"})");
  // Each level counts 1 + 10 times the one before: 1, 11, 111, 1111, 11111, 111111. Bomb5 is the
  // first past 50000, and Bomb3, used in the accepted scene at the end, makes 1111.
  for (int level = 1; level <= 5; ++level) {
    std::string children;
    for (int i = 0; i < 10; ++i)
      children += std::string(i ? ", " : "") + R"({"name": "c)" + std::to_string(i) + R"(", "template": "Bomb)" +
                  std::to_string(level - 1) + "\"}";
    assets.Write("templates/Bomb" + std::to_string(level) + ".json",
                 R"({"name": "Bomb)" + std::to_string(level) + R"(", "children": [)" + children + "]}");
  }
  // Chain k places Chain k-1: a load inside a load, k deep.
  assets.Write("templates/Chain0.json", R"({"name": "Chain0"})");
  // Chain k takes k + 1 template loads, one inside another: Chain9 needs ten and is refused, while
  // Chain7 needs eight and just fits the limit of 8.
  for (int level = 1; level <= 9; ++level)
    assets.Write("templates/Chain" + std::to_string(level) + ".json",
                 R"({"name": "Chain)" + std::to_string(level) + R"(", "children": [{"name": "c", "template": "Chain)" +
                     std::to_string(level - 1) + "\"}]}");
  // Tall is 20 levels high; placed 20 levels down, its leaves would be 39 deep.
  std::string tall;
  // The first object opens no children list, so 20 names need only 19 lists; the closing loop
  // skips its first round for the same reason, and the last brace closes t0.
  for (int i = 0; i < 20; ++i) tall += std::string(i ? R"(, "children": [)" : "") + R"({"name": "t)" + std::to_string(i) + "\"";
  for (int i = 0; i < 20; ++i) tall += std::string(i ? "}]" : "");
  tall += "}";
  assets.Write("templates/Tall.json", tall);
  // Here sits at level 20, under 19 parents, and Tall adds 19 levels below it. Neither text comes
  // near 64 levels of JSON (about 41 for the scene, 39 for Tall), so the refusal comes from the
  // object limit and not from the parser.
  std::string deepScene = R"({"objects": [)";
  for (int i = 0; i < 19; ++i) deepScene += R"({"name": "d", "children": [)";
  deepScene += R"({"name": "Here", "template": "Tall"})";
  for (int i = 0; i < 19; ++i) deepScene += "]}";
  deepScene += "]}";

  // This test does not use the fixture, so it registers the components itself before it creates
  // the world.
  RegisterGameComponents();
  eng::WorldConfig cfg;
  cfg.assetsDir = assets.Path();
  cfg.dataDir = assets.Path() / "data";
  std::unique_ptr<eng::World> ownedWorld = eng::CreateWorld(cfg);
  eng::World& world = *ownedWorld;
  eng::SceneManager& scenes = eng::SceneManager::Of(world);
  struct Case {
    const char* name;
    std::string scene;
    std::string fragment;
  };
  const Case cases[] = {
      {.name = "copies of copies",
       .scene = R"({"objects": [{"name": "Boom", "template": "Bomb5"}]})",
       .fragment = "makes more than 50000 objects (template copies counted)"},
      {.name = "a chain of templates",
       .scene = R"({"objects": [{"name": "Link", "template": "Chain9"}]})",
       .fragment = "assets load inside one another more than 8 levels deep"},
      {.name = "a copy placed deep", .scene = deepScene, .fragment = "objects nest more than 32 levels deep"},
  };
  // The cases share one world that starts empty. The check for no root objects proves that a load
  // stopped midway leaves nothing behind, and it also gives the next case a clean start.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(test::LoadSceneText(world, c.scene, "Limits"));
    EXPECT_NE(scenes.LastError().find(c.fragment), std::string::npos) << scenes.LastError();
    EXPECT_TRUE(world.RootObjects().empty()) << "nothing of a refused file goes live";
  }
  // Within the limits the same templates load.
  EXPECT_TRUE(test::LoadSceneText(world, R"({"objects": [{"name": "Ok", "template": "Bomb3"}, {"name": "L", "template": "Chain7"}]})", "Fine"))
      << scenes.LastError();
}

}  // namespace
