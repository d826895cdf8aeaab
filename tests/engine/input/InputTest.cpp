// The input module: the once-per-frame publication of the touch layer and the raw keyboard
// (held, pressed and released edges, as a component sees them during a frame), unknown names,
// key names, the desktop keyboard and mouse bindings, and the touch joystick and look area.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/Key.h"
#include "engine/input/KeyboardBindings.h"
#include "engine/input/LookArea.h"
#include "engine/input/VirtualJoystick.h"
#include "tests/support/TestWorld.h"

namespace eng {
// Readable failures for the edge tables.
void PrintTo(const ButtonState& s, std::ostream* out) {
  *out << "{held " << s.held << ", down " << s.down << ", up " << s.up << "}";
}
}  // namespace eng

namespace {

using eng::ButtonState;
using eng::Input;
using eng::Key;
using eng::Vec2;

// Notes what one channel of the World's input reads in every update and late update.
class InputProbe : public eng::Component {
 public:
  std::function<ButtonState(const Input&)> read;
  std::vector<ButtonState> updates, lateUpdates;
  std::vector<float> axisUpdates;
  void OnUpdate() override {
    const Input& in = Input::Of(world());
    if (read) updates.push_back(read(in));
    axisUpdates.push_back(in.GetAxis(Input::kJoystickMoveY));
  }
  void OnLateUpdate() override {
    if (read) lateUpdates.push_back(read(Input::Of(world())));
  }
};

class InputFrames : public ::testing::Test {
 protected:
  InputProbe* Probe() { return world.CreateObject("Probe")->AddComponent<InputProbe>(); }
  // What the frontend does once per frame: feed, then step (the World publishes).
  void Frame(const std::function<void(Input&)>& feed = {}) {
    if (feed) feed(input);
    world.Step(test::kFrame);
  }

  std::unique_ptr<eng::World> ownedWorld = eng::CreateWorld();
  eng::World& world = *ownedWorld;
  Input& input = Input::Of(world);
};

struct Channel {
  const char* name;
  std::function<void(Input&, bool)> set;
  std::function<ButtonState(const Input&)> read;
};

TEST_F(InputFrames, EdgesLastExactlyTheFrameAfterTheChangeOnEveryChannel) {
  const Channel channels[] = {
      {"button", [](Input& in, bool held) { in.SetButton("Jump", held); },
       [](const Input& in) {
         return ButtonState{in.GetButton("Jump"), in.GetButtonDown("Jump"), in.GetButtonUp("Jump")};
       }},
      {"emulated key", [](Input& in, bool held) { in.SetKey(Key::F, held); },
       [](const Input& in) {
         return ButtonState{in.GetKey(Key::F), in.GetKeyDown(Key::F), in.GetKeyUp(Key::F)};
       }},
      {"keyboard", [](Input& in, bool held) { in.SetKeyboardKey(Key::Space, held); },
       [](const Input& in) {
         return ButtonState{in.KeyboardKey(Key::Space), in.KeyboardKeyDown(Key::Space),
                            in.KeyboardKeyUp(Key::Space)};
       }},
  };
  struct Step {
    std::vector<bool> sets;  // fed before the frame, in order
    ButtonState seen;
  };
  const Step script[] = {
      {{}, {false, false, false}},          {{true}, {true, true, false}},  // press
      {{}, {true, false, false}},                                           // still held, the edge is gone
      {{true}, {true, false, false}},        // pressing a held button is no new press
      {{false}, {false, false, true}},       // release
      {{false}, {false, false, false}},      // releasing a free button is no new release
      {{true, false}, {false, true, true}},  // press and release inside one frame: one press
      {{}, {false, false, false}},          {{true, false, true}, {true, true, true}},
      {{false, true}, {true, true, true}},  // a held button let go and pressed again
      {{false}, {false, false, true}},
  };
  for (const Channel& channel : channels) {
    SCOPED_TRACE(channel.name);
    InputProbe* probe = Probe();
    probe->read = channel.read;
    for (const Step& step : script)
      Frame([&](Input& in) {
        for (bool held : step.sets) channel.set(in, held);
      });
    ASSERT_EQ(probe->updates.size(), std::size(script));
    for (size_t i = 0; i < std::size(script); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      EXPECT_EQ(probe->updates[i], script[i].seen);
      EXPECT_EQ(probe->lateUpdates[i], script[i].seen);  // the same all frame long
    }
    world.Destroy(&probe->object());
  }
}

TEST_F(InputFrames, ValuesShowFromTheNextFrameAndChangesDuringAFrameWaitForTheNext) {
  InputProbe* probe = Probe();
  input.SetAxis(Input::kJoystickMoveY, 1);
  input.SetButton("Jump", true);
  EXPECT_EQ(input.GetAxis(Input::kJoystickMoveY), 0) << "nothing is published before the frame starts";
  EXPECT_FALSE(input.GetButton("Jump"));
  Frame();
  Frame();
  // A change made during a frame (a delayed call runs after OnUpdate) waits for the next one.
  world.DelayedCall(0, [this] { input.SetAxis(Input::kJoystickMoveY, -1); });
  Frame();
  Frame();
  EXPECT_EQ(probe->axisUpdates, (std::vector<float>{1, 1, 1, -1}));
  EXPECT_TRUE(input.GetButton("Jump"));
}

TEST_F(InputFrames, EachWorldHasItsOwnInput) {
  std::unique_ptr<eng::World> ownedOther = eng::CreateWorld();
  eng::World& other = *ownedOther;
  EXPECT_EQ(&Input::Of(world), &input);
  EXPECT_NE(&Input::Of(other), &input);
  Frame([](Input& in) { in.SetAxis(Input::kMouseX, 2); });
  Input::Of(other).BeginFrame();
  EXPECT_EQ(input.GetAxis(Input::kMouseX), 2);
  EXPECT_EQ(Input::Of(other).GetAxis(Input::kMouseX), 0);
}

TEST(InputLayer, UnknownNamesReadNothingAndTheLayerKeysAreNotTheKeyboard) {
  Input in;
  in.SetAxis("Joystick Move X", 0.25f);
  in.SetButton("Sprint", true);
  in.SetKey(Key::F, true);
  in.SetKeyboardKey(Key::E, true);
  in.BeginFrame();
  in.BeginFrame();  // axes and held state persist until changed
  EXPECT_EQ(in.GetAxis("Joystick Move X"), 0.25f);
  EXPECT_TRUE(in.GetButton("Sprint"));
  for (const char* name : {"Nope", "", "joystick move x", "sprint"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(in.GetAxis(name), 0);
    EXPECT_FALSE(in.GetButton(name) || in.GetButtonDown(name) || in.GetButtonUp(name));
  }
  EXPECT_FALSE(in.GetButton("Joystick Move X"));  // axes and buttons are separate namespaces
  EXPECT_TRUE(in.GetKey(Key::F));
  EXPECT_FALSE(in.KeyboardKey(Key::F));
  EXPECT_TRUE(in.KeyboardKey(Key::E));
  EXPECT_FALSE(in.GetKey(Key::E));
}

TEST(InputLayer, ReleaseAllLetsGoOfEverythingWithItsEdges) {
  Input in;
  in.SetAxis(Input::kJoystickMoveY, 1);
  in.SetButton("Jump", true);
  in.SetKey(Key::F, true);
  in.SetKeyboardKey(Key::W, true);
  in.BeginFrame();
  in.ReleaseAll();
  in.BeginFrame();
  EXPECT_EQ(in.GetAxis(Input::kJoystickMoveY), 0);
  EXPECT_TRUE(in.GetButtonUp("Jump") && !in.GetButton("Jump"));
  EXPECT_TRUE(in.GetKeyUp(Key::F) && !in.GetKey(Key::F));
  EXPECT_TRUE(in.KeyboardKeyUp(Key::W) && !in.KeyboardKey(Key::W));
}

TEST(InputKeys, ParseKeyReadsScriptedNames) {
  const std::pair<const char*, Key> good[] = {
      {"F", Key::F},
      {"f", Key::F},
      {"a", Key::A},
      {"Z", Key::Z},
      {"0", Key::Digit0},
      {"7", Key::Digit7},
      {"Space", Key::Space},
      {"SPACE", Key::Space},
      {"Shift", Key::LeftShift},
      {"LeftShift", Key::LeftShift},
      {"rightshift", Key::RightShift},
      {"Escape", Key::Escape},
      {"Esc", Key::Escape},
      {"Return", Key::Return},
      {"Enter", Key::Return},
      {"Tab", Key::Tab},
      {"Left", Key::Left},
      {"Right", Key::Right},
      {"Up", Key::Up},
      {"down", Key::Down},
      {"F1", Key::F1},
      {"f12", Key::F12},
      {"F10", Key::F10},
  };
  for (const auto& [name, key] : good) {
    SCOPED_TRACE(name);
    Key parsed = Key::Tab == key ? Key::A : Key::Tab;
    ASSERT_TRUE(eng::ParseKey(name, parsed));
    EXPECT_EQ(parsed, key);
  }
  for (const char* name :
       {"", "FF", "F0", "F13", "F1 ", " a", "Shif", "Ctrl", "-", "ab", "10", "LeftArrow"}) {
    SCOPED_TRACE(name);
    Key parsed = Key::Tab;
    EXPECT_FALSE(eng::ParseKey(name, parsed));
    EXPECT_EQ(parsed, Key::Tab);
  }
}

TEST(InputKeys, EveryKeyNameIsDistinctAndParsesBack) {
  std::vector<std::string> names;
  for (size_t i = 0; i < eng::kKeyCount; ++i) {
    Key key = static_cast<Key>(i);
    std::string name(eng::KeyName(key));
    SCOPED_TRACE(name);
    Key parsed = key == Key::A ? Key::B : Key::A;
    ASSERT_TRUE(eng::ParseKey(name, parsed));
    EXPECT_EQ(parsed, key);
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 0);
    names.push_back(name);
  }
  EXPECT_EQ(eng::KeyName(Key::Digit7), "7");
  EXPECT_EQ(eng::KeyName(Key::LeftShift), "LeftShift");
}

class Bindings : public ::testing::Test {
 protected:
  // Holds exactly `keys` on the keyboard, then runs the frontend's frame start.
  void Hold(std::initializer_list<Key> keys) {
    for (size_t i = 0; i < eng::kKeyCount; ++i) {
      Key k = static_cast<Key>(i);
      input.SetKeyboardKey(k, std::find(keys.begin(), keys.end(), k) != keys.end());
    }
    Publish();
  }
  void Publish() {
    bindings.Apply(input);
    input.BeginFrame();
  }
  Vec2 Move() const { return {input.GetAxis(Input::kJoystickMoveX), input.GetAxis(Input::kJoystickMoveY)}; }

  Input input;
  eng::KeyboardBindings bindings;
};

TEST_F(Bindings, MovementKeysCombineAndOppositesCancel) {
  struct Case {
    std::initializer_list<Key> keys;
    Vec2 move;
  };
  // Run in sequence, so each case also checks the change from the one before.
  const Case cases[] = {
      {{}, {0, 0}},
      {{Key::W}, {0, 1}},
      {{Key::S}, {0, -1}},
      {{Key::A}, {-1, 0}},
      {{Key::D}, {1, 0}},
      {{Key::W, Key::D}, {1, 1}},
      {{Key::S, Key::A}, {-1, -1}},
      {{Key::W, Key::S}, {0, 0}},
      {{Key::A, Key::D, Key::W}, {0, 1}},
      {{Key::Up}, {0, 1}},
      {{Key::Down, Key::Left}, {-1, -1}},
      {{Key::Right}, {1, 0}},
      {{Key::W, Key::Up}, {0, 1}},    // both bindings of one direction still make 1
      {{Key::Left, Key::D}, {0, 0}},  // opposites cancel across the two sets
      {{Key::Up, Key::S, Key::A, Key::Left}, {-1, 0}},
      {{Key::Space, Key::F}, {0, 0}},
  };
  for (const Case& c : cases) {
    std::string keys;
    for (Key k : c.keys) keys += std::string(eng::KeyName(k)) + " ";
    SCOPED_TRACE("held: " + keys);
    Hold(c.keys);
    EXPECT_EQ(Move(), c.move);
  }
}

TEST_F(Bindings, SpaceShiftAndFDriveJumpSprintAndTheAttackKey) {
  Hold({Key::Space, Key::RightShift, Key::F});
  EXPECT_TRUE(input.GetButtonDown(Input::kJump) && input.GetButton(Input::kJump));
  EXPECT_TRUE(input.GetButtonDown(Input::kSprint));
  EXPECT_TRUE(input.GetKeyDown(Key::F) && input.GetKey(Key::F));
  EXPECT_TRUE(input.KeyboardKeyDown(Key::F));  // the raw keyboard still sees its own key

  Hold({Key::Space, Key::LeftShift, Key::RightShift, Key::F});
  EXPECT_TRUE(input.GetButton(Input::kJump) && !input.GetButtonDown(Input::kJump));
  Hold({Key::LeftShift});  // the other shift keeps sprint held without a new press
  EXPECT_TRUE(input.GetButton(Input::kSprint) && !input.GetButtonDown(Input::kSprint));
  EXPECT_TRUE(input.GetButtonUp(Input::kJump));
  EXPECT_TRUE(input.GetKeyUp(Key::F));

  Hold({});
  // A key tapped between two frames still reaches the game as one press.
  input.SetKeyboardKey(Key::Space, true);
  input.SetKeyboardKey(Key::Space, false);
  Publish();
  EXPECT_TRUE(input.GetButtonDown(Input::kJump));
  EXPECT_FALSE(input.GetButton(Input::kJump));
  Publish();
  EXPECT_FALSE(input.GetButtonDown(Input::kJump) || input.GetButtonUp(Input::kJump));
}

TEST_F(Bindings, IdleKeysLeaveTheOnScreenControlsAlone) {
  Hold({});
  input.SetAxis(Input::kJoystickMoveX, 0.5f);  // the touch stick
  input.SetButton(Input::kJump, true);         // the on-screen jump button
  Publish();
  Publish();
  EXPECT_EQ(Move(), Vec2(0.5f, 0));
  EXPECT_TRUE(input.GetButton(Input::kJump));
  Hold({Key::A});
  EXPECT_EQ(Move(), Vec2(-1, 0));
  Hold({});
  EXPECT_EQ(Move(), Vec2(0, 0));  // letting go of the key returns the axis it drove
}

TEST_F(Bindings, MouseMotionIsScaledForTheFrameItHappenedIn) {
  bindings.mouseScale = 0.1f;
  bindings.AddMouseMotion(10, -4);  // y down: moving up
  bindings.AddMouseMotion(5, 0);
  Publish();
  EXPECT_FLOAT_EQ(input.GetAxis(Input::kMouseX), 1.5f);
  EXPECT_FLOAT_EQ(input.GetAxis(Input::kMouseY), 0.4f);
  Publish();
  EXPECT_EQ(input.GetAxis(Input::kMouseX), 0);
  EXPECT_EQ(input.GetAxis(Input::kMouseY), 0);
  bindings.AddMouseMotion(-20, 20);
  Publish();
  EXPECT_FLOAT_EQ(input.GetAxis(Input::kMouseX), -2);
  EXPECT_FLOAT_EQ(input.GetAxis(Input::kMouseY), -2);
}

void ExpectNear(Vec2 actual, Vec2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
}

TEST(Joystick, ValueIsTheOffsetOverTheRadiusClampedToTheUnitCircle) {
  eng::VirtualJoystick stick;
  stick.centre = {100, 100};
  stick.radius = 50;
  EXPECT_FALSE(stick.TouchDown(1, {151, 100}));  // outside the ring
  EXPECT_FALSE(stick.TouchDown(1, {136, 136}));
  ASSERT_TRUE(stick.TouchDown(1, {150, 100}));  // on the ring
  ExpectNear(stick.Value(), {1, 0});
  const std::pair<Vec2, Vec2> moves[] =
      {
          {{100, 100}, {0, 0}},       {{125, 100}, {0.5f, 0}},    {{100, 150}, {0, 1}},
          {{100, 50}, {0, -1}},       {{75, 75}, {-0.5f, -0.5f}}, {{400, 100}, {1, 0}},
          {{190, 220}, {0.6f, 0.8f}},  // (90, 120) is 3 radii out: clamped along its direction
          {{100, -900}, {0, -1}},
      };
  for (const auto& [position, value] : moves) {
    SCOPED_TRACE(std::to_string(position.x) + ", " + std::to_string(position.y));
    stick.TouchMove(1, position);
    ExpectNear(stick.Value(), value);
  }
}

TEST(Joystick, TheFirstFingerKeepsTheStickAndItsReleaseReturnsItToZero) {
  Input in;
  eng::VirtualJoystick stick;
  stick.centre = {100, 100};
  stick.radius = 50;
  auto publish = [&] {
    stick.Apply(in);
    in.BeginFrame();
    return Vec2{in.GetAxis(Input::kJoystickMoveX), in.GetAxis(Input::kJoystickMoveY)};
  };

  ASSERT_TRUE(stick.TouchDown(1, {100, 125}));
  EXPECT_FALSE(stick.TouchDown(2, {110, 100}));  // a second finger does not take it over
  stick.TouchMove(2, {50, 100});
  stick.TouchUp(2);
  EXPECT_EQ(stick.Finger(), std::optional<eng::FingerId>(1));
  ExpectNear(publish(), {0, 0.5f});

  stick.TouchMove(1, {130, 140});
  ExpectNear(publish(), {0.6f, 0.8f});
  stick.TouchUp(1);
  EXPECT_FALSE(stick.Finger());
  ExpectNear(publish(), {0, 0});
  stick.TouchMove(1, {150, 100});  // a lifted finger moves nothing
  ExpectNear(publish(), {0, 0});

  ASSERT_TRUE(stick.TouchDown(2, {75, 100}));  // free again for any finger
  ExpectNear(publish(), {-0.5f, 0});
}

TEST(Look, DragOnTheRightHalfIsMouseLookForThatFrameOnly) {
  Input in;
  eng::LookArea look;  // right half of 1920x1080
  look.scale = 0.1f;
  auto publish = [&] {
    look.Apply(in);
    in.BeginFrame();
    return Vec2{in.GetAxis(Input::kMouseX), in.GetAxis(Input::kMouseY)};
  };

  EXPECT_FALSE(look.TouchDown(3, {500, 500}));  // left half: the stick's side
  ASSERT_TRUE(look.TouchDown(7, {1500, 500}));
  EXPECT_FALSE(look.TouchDown(8, {1600, 500}));
  look.TouchMove(7, {1510, 520});
  look.TouchMove(7, {1530, 530});
  look.TouchMove(8, {1900, 900});  // not the owner
  ExpectNear(publish(), {3, 3});
  ExpectNear(publish(), {0, 0});  // a still finger looks nowhere

  look.TouchMove(7, {900, 480});  // leaving the area keeps following the finger
  ExpectNear(publish(), {-63, -5});
  look.TouchUp(7);
  look.TouchMove(7, {1000, 500});
  ExpectNear(publish(), {0, 0});
  EXPECT_TRUE(look.TouchDown(8, {1700, 100}));

  eng::CanvasRect wide{{0, 0}, {2400, 1080}};
  EXPECT_EQ(eng::LookArea::RightHalf(wide), (eng::CanvasRect{{1200, 0}, {2400, 1080}}));
}

}  // namespace
