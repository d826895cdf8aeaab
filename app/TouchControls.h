// TouchControls: the on-screen controls and the routing of every pointer (mouse, touch, the
// scripted `tap`) to the UI and the touch-control layer.
//
// The controls are an ordinary object tree the app creates in the World at start and keeps
// across scene loads: a Canvas above the HUD with a joystick ring and knob at the bottom left
// and "Jump", "Sprint" and "Attack" (the emulated key F) buttons at the bottom right, drawn by
// the renderer like any canvas and shown only while the scene has an active player (tag
// "Player") and the game is not paused.
//
// A pointer that goes down is routed once and keeps its target until it lifts:
//   1. the topmost clickable Button under it (canvases by descending sortOrder, the last
//      drawn element first): a control button is held while the pointer stays down; any
//      other button clicks when the pointer lifts over it again;
//   2. else, with the controls shown, the lower-left area: the joystick (re-centred under
//      the pointer when it lands outside the ring, back home when it lifts);
//   3. else the right half of the screen: the look area.
// A click on a control button (the scripted `click`) presses its layer button for one frame.
// Each frame before World::Step: ShowForScene before feeding pointers, Apply after.
// Depends on: core (World, Object, Ref), ui, input (Input, VirtualJoystick, LookArea), render
// (Renderer, for the controls' textures).
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/input/Input.h"
#include "engine/input/LookArea.h"
#include "engine/input/VirtualJoystick.h"
#include "engine/ui/UiComponents.h"

namespace eng {
class Renderer;
class World;
}  // namespace eng

namespace app {

class TouchControls {
 public:
  static constexpr int kSortOrder = 10;  // above the HUD (0); full-screen overlays go higher
  static constexpr const char* kRootName = "TouchControls";
  static constexpr const char* kRingTexture = "touch_ring";
  static constexpr const char* kDiscTexture = "touch_disc";

  // Creates the object tree in the World (kept across scene loads).
  explicit TouchControls(eng::World& world);
  // Gives a renderer the ring and disc textures the controls draw with.
  static void MakeTextures(eng::Renderer& renderer);

  // Pointers in screen points (origin top-left, y down) on a screen of `screenSize` points.
  void PointerDown(eng::FingerId finger, eng::Vec2 point, eng::Vec2 screenSize);
  void PointerMove(eng::FingerId finger, eng::Vec2 point, eng::Vec2 screenSize);
  void PointerUp(eng::FingerId finger, eng::Vec2 point, eng::Vec2 screenSize);
  // A touch down and up at a point in canvas reference units (origin bottom-left, y up).
  void Tap(eng::Vec2 canvasPoint);
  // Lifts every pointer without clicking (focus lost).
  void CancelAll();

  // Shows the controls while the scene has an active player and the game is not paused.
  void ShowForScene();
  // Moves the ring and knob and writes the stick and the look drag to the layer.
  void Apply();

  bool Shown() const;
  eng::Object* Root() const { return root.Get(); }

 private:
  enum class Target { None, Button, Control, Joystick, Look };
  struct Pointer {
    eng::FingerId finger = 0;
    Target target = Target::None;
    eng::Ref<eng::Button> button;
    int control = -1;
  };
  struct Control {
    eng::Ref<eng::Button> button;
    const char* layerButton = nullptr;  // null: the emulated key F
  };

  eng::Button* HitTest(eng::Vec2 point, eng::Vec2 screenSize) const;
  eng::Canvas* OwnCanvas() const;
  eng::Vec2 ToControlsCanvas(eng::Vec2 point, eng::Vec2 screenSize) const;
  eng::CanvasRect ControlsRoot(eng::Vec2 screenSize) const;
  int ControlIndex(const eng::Button* button) const;
  void SetControl(int index, bool held);
  Pointer* Find(eng::FingerId finger);
  void Release(Pointer& p, bool click, eng::Vec2 point, eng::Vec2 screenSize);

  eng::World& world;
  eng::Input& input;
  eng::Ref<eng::Object> root;
  eng::Ref<eng::UIRect> ring;
  eng::Ref<eng::UIRect> knob;
  std::vector<Control> controls;
  std::vector<Pointer> pointers;
  eng::VirtualJoystick joystick;
  eng::LookArea look;
  eng::Vec2 homeCentre;
};

}  // namespace app
