// The UI model: buttons bound in scene data and in code, binding errors, copies of bound
// trees, image fill, and rect layout. Scenes are built from JSON in each test; a Recorder
// component with one operation per argument kind notes every call it gets.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/SceneAccess.h"
#include "engine/core/World.h"
#include "engine/core/Registry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/UiComponents.h"
#include "tests/support/Journal.h"

namespace {

using eng::Button;
using eng::CanvasRect;
using eng::Object;
using eng::Vec2;
using test::Journal;
using test::Lines;
using test::TakeJournal;

// Each operation goes through Note, so one call leaves two records: a line without the object's
// name in received, for checks on one instance, and a line with it in the shared journal, for
// checks of order across objects.
class Recorder : public eng::Component {
 public:
  std::vector<std::string> received;
  // Holds the argument of the latest Pick as a plain pointer. Nothing here clears it when that
  // object is destroyed, so compare it only while the object lives.
  Object* picked = nullptr;

  void Ping() { Note("Ping"); }
  void SetCount(int v) { Note("Count " + std::to_string(v)); }
  // std::to_string prints a float with six decimals, so 0.25 is noted as "Ratio 0.250000" and 2 as
  // "Ratio 2.000000". Expected lines have to be written in that form.
  void SetRatio(float v) { Note("Ratio " + std::to_string(v)); }
  void SetFlag(bool v) { Note(v ? "Flag on" : "Flag off"); }
  void SetLabel(std::string v) { Note("Label " + v); }
  // Null is a legal argument and is noted as "Pick null". The path is read at the moment of the
  // call, so it shows where the object stood then.
  void Pick(Object* o) {
    picked = o;
    Note("Pick " + (o ? o->Path() : std::string("null")));
  }

 private:
  // The journal line begins with the name of the owning object: Ping on the object Target gives
  // "Target Ping" there and plain "Ping" in received.
  void Note(const std::string& what) {
    received.push_back(what);
    Journal().push_back(object().name + " " + what);
  }
};

// The strings given to Add and Op are what scene data writes under "type", "component" and "op",
// and they also appear in the expected error texts. Renaming one means changing the scenes and
// those texts with it. SetUp calls this before each test, hence the keyed RegisterOnce.
void Register() {
  eng::RegisterOnce("test.ui", [] {
    eng::Registry::Global()
        .Add<Recorder>("Recorder")
        .Op("Ping", &Recorder::Ping)
        .Op("SetCount", &Recorder::SetCount)
        .Op("SetRatio", &Recorder::SetRatio)
        .Op("SetFlag", &Recorder::SetFlag)
        .Op("SetLabel", &Recorder::SetLabel)
        .Op("Pick", &Recorder::Pick);
  });
}

// googletest builds a new fixture for each test, so each one starts with its own world. The
// journal lives outside the fixture and would carry lines over from an earlier test, which is why
// SetUp clears it.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Register();
    Journal().clear();
  }

  // Builds the objects of a scene file's list and makes them live.
  void Load(const std::string& objects) {
    std::string error;
    auto roots = eng::SceneLoader::Build(world, nlohmann::json::parse(objects), "test.json", error);
    // A failed ASSERT in a helper leaves the helper, not the test that called it. The test carries
    // on with an empty world, so tests check the pointers they look up before using them.
    ASSERT_TRUE(roots) << error;
    eng::SceneAccess::Activate(world, *roots, world.ActiveScene());
  }
  // The error of a list that must not load.
  std::string LoadError(const std::string& objects) {
    std::string error;
    // The failed expectation does not end the helper: the text is returned in either case, and the
    // caller's own checks on it still run.
    auto roots = eng::SceneLoader::Build(world, nlohmann::json::parse(objects), "test.json", error);
    EXPECT_FALSE(roots);
    return error;
  }
  template <typename T>
  T* Find(const std::string& path) {
    // A path that leads to no object gives null instead of a call through a null pointer, so a
    // test can assert on the result.
    Object* o = world.FindByPath(path);
    return o ? o->GetComponent<T>() : nullptr;
  }
  // Must stay declared before the reference below. Members are initialised in declaration order,
  // and world binds to what this pointer already owns.
  std::unique_ptr<eng::World> ownedWorld = eng::CreateWorld();
  eng::World& world = *ownedWorld;
};

// A button at /Canvas/Buy whose onClick is `calls`, with its targets after it in the file so
// every reference is a forward one.
std::string ButtonScene(const std::string& calls) {
  // `calls` is pasted in as raw JSON, so it has to be a complete array with its brackets. Other
  // has no components: it serves as an object to pick and as a target that lacks the wanted
  // component.
  return R"([
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Buy", "components": [{"type": "UIRect"}, {"type": "Button", "onClick": )" +
         calls + R"(}]}]},
    {"name": "Target", "components": [{"type": "Recorder"}]},
    {"name": "Other"}
  ])";
}

TEST_F(UiTest, SceneBoundCallsRunWithEachArgumentKindThenCodeListeners) {
  // SetRatio appears twice because JSON tells 0.25 from 2: a whole number must be accepted where
  // the operation takes a float.
  Load(ButtonScene(R"([
    {"target": "/Target", "component": "Recorder", "op": "Ping"},
    {"target": "/Target", "component": "Recorder", "op": "SetCount", "arg": -3},
    {"target": "/Target", "component": "Recorder", "op": "SetRatio", "arg": 0.25},
    {"target": "/Target", "component": "Recorder", "op": "SetRatio", "arg": 2},
    {"target": "/Target", "component": "Recorder", "op": "SetFlag", "arg": true},
    {"target": "/Target", "component": "Recorder", "op": "SetLabel", "arg": "Sold"},
    {"target": "/Target", "component": "Recorder", "op": "Pick", "arg": "/Other"}])"));
  Button* buy = Find<Button>("/Canvas/Buy");
  ASSERT_TRUE(buy);
  // The lines stand in the order of the onClick array, which is the order in which the calls have
  // to run.
  const Lines bound = {"Target Ping",           "Target Count -3", "Target Ratio 0.250000",
                       "Target Ratio 2.000000", "Target Flag on",  "Target Label Sold",
                       "Target Pick /Other"};

  EXPECT_TRUE(buy->Click());
  // Taking the journal has to empty it as well, since each later comparison lists the lines of its
  // own click alone.
  EXPECT_EQ(TakeJournal(), bound);

  auto first = buy->AddListener([] { Journal().push_back("code 1"); });
  buy->AddListener([] { Journal().push_back("code 2"); });
  auto third = buy->AddListener([] { Journal().push_back("code 3"); });
  // An id works once: the first removal finds the listener and returns true, the second finds
  // nothing and returns false. The listeners before it keep their places, so "code 1" and "code 2"
  // still run in the order they were added.
  EXPECT_TRUE(buy->RemoveListener(third));
  EXPECT_FALSE(buy->RemoveListener(third));
  EXPECT_TRUE(buy->Click());
  Lines expected = bound;
  expected.insert(expected.end(), {"code 1", "code 2"});
  EXPECT_EQ(TakeJournal(), expected);

  // Only the code-added listeners go; the scene's bindings stay.
  buy->RemoveAllListeners();
  // The count covers listeners added in code and leaves out scene calls: it is 0 here although
  // seven bound calls still run on the next click.
  EXPECT_EQ(buy->ListenerCount(), 0u);
  EXPECT_FALSE(buy->RemoveListener(first));
  EXPECT_TRUE(buy->Click());
  EXPECT_EQ(TakeJournal(), bound);
}

// "Object" stands for the target object itself: a button switches a panel on or off.
TEST_F(UiTest, AButtonSwitchesAnObjectOnAndOffDirectly) {
  // Shown starts active and Hidden inactive, so each of the two calls has to change something for
  // the checks to pass. Neither object has a component, which shows that "Object" needs none.
  Load(R"([
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Swap", "components": [{"type": "Button", "onClick": [
        {"target": "/Shown", "component": "Object", "op": "SetActive", "arg": false},
        {"target": "/Hidden", "component": "Object", "op": "SetActive", "arg": true}]}]}]},
    {"name": "Shown"},
    {"name": "Hidden", "active": false}
  ])");
  ASSERT_TRUE(Find<Button>("/Canvas/Swap")->Click());
  EXPECT_FALSE(world.FindByPath("/Shown")->ActiveSelf());
  EXPECT_TRUE(world.FindByPath("/Hidden")->ActiveSelf());
  // A copy switches the copies of objects inside its own tree.
  Object* copy = world.Instantiate(*world.FindByPath("/Canvas"));
  // The first click switched Shown off, so it is switched on again to make the effect of the
  // copy's click visible. Shown lies outside the copied Canvas, so the copied button still acts on
  // the one original.
  world.FindByPath("/Shown")->SetActive(true);
  ASSERT_TRUE(copy->Find("Swap")->GetComponent<Button>()->Click());
  EXPECT_FALSE(world.FindByPath("/Shown")->ActiveSelf());

  // std::pair deduces const char* for literals of any length, which gives the braced list a single
  // element type. The second string is a fragment that may stand anywhere in the error.
  for (auto [call, problem] :
       {std::pair{R"({"target": "/Shown", "component": "Object", "op": "Destroy"})", "only SetActive"},
        std::pair{R"({"target": "/Shown", "component": "Object", "op": "SetActive"})", "takes an integer"},
        std::pair{R"({"target": "/Nowhere", "component": "Object", "op": "SetActive", "arg": true})",
                  "no object at"}}) {
    std::string error = LoadError(R"([{"name": "B", "components": [{"type": "Button", "onClick": [)" +
                                  std::string(call) + R"(]}]}, {"name": "Shown"}])");
    EXPECT_NE(error.find(problem), std::string::npos) << error;
  }
}

TEST_F(UiTest, ButtonThatCannotBeClickedDoesNothing) {
  Load(R"([
    {"name": "Panel", "children": [
      {"name": "Buy", "components": [{"type": "Button", "onClick": [
        {"target": "/Target", "component": "Recorder", "op": "Ping"}]}]}]},
    {"name": "Locked", "components": [{"type": "Button", "interactable": false, "onClick": [
      {"target": "/Target", "component": "Recorder", "op": "Ping"}]}]},
    {"name": "Target", "components": [{"type": "Recorder"}]}
  ])");
  Button* buy = Find<Button>("/Panel/Buy");
  ASSERT_TRUE(buy);
  // With one scene call and one code listener on the button, the checks below show that a blocked
  // click runs neither kind and an unblocked one runs both.
  buy->AddListener([] { Journal().push_back("code"); });
  Object* panel = world.FindByPath("/Panel");

  // The two steps are plain function pointers, so the lambdas cannot capture and receive the
  // button and panel as arguments. The same button goes through the cases in turn, so unblock must
  // fully undo block or the next case starts out blocked.
  struct Case {
    const char* name;
    void (*block)(Button&, Object& panel);
    void (*unblock)(Button&, Object& panel);
  };
  const Case cases[] = {
      {"not interactable", [](Button& b, Object&) { b.interactable = false; },
       [](Button& b, Object&) { b.interactable = true; }},
      {"own object inactive", [](Button& b, Object&) { b.object().SetActive(false); },
       [](Button& b, Object&) { b.object().SetActive(true); }},
      {"parent inactive", [](Button&, Object& p) { p.SetActive(false); },
       [](Button&, Object& p) { p.SetActive(true); }},
      {"component disabled", [](Button& b, Object&) { b.SetEnabled(false); },
       [](Button& b, Object&) { b.SetEnabled(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.block(*buy, *panel);
    // The query and the action must agree: a button that reports itself not clickable also returns
    // false from Click and leaves the journal empty.
    EXPECT_FALSE(buy->IsClickable());
    EXPECT_FALSE(buy->Click());
    EXPECT_EQ(TakeJournal(), Lines{});
    c.unblock(*buy, *panel);
    // The click after unblocking shows that the block alone stopped the previous one, and that the
    // bindings and listeners outlived it.
    EXPECT_TRUE(buy->Click());
    EXPECT_EQ(TakeJournal(), (Lines{"Target Ping", "code"}));
  }

  // Scene data can lock a button, and a destroyed one never clicks.
  EXPECT_FALSE(Find<Button>("/Locked")->Click());
  // Destroy leaves the memory in place until the flush, and no frame is stepped before the next
  // click, so calling through buy is still valid here.
  world.Destroy(&buy->object());
  EXPECT_FALSE(buy->Click());
  EXPECT_EQ(TakeJournal(), Lines{});
}

TEST_F(UiTest, ListenersMayChangeOrDestroyTheButtonWhileItIsClicked) {
  Load(ButtonScene(R"([{"target": "/Target", "component": "Recorder", "op": "Ping"}])"));
  Button* buy = Find<Button>("/Canvas/Buy");
  ASSERT_TRUE(buy);
  // Captured by reference, because the first listener has to remove one that is added after it and
  // whose id does not exist yet. The real id is in place by the time of the click.
  Button::ListenerId third = 0;
  Button::ListenerId first = buy->AddListener([buy, &third] {
    Journal().push_back("1");
    // Three changes in the middle of a click: the button's object goes inactive, a listener still
    // waiting its turn is removed, and a new one is added. None of them may alter the click under
    // way.
    buy->object().SetActive(false);
    buy->RemoveListener(third);
    buy->AddListener([] { Journal().push_back("late"); });
  });
  buy->AddListener([] { Journal().push_back("2"); });
  third = buy->AddListener([] { Journal().push_back("3"); });

  // This click runs what there was when it began.
  EXPECT_TRUE(buy->Click());
  // "3" still runs although "1" removed it, "late" is missing because it was added during the
  // click, and the inactive object stops nothing. The next click is refused, since the object is
  // inactive by then.
  EXPECT_EQ(TakeJournal(), (Lines{"Target Ping", "1", "2", "3"}));
  EXPECT_FALSE(buy->Click());
  buy->object().SetActive(true);
  buy->RemoveListener(first);  // it would switch the button off again
  EXPECT_TRUE(buy->Click());
  // The list began as 1, 2, 3. The first click took out 3 and appended "late", and the line above
  // removed 1, so 2 and "late" are left in that order.
  EXPECT_EQ(TakeJournal(), (Lines{"Target Ping", "2", "late"}));

  // Freed in the middle of its own click: the rest of the click still runs, on copies.
  buy->RemoveAllListeners();
  eng::World* w = &world;
  // This frees the button while its own Click is still on the stack. From then on buy dangles, so
  // the last check looks the object up by path instead of using the pointer.
  buy->AddListener([w, buy] { eng::SceneAccess::DestroyImmediate(*w, &buy->object()); });
  buy->AddListener([] { Journal().push_back("after"); });
  EXPECT_TRUE(buy->Click());
  EXPECT_EQ(TakeJournal(), (Lines{"Target Ping", "after"}));
  EXPECT_EQ(world.FindByPath("/Canvas/Buy"), nullptr);
}

TEST_F(UiTest, CallsAndListenersOfGoneComponentsAreSkipped) {
  Load(ButtonScene(R"([{"target": "/Target", "component": "Recorder", "op": "Ping"}])"));
  Button* buy = Find<Button>("/Canvas/Buy");
  Recorder* target = Find<Recorder>("/Target");
  ASSERT_TRUE(buy && target);
  // The first argument ties the listener to its owner. The lambda holds a bare pointer, so it is
  // the check on the owner that keeps it from running once the component is gone.
  buy->AddListener(*target, [target] { target->Ping(); });
  buy->AddListener([] { Journal().push_back("free"); });
  EXPECT_TRUE(buy->Click());
  // "Target Ping" comes twice: once from the scene call and once from the owned listener.
  EXPECT_EQ(TakeJournal(), (Lines{"Target Ping", "Target Ping", "free"}));

  world.Destroy(target);  // still in memory until the flush: only the handle tells it is gone
  // The count falls from 2 to 1 as soon as the owner is destroyed, before any frame runs. The
  // scene call to the same component is skipped too, which leaves "free" as the one line.
  EXPECT_EQ(buy->ListenerCount(), 1u);
  EXPECT_TRUE(buy->Click());
  EXPECT_EQ(TakeJournal(), Lines{"free"});
  // Stepping a frame flushes the destroyed component. The same click is then repeated to show that
  // the result does not depend on the memory still being there.
  world.StepFrames(1);
  EXPECT_TRUE(buy->Click());
  EXPECT_EQ(TakeJournal(), Lines{"free"});

  // An owner that goes during the click loses its listener from that moment.
  Recorder* late = world.CreateObject("Late")->AddComponent<Recorder>();
  buy->RemoveAllListeners();
  // Both listeners exist when the click begins, and the first destroys the owner of the second.
  // Unlike a listener removed by id during a click, which still runs, one whose owner has gone is
  // skipped at once.
  buy->AddListener([w = &world, late] { w->Destroy(late); });
  buy->AddListener(*late, [late] { late->Ping(); });
  EXPECT_TRUE(buy->Click());
  // Empty for two reasons: the owner of the second listener is gone, and so is the component that
  // the scene call targets.
  EXPECT_EQ(TakeJournal(), Lines{});
}

TEST_F(UiTest, EachBindingErrorNamesFileObjectAndField) {
  struct Case {
    const char* call;   // the second call of /Canvas/Buy; the first is valid
    const char* field;  // under Button.onClick[1]
    const char* problem;
  };
  // Arguments are not converted to fit: the text "3" and the number 1.5 are both refused for an
  // integer. 3000000000 is a whole number but lies above 2147483647, the largest 32-bit signed
  // value, so it gets a range error and not a type error.
  const Case cases[] = {
      {R"({"target": "/Nowhere", "component": "Recorder", "op": "Ping"})", ".target",
       R"(no object at "/Nowhere")"},
      {R"({"target": "/Other", "component": "Recorder", "op": "Ping"})", ".target",
       "object /Other has no Recorder component"},
      {R"({"target": "/Target", "component": "Recordr", "op": "Ping"})", ".component",
       R"(unknown component type "Recordr")"},
      {R"({"target": "/Target", "component": "Recorder", "op": "Pong"})", ".op",
       R"(Recorder has no operation "Pong")"},
      {R"({"target": "/Target", "component": "Recorder", "op": "Ping", "arg": 1})", ".arg",
       "Recorder.Ping takes no argument, got an integer"},
      {R"({"target": "/Target", "component": "Recorder", "op": "SetCount"})", ".arg",
       "Recorder.SetCount takes an integer, got none"},
      {R"({"target": "/Target", "component": "Recorder", "op": "SetCount", "arg": "3"})", ".arg",
       "Recorder.SetCount takes an integer, got a text"},
      {R"({"target": "/Target", "component": "Recorder", "op": "SetCount", "arg": 1.5})", ".arg",
       "Recorder.SetCount takes an integer, got a number"},
      {R"({"target": "/Target", "component": "Recorder", "op": "SetCount", "arg": 3000000000})", ".arg",
       "out of range"},
      {R"({"target": "/Target", "component": "Recorder", "op": "SetRatio", "arg": "half"})", ".arg",
       "Recorder.SetRatio takes a number, got a text"},
      {R"({"target": "/Target", "component": "Recorder", "op": "SetLabel", "arg": 3})", ".arg",
       "Recorder.SetLabel takes a text, got an integer"},
      {R"({"target": "/Target", "component": "Recorder", "op": "Pick", "arg": 3})", ".arg",
       "Recorder.Pick takes an object path, got an integer"},
      {R"({"target": "/Target", "component": "Recorder", "op": "Pick", "arg": "/Nowhere"})", ".arg",
       R"(no object at "/Nowhere")"},
      {R"({"component": "Recorder", "op": "Ping"})", ".target", "missing"},
      {R"({"target": "/Target", "component": "Recorder", "op": "Ping", "args": 1})", ".args", "unknown key"},
      {R"("/Target.Ping")", "", "expected a call"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // The valid call in front puts the faulty one at index 1, so the check also proves that the
    // error reports the right position in the array.
    std::string error = LoadError(ButtonScene(
        std::string(R"([{"target": "/Target", "component": "Recorder", "op": "Ping"}, )") + c.call + "]"));
    // Searching backwards from position 0 can match at the start alone, so this is a test for a
    // prefix such as "test.json: /Canvas/Buy: Button.onClick[1].arg: ". An empty field leaves the
    // colon straight after the bracket.
    EXPECT_EQ(error.rfind(std::string("test.json: /Canvas/Buy: Button.onClick[1]") + c.field + ": ", 0), 0u)
        << error;
    EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    // The search starts at 1 to pass over the file name that opens the message. Finding the name
    // again would mean that a second error had been appended.
    EXPECT_EQ(error.find("test.json", 1), std::string::npos) << "one error only: " << error;
  }
  // A failed load must leave nothing behind: after all these attempts the world still holds no
  // objects.
  EXPECT_TRUE(world.AllObjects().empty());
}

TEST_F(UiTest, ImageFillStaysWithinZeroAndOne) {
  Load(R"([
    {"name": "Over", "components": [{"type": "Image", "imageType": "Filled", "fillMethod": "Radial360",
                                     "fillAmount": 3, "texture": "timer_ring", "raycastTarget": false}]},
    {"name": "Under", "components": [{"type": "Image", "fillAmount": -0.5}]}
  ])");
  eng::Image* over = Find<eng::Image>("/Over");
  ASSERT_TRUE(over);
  // Values from scene data are held to the range just like those set in code: 3 becomes 1 here,
  // and -0.5 becomes 0 below.
  EXPECT_EQ(over->FillAmount(), 1.0f);
  EXPECT_EQ(Find<eng::Image>("/Under")->FillAmount(), 0.0f);
  EXPECT_EQ(over->imageType, eng::ImageType::Filled);
  EXPECT_EQ(over->fillMethod, eng::FillMethod::Radial360);
  EXPECT_EQ(over->texture, "timer_ring");
  EXPECT_FALSE(over->raycastTarget);

  // NaN needs its own row because each ordered comparison with it is false, so a careless clamp
  // could let it through. It has to end as 0, while infinity ends as 1.
  const std::pair<float, float> cases[] = {
      {0.3f, 0.3f},
      {0.0f, 0.0f},
      {1.0f, 1.0f},
      {-0.01f, 0.0f},
      {1.5f, 1.0f},
      {std::numeric_limits<float>::infinity(), 1.0f},
      {std::numeric_limits<float>::quiet_NaN(), 0.0f},
  };
  for (auto [set, expected] : cases) {
    over->SetFillAmount(set);
    EXPECT_EQ(over->FillAmount(), expected) << "set " << set;
  }
}

TEST_F(UiTest, InstantiatedButtonCallsTheCopyInsideItsTree) {
  // The two calls cover different cases. The first has its target and its argument inside Shop,
  // the tree to be copied; the second has its target outside and its argument inside.
  Load(R"([
    {"name": "Shop", "children": [
      {"name": "Buy", "components": [{"type": "Button", "onClick": [
        {"target": "/Shop/Counter", "component": "Recorder", "op": "Pick", "arg": "/Shop/Counter"},
        {"target": "/Outside", "component": "Recorder", "op": "Pick", "arg": "/Shop/Buy"}]}]},
      {"name": "Counter", "components": [{"type": "Recorder"}]}]},
    {"name": "Outside", "components": [{"type": "Recorder"}]}
  ])");
  Object* shop = world.FindByPath("/Shop");
  ASSERT_TRUE(shop);
  Button* original = shop->Find("Buy")->GetComponent<Button>();
  // Added before the copy is made, so that the count of 0 on the copied button shows that
  // listeners added in code are not carried over.
  original->AddListener([] { Journal().push_back("original's listener"); });

  Object* copy = world.Instantiate(*shop);
  ASSERT_TRUE(copy);
  Button* copied = copy->Find("Buy")->GetComponent<Button>();
  Recorder* copyCounter = copy->Find("Counter")->GetComponent<Recorder>();
  Recorder* originalCounter = shop->Find("Counter")->GetComponent<Recorder>();
  Recorder* outside = Find<Recorder>("/Outside");
  EXPECT_EQ(copied->ListenerCount(), 0u);

  EXPECT_TRUE(copied->Click());
  // One call on the copied counter and none on the original shows that the target was redirected,
  // not called in both trees.
  EXPECT_EQ(copyCounter->received.size(), 1u);
  EXPECT_EQ(copyCounter->picked, &copyCounter->object());  // the object argument moved too
  EXPECT_TRUE(originalCounter->received.empty());
  // A target outside the copied tree stays, with an argument inside it remapped.
  EXPECT_EQ(outside->picked, &copied->object());
  // One line for each of the two scene calls; a third would mean that the original's listener had
  // come along with the copy.
  EXPECT_EQ(TakeJournal().size(), 2u);

  // The original is untouched by the copy.
  EXPECT_TRUE(original->Click());
  EXPECT_EQ(originalCounter->picked, &originalCounter->object());
  EXPECT_EQ(outside->picked, &original->object());
}

TEST_F(UiTest, RectsFollowAnchorsPivotAndParents) {
  const CanvasRect screen{{0, 0}, {1920, 1080}};
  struct Case {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, position, size;
    CanvasRect expected;
  };
  // The size is the anchor span plus sizeDelta, and the pivot sits at the same fraction of that
  // span plus the position. For the bottom bar the width is 1920 - 100 = 1820 and the pivot is at
  // x = 960, giving 50 to 1870; the height is 0 + 80 from y = 20, giving 20 to 100. Y grows
  // upwards.
  const Case cases[] = {
      {.name = "centred",
       .anchorMin = {0.5f, 0.5f},
       .anchorMax = {0.5f, 0.5f},
       .pivot = {0.5f, 0.5f},
       .position = {0, 0},
       .size = {100, 100},
       .expected = {{910, 490}, {1010, 590}}},
      {.name = "stretched, inset",
       .anchorMin = {0, 0},
       .anchorMax = {1, 1},
       .pivot = {0.5f, 0.5f},
       .position = {0, 0},
       .size = {-40, -20},
       .expected = {{20, 10}, {1900, 1070}}},
      {.name = "top-right corner",
       .anchorMin = {1, 1},
       .anchorMax = {1, 1},
       .pivot = {1, 1},
       .position = {-10, -10},
       .size = {200, 50},
       .expected = {{1710, 1020}, {1910, 1070}}},
      {.name = "bottom bar",
       .anchorMin = {0, 0},
       .anchorMax = {1, 0},
       .pivot = {0.5f, 0},
       .position = {0, 20},
       .size = {-100, 80},
       .expected = {{50, 20}, {1870, 100}}},
      {.name = "pivot at a corner",
       .anchorMin = {0, 0},
       .anchorMax = {0.5f, 1},
       .pivot = {0, 1},
       .position = {5, -5},
       .size = {0, 0},
       .expected = {{5, -5}, {965, 1075}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A bare UIRect with no object or world is enough, because ComputeRect gets the parent rect as
    // an argument.
    eng::UIRect r;
    r.anchorMin = c.anchorMin;
    r.anchorMax = c.anchorMax;
    r.pivot = c.pivot;
    r.anchoredPosition = c.position;
    r.sizeDelta = c.size;
    CanvasRect got = r.ComputeRect(screen);
    // Exact comparison works because the anchors and pivots are 0, 0.5 or 1 and the rest are whole
    // numbers, which floats hold without rounding.
    EXPECT_EQ(got, c.expected) << got.min.x << "," << got.min.y << " " << got.max.x << "," << got.max.y;
  }

  // Nesting through the hierarchy: a parent without a UIRect passes its parent's rect through.
  Load(R"([
    {"name": "Hud", "components": [{"type": "Canvas", "referenceResolution": [1000, 500], "sortOrder": 2}],
     "children": [
      {"name": "Panel", "components": [{"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                        "sizeDelta": [-100, -100]}],
       "children": [{"name": "Group", "children": [
         {"name": "Icon", "components": [{"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [0, 0],
                                          "pivot": [0, 0], "anchoredPosition": [10, 10],
                                          "sizeDelta": [50, 50]}]}]}]}]}
  ])");
  eng::Canvas* hud = Find<eng::Canvas>("/Hud");
  eng::UIRect* icon = Find<eng::UIRect>("/Hud/Panel/Group/Icon");
  ASSERT_TRUE(hud && icon);
  EXPECT_EQ(hud->sortOrder, 2);
  // Panel is inset by 50 on each side, so its lower left corner is at (50, 50). Group has no
  // UIRect and hands that rect on, and Icon sits 10 further in with a size of 50: (60, 60) to
  // (110, 110).
  EXPECT_EQ(icon->RectInCanvas(), (CanvasRect{{60, 60}, {110, 110}}));
  // Points on the border count as inside: x = 60 is the left edge and y = 110 the top one. One
  // unit further left, at 59, is outside.
  EXPECT_TRUE(icon->RectInCanvas().Contains({60, 110}));
  EXPECT_FALSE(icon->RectInCanvas().Contains({59, 100}));

  // A wider screen widens the canvas; a taller one heightens it; the scale keeps the tighter axis.
  EXPECT_EQ(hud->ScaleFactor({2000, 500}), 1.0f);
  EXPECT_EQ(hud->RootRect({2000, 500}), (CanvasRect{{0, 0}, {2000, 500}}));
  EXPECT_EQ(hud->ScaleFactor({500, 500}), 0.5f);
  EXPECT_EQ(hud->RootRect({500, 500}), (CanvasRect{{0, 0}, {1000, 1000}}));
  // Passing a root rect lays the tree out for that screen: Panel keeps its inset of 50 and
  // stretches from 50 to 1950 across the wider canvas.
  EXPECT_EQ(Find<eng::UIRect>("/Hud/Panel")->RectInCanvas(hud->RootRect({2000, 500})),
            (CanvasRect{{50, 50}, {1950, 450}}));
  // Screen pixels count down from the top-left corner.
  EXPECT_EQ(hud->ScreenToCanvas({0, 0}, {500, 250}), (Vec2{0, 500}));
  EXPECT_EQ(hud->ScreenToCanvas({250, 250}, {500, 250}), (Vec2{500, 0}));
}

TEST_F(UiTest, UiFieldsAndOperationsAreReachableFromSceneData) {
  // Sell's calls depend on their order: its last one locks Sell itself, after a call that clicks
  // another button from within this click. Open stands outside Shop because a button under an
  // inactive parent cannot be clicked.
  Load(R"([
    {"name": "Price", "components": [{"type": "Text", "text": "$ 10", "color": "#ff0000", "fontSize": 48,
                                      "alignment": "TopLeft", "worldSpace": true}]},
    {"name": "Bar", "components": [{"type": "Image", "imageType": "Filled", "fillAmount": 0}]},
    {"name": "Inner", "components": [{"type": "Button", "onClick": [
      {"target": "/Target", "component": "Recorder", "op": "Ping"}]}]},
    {"name": "Sell", "components": [{"type": "Button", "onClick": [
      {"target": "/Price", "component": "Text", "op": "SetText", "arg": "Sold"},
      {"target": "/Bar", "component": "Image", "op": "SetFillAmount", "arg": 0.75},
      {"target": "/Inner", "component": "Button", "op": "Click"},
      {"target": "/Sell", "component": "Button", "op": "SetInteractable", "arg": false}]}]},
    {"name": "Target", "components": [{"type": "Recorder"}]},
    {"name": "Shop", "components": [{"type": "UIRect"}], "children": [
      {"name": "Close", "components": [{"type": "Button", "onClick": [
        {"target": "/Shop", "component": "UIRect", "op": "SetActive", "arg": false}]}]}]},
    {"name": "Open", "components": [{"type": "Button", "onClick": [
      {"target": "/Shop", "component": "UIRect", "op": "SetActive", "arg": true}]}]}
  ])");
  // A panel's close control and its opener, bound in scene data alone.
  EXPECT_TRUE(Find<Button>("/Shop/Close")->Click());
  EXPECT_FALSE(world.FindByPath("/Shop")->ActiveSelf());
  EXPECT_TRUE(Find<Button>("/Open")->Click());
  EXPECT_TRUE(world.FindByPath("/Shop")->ActiveSelf());

  eng::Text* price = Find<eng::Text>("/Price");
  ASSERT_TRUE(price);
  EXPECT_EQ(price->GetText(), "$ 10");
  // The colour string has no alpha part, and the result is fully opaque: "#ff0000" reads as 1, 0,
  // 0 with alpha 1.
  EXPECT_EQ(price->color, (eng::Color{1, 0, 0, 1}));
  EXPECT_EQ(price->fontSize, 48);
  EXPECT_EQ(price->alignment, eng::TextAlignment::TopLeft);
  EXPECT_TRUE(price->worldSpace);

  Button* sell = Find<Button>("/Sell");
  EXPECT_TRUE(sell->Click());
  EXPECT_EQ(price->GetText(), "Sold");
  EXPECT_EQ(Find<eng::Image>("/Bar")->FillAmount(), 0.75f);
  // Sell has no Recorder call of its own, so this line comes from Inner and proves that the nested
  // click ran its bindings.
  EXPECT_EQ(TakeJournal(), Lines{"Target Ping"});
  EXPECT_FALSE(sell->interactable);
  // The first click returned true although it locked the button on its way; the lock takes effect
  // from the next click on.
  EXPECT_FALSE(sell->Click());
}

}  // namespace
