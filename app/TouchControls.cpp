// TouchControls: the on-screen controls' object tree and pointer routing. See TouchControls.h.
#include "app/TouchControls.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/World.h"
#include "engine/render/Renderer.h"

namespace app {
namespace {

// Canvas units of the default 1920x1080 reference.
constexpr float kRingRadius = 150;
// With a radius of 150 the stick at rest covers 120 to 420 on both axes, measured from the
// canvas's bottom-left corner.
constexpr eng::Vec2 kRingHome{270, 270};
constexpr float kKnobSize = 130;
// The lower-left area that grabs the stick: fractions of the canvas's width and height.
constexpr float kStickAreaWidth = 0.45f;
// On a 1920x1080 canvas the area reaches up to x = 864 and y = 648.
constexpr float kStickAreaHeight = 0.6f;

// One round button at the lower right. `layerButton` decides in SetControl whether it drives a
// named button of the input layer or a key.
struct ControlSpec {
  const char* name;
  const char* label;
  const char* layerButton;  // null: the emulated key F
  eng::Vec2 position;       // from the bottom-right corner
  float size;
  eng::Color color;
};

// An entry's place in this table becomes its index in `controls`, the number that SetControl and a
// Pointer's `control` use. Positions are offsets from the corner: on a 1920 wide canvas Jump sits
// at x = 1720, y = 210.
const ControlSpec kControls[] = {
    {"Jump", "Jump", "Jump", {-200, 210}, 230, {0.25f, 0.55f, 0.95f, 0.55f}},
    {"Sprint", "Sprint", "Sprint", {-450, 140}, 160, {0.95f, 0.65f, 0.2f, 0.55f}},
    {"Attack", "Attack", nullptr, {-200, 460}, 160, {0.9f, 0.3f, 0.3f, 0.55f}},
};

// Both anchors are the same point of the parent, so `position` is an offset from that point and
// `size` is the full size. The layer is copied from the parent.
eng::Object* AddUiObject(eng::World& world, eng::Object* parent, const char* name, eng::Vec2 anchor,
                         eng::Vec2 position, eng::Vec2 size) {
  eng::Object* o = world.CreateObject(name, parent);
  o->layer = parent->layer;
  auto* rect = o->AddComponent<eng::UIRect>();
  rect->anchorMin = rect->anchorMax = anchor;
  rect->anchoredPosition = position;
  rect->sizeDelta = size;
  return o;
}

// Anchored from corner to corner with no extra size, so the label covers its parent whatever that
// parent's size.
void AddLabel(eng::World& world, eng::Object* parent, const char* text, int fontSize) {
  eng::Object* o = world.CreateObject("Label", parent);
  o->layer = parent->layer;
  auto* rect = o->AddComponent<eng::UIRect>();
  rect->anchorMin = {0, 0};
  rect->anchorMax = {1, 1};
  rect->sizeDelta = {0, 0};
  auto* label = o->AddComponent<eng::Text>();
  label->SetText(text);
  label->fontSize = fontSize;
}

// A soft-edged disc or ring, white, its shape in the alpha channel.
std::vector<uint8_t> RoundTexture(int size, float innerFraction) {
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  // For size 128, c is 63.5 and outer is 63. With innerFraction 0.82 inner is 51.66, so alpha
  // climbs from 0 to 1 between distances 51.66 and 52.66 and falls back to 0 between 62 and 63.
  const float c = (size - 1) * 0.5f, outer = size * 0.5f - 1, inner = outer * innerFraction;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float d = std::hypot(x - c, y - c);
      float a = std::clamp(outer - d, 0.0f, 1.0f);
      // A fraction of 0 means a solid disc. Without the test the pixels nearest the centre, less
      // than 1 away from it, would turn partly transparent.
      if (innerFraction > 0) a *= std::clamp(d - inner, 0.0f, 1.0f);
      uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<uint8_t>(a * 255);
    }
  return rgba;
}

}  // namespace

TouchControls::TouchControls(eng::World& w) : world(w), input(eng::Input::Of(w)) {
  eng::Object* r = world.CreateObject(kRootName);
  // The tree stays through scene loads, so it is built just once here and afterwards only shown or
  // hidden.
  world.DontDestroyOnLoad(r);
  root = r;
  auto* canvas = r->AddComponent<eng::Canvas>();
  canvas->sortOrder = kSortOrder;

  eng::Object* ringObject =
      AddUiObject(world, r, "Joystick", {0, 0}, kRingHome, {kRingRadius * 2, kRingRadius * 2});
  auto* ringImage = ringObject->AddComponent<eng::Image>();
  ringImage->texture = kRingTexture;
  ringImage->color = {1, 1, 1, 0.45f};
  // Neither ring nor knob has a Button, so HitTest passes over them and a touch on the stick
  // reaches the joystick branch of PointerDown.
  ringImage->raycastTarget = false;
  ring = ringObject->GetComponent<eng::UIRect>();
  eng::Object* knobObject =
      AddUiObject(world, ringObject, "Knob", {0.5f, 0.5f}, {0, 0}, {kKnobSize, kKnobSize});
  auto* knobImage = knobObject->AddComponent<eng::Image>();
  knobImage->texture = kDiscTexture;
  knobImage->color = {1, 1, 1, 0.6f};
  knobImage->raycastTarget = false;
  knob = knobObject->GetComponent<eng::UIRect>();

  for (const ControlSpec& spec : kControls) {
    eng::Object* o = AddUiObject(world, r, spec.name, {1, 0}, spec.position, {spec.size, spec.size});
    auto* image = o->AddComponent<eng::Image>();
    image->texture = kDiscTexture;
    image->color = spec.color;
    auto* button = o->AddComponent<eng::Button>();
    AddLabel(world, o, spec.label, spec.size > 200 ? 48 : 40);
    // Read before the push_back, so it is the index of the entry about to be added. The listener
    // captures the index and not a reference, because the vector may move its entries as it grows.
    const int index = static_cast<int>(controls.size());
    controls.push_back({button, spec.layerButton});
    // A click (the scripted verb) is a press and release within one frame: one down edge.
    button->AddListener([this, index] {
      SetControl(index, true);
      SetControl(index, false);
    });
  }

  // `joystick.centre` may follow a finger away from here; `homeCentre` is where Release puts it
  // back.
  joystick.centre = homeCentre = kRingHome;
  joystick.radius = kRingRadius;
  r->SetActive(false);  // ShowForScene shows it once there is a player
}

// Fills the two texture names the images built in the constructor refer to: the disc serves the
// knob and the buttons, the ring only the stick.
void TouchControls::MakeTextures(eng::Renderer& renderer) {
  constexpr int kSize = 128;
  auto disc = RoundTexture(kSize, 0);
  auto ringPixels = RoundTexture(kSize, 0.82f);
  renderer.SetTexture(kDiscTexture, kSize, kSize, disc.data());
  renderer.SetTexture(kRingTexture, kSize, kSize, ringPixels.data());
}

bool TouchControls::Shown() const {
  return root && root->ActiveInHierarchy();
}

eng::Canvas* TouchControls::OwnCanvas() const {
  return root ? root->GetComponent<eng::Canvas>() : nullptr;
}

// If the root or its canvas is gone, a rectangle of the default reference size stands in, so
// callers need no null check.
eng::CanvasRect TouchControls::ControlsRoot(eng::Vec2 screenSize) const {
  eng::Canvas* canvas = OwnCanvas();
  return canvas ? canvas->RootRect(screenSize)
                : eng::CanvasRect{{0, 0}, eng::Canvas::kDefaultReferenceResolution};
}

// Screen points count y down from the top, the canvas up from the bottom. Without a canvas only
// that flip is done: on a 720 high screen y = 100 becomes 620.
eng::Vec2 TouchControls::ToControlsCanvas(eng::Vec2 point, eng::Vec2 screenSize) const {
  eng::Canvas* canvas = OwnCanvas();
  if (canvas) return canvas->ScreenToCanvas(point, screenSize);
  return {point.x, screenSize.y - point.y};
}

// Finds the topmost clickable button under a screen point across all canvases in the world, not
// just the controls' own, so a button on a canvas above them gets the press first.
eng::Button* TouchControls::HitTest(eng::Vec2 point, eng::Vec2 screenSize) const {
  std::vector<eng::Canvas*> canvases = world.FindObjectsOfType<eng::Canvas>();
  // Topmost first: the renderer draws ascending sortOrder, equal orders in creation order.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const eng::Canvas* a, const eng::Canvas* b) { return a->sortOrder < b->sortOrder; });
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    const eng::Canvas& canvas = **it;
    if (!canvas.IsActiveAndEnabled()) continue;
    const eng::CanvasRect rootRect = canvas.RootRect(screenSize);
    // Converted again for each canvas, since each maps the screen to its own units.
    const eng::Vec2 p = canvas.ScreenToCanvas(point, screenSize);
    eng::Button* hit = nullptr;  // the last in draw order is the one on top
    // A depth-first walk in draw order, parent before children and siblings first to last. A later
    // match overwrites an earlier one.
    std::vector<const eng::Object*> stack{&canvas.object()};
    while (!stack.empty()) {
      const eng::Object* o = stack.back();
      stack.pop_back();
      if (auto* button = o->GetComponent<eng::Button>(); button && button->IsClickable())
        if (auto* rect = o->GetComponent<eng::UIRect>(); rect && rect->RectInCanvas(rootRect).Contains(p))
          hit = button;
      // Pushed in reverse so that the first child is popped first. Nested canvases are left out
      // because the outer loop visits them with their own sort order and units.
      const auto& children = o->Children();
      for (auto c = children.rbegin(); c != children.rend(); ++c)
        if (!(*c)->IsDestroyed() && (*c)->ActiveInHierarchy() && !(*c)->GetComponent<eng::Canvas>())
          stack.push_back(*c);
    }
    if (hit) return hit;
  }
  return nullptr;
}

// -1 marks a button that is not one of the on-screen controls; PointerDown then treats it as an
// ordinary UI button.
int TouchControls::ControlIndex(const eng::Button* button) const {
  for (size_t i = 0; i < controls.size(); ++i)
    if (controls[i].button.Get() == button) return static_cast<int>(i);
  return -1;
}

void TouchControls::SetControl(int index, bool held) {
  const Control& c = controls[index];
  if (c.layerButton)
    input.SetButton(c.layerButton, held);
  else
    input.SetKey(eng::Key::F, held);
}

// The result points into the `pointers` vector, so it must not be used after an entry is added or
// erased.
TouchControls::Pointer* TouchControls::Find(eng::FingerId finger) {
  for (Pointer& p : pointers)
    if (p.finger == finger) return &p;
  return nullptr;
}

// Decides at touch-down what the finger drives until it lifts: a button under it comes first, then
// the stick, then the look area. Later moves do not change that choice.
void TouchControls::PointerDown(eng::FingerId finger, eng::Vec2 point, eng::Vec2 screenSize) {
  // A second press from a finger still on record first ends the old one without a click, which
  // keeps one entry per finger and leaves no control held.
  if (Pointer* old = Find(finger)) Release(*old, false, point, screenSize);
  Pointer p;
  p.finger = finger;
  if (eng::Button* button = HitTest(point, screenSize)) {
    p.button = button;
    p.control = ControlIndex(button);
    p.target = p.control >= 0 ? Target::Control : Target::Button;
    if (p.control >= 0) SetControl(p.control, true);
  } else {
    const eng::CanvasRect area = ControlsRoot(screenSize);
    const eng::Vec2 c = ToControlsCanvas(point, screenSize);
    const bool inStickArea = c.x <= area.min.x + area.Width() * kStickAreaWidth &&
                             c.y <= area.min.y + area.Height() * kStickAreaHeight;
    // With the controls hidden or the stick already taken, a touch in the stick's area goes to the
    // look branch instead, which takes it only if `look` accepts the position.
    if (Shown() && inStickArea && !joystick.Finger()) {
      // A floating stick: landing outside the ring moves the ring under the finger.
      if ((c - joystick.centre).Length() > joystick.radius) joystick.centre = c;
      if (joystick.TouchDown(finger, c)) p.target = Target::Joystick;
    } else {
      look.area = eng::LookArea::RightHalf(area);
      if (look.TouchDown(finger, c)) p.target = Target::Look;
    }
  }
  pointers.push_back(p);
}

// Moves matter only to the stick and the look area. A held control stays down even if the finger
// slides off it, until Release.
void TouchControls::PointerMove(eng::FingerId finger, eng::Vec2 point, eng::Vec2 screenSize) {
  Pointer* p = Find(finger);
  if (!p) return;
  const eng::Vec2 c = ToControlsCanvas(point, screenSize);
  if (p->target == Target::Joystick) joystick.TouchMove(finger, c);
  if (p->target == Target::Look) look.TouchMove(finger, c);
}

void TouchControls::PointerUp(eng::FingerId finger, eng::Vec2 point, eng::Vec2 screenSize) {
  if (Pointer* p = Find(finger)) Release(*p, true, point, screenSize);
}

void TouchControls::Release(Pointer& p, bool click, eng::Vec2 point, eng::Vec2 screenSize) {
  // `p` refers to an element of `pointers`, so it is copied before the erase. Erasing comes before
  // the switch so that whatever Click sets off, CancelAll included, no longer finds this press.
  Pointer done = p;
  pointers.erase(pointers.begin() + (&p - pointers.data()));
  switch (done.target) {
    case Target::Button:
      // A press clicks when it lifts over the button it went down on, as UI buttons do.
      if (click && done.button && HitTest(point, screenSize) == done.button.Get()) done.button->Click();
      break;
    case Target::Control:
      // Let go wherever the finger lifts, unlike a UI button, which needs the finger still over
      // it.
      SetControl(done.control, false);
      break;
    case Target::Joystick:
      joystick.TouchUp(done.finger);
      joystick.centre = homeCentre;
      break;
    case Target::Look:
      look.TouchUp(done.finger);
      break;
    case Target::None:
      break;
  }
}

void TouchControls::Tap(eng::Vec2 canvasPoint) {
  constexpr eng::FingerId kTapFinger = -1000;
  eng::Canvas* canvas = OwnCanvas();
  const eng::Vec2 size = canvas ? canvas->referenceResolution : eng::Canvas::kDefaultReferenceResolution;
  // On a screen of the reference shape and size, canvas units are screen points with y flipped.
  const eng::Vec2 screenPoint{canvasPoint.x, size.y - canvasPoint.y};
  // Both halves run in one call: a UI button clicks, while a control goes down and up within the
  // frame. For a canvas 1080 high, y = 100 is passed as 980.
  PointerDown(kTapFinger, screenPoint, size);
  PointerUp(kTapFinger, screenPoint, size);
}

// Each Release removes the last entry, so the loop ends. With `click` false no button fires and
// the empty point and size are never read.
void TouchControls::CancelAll() {
  while (!pointers.empty()) Release(pointers.back(), false, {}, {});
}

void TouchControls::ShowForScene() {
  if (!root) return;
  eng::Object* player = world.FindWithTag("Player");
  // A paused game (time scale 0) shows its pause menu; the controls step aside for it.
  const bool show = player && player->ActiveInHierarchy() && world.time().timeScale > 0;
  // Acts only on a change. CancelAll comes before hiding, so that no control or stick stays held
  // while the player cannot see it.
  if (show != root->ActiveSelf()) {
    if (!show) CancelAll();
    root->SetActive(show);
  }
}

// Moves the drawn ring and knob to the stick's state, then passes stick and look to the input
// layer. The knob is anchored at the ring's middle, so a stick value of (1, 0) shifts it 150 units
// to the right.
void TouchControls::Apply() {
  if (ring) ring->anchoredPosition = joystick.centre;
  if (knob) knob->anchoredPosition = joystick.Value() * joystick.radius;
  joystick.Apply(input);
  look.Apply(input);
}

}  // namespace app
