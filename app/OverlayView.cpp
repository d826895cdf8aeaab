// OverlayView: the overlay's object tree and its upkeep. See OverlayView.h.
#include "app/OverlayView.h"

#include <cmath>

#include "engine/core/World.h"
#include "engine/services/DesktopAds.h"

namespace app {
namespace {

using eng::services::Overlay;

// Creates a child with a UIRect and gives it the parent's layer. Equal anchors pin the rect to one
// point of the parent, with size as its extent; anchors {0, 0} to {1, 1} with zero position and
// size make it fill the parent, as the panel and the button labels do.
eng::Object* AddRect(eng::World& world, eng::Object* parent, const std::string& name, eng::Vec2 anchorMin,
                     eng::Vec2 anchorMax, eng::Vec2 position, eng::Vec2 size) {
  eng::Object* o = world.CreateObject(name, parent);
  o->layer = parent->layer;
  auto* rect = o->AddComponent<eng::UIRect>();
  rect->anchorMin = anchorMin;
  rect->anchorMax = anchorMax;
  rect->anchoredPosition = position;
  rect->sizeDelta = size;
  return o;
}

// The text box is anchored to the middle of the parent, so position counts from the centre: the
// title at y 300 stands above it, the countdown at y -90 below.
eng::Text* AddText(eng::World& world, eng::Object* parent, const char* name, eng::Vec2 position,
                   eng::Vec2 size, int fontSize) {
  eng::Object* o = AddRect(world, parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
  auto* text = o->AddComponent<eng::Text>();
  text->fontSize = fontSize;
  return text;
}

}  // namespace

// root must be set before ButtonFor runs, since that hangs new buttons under it. The button
// listeners keep this pointer, so the view has to stay at its address for as long as they can be
// clicked.
OverlayView::OverlayView(eng::World& w) : world(w) {
  eng::Object* r = world.CreateObject(kRootName);
  world.DontDestroyOnLoad(r);
  root = r;
  r->AddComponent<eng::Canvas>()->sortOrder = kSortOrder;

  // The panel has to come before the buttons in child order: TouchControls::HitTest keeps the last
  // clickable button under the point, and the panel covers the whole screen.
  eng::Object* panel = AddRect(world, r, "Panel", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  panel->AddComponent<eng::Image>()->color = {0.04f, 0.04f, 0.06f, 1};
  panel->AddComponent<eng::Button>();

  title = AddText(world, r, "Title", {0, 300}, {1600, 120}, 72);
  message = AddText(world, r, "Message", {0, 110}, {1600, 220}, 36);
  countdown = AddText(world, r, "Countdown", {0, -90}, {900, 120}, 60);
  // The stand-ins' buttons exist from the start, so a scripted click on one while no overlay
  // shows says it is hidden rather than missing.
  for (const char* name : {Overlay::kCloseButton, Overlay::kAcceptButton})
    ButtonFor(name).object->SetActive(false);
  r->SetActive(false);
}

// Finds the button by name or builds it on first use; buttons are never removed, only hidden. The
// reference points into the vector and holds only until the next new button is added, so use it at
// once.
OverlayView::ButtonView& OverlayView::ButtonFor(const std::string& name) {
  for (ButtonView& b : buttons)
    if (b.name == name) return b;
  // A video's close button sits in the top-right corner, as on a phone; others below the text.
  const bool corner = name == Overlay::kCloseButton;
  eng::Object* o = corner
                       ? AddRect(world, root.Get(), name, {1, 1}, {1, 1}, {-150, -90}, {240, 100})
                       : AddRect(world, root.Get(), name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -300}, {420, 120});
  o->AddComponent<eng::Image>()->color =
      corner ? eng::Color{0.35f, 0.35f, 0.4f, 1} : eng::Color{0.2f, 0.55f, 0.3f, 1};
  // The name is captured by value because the parameter is a reference that may not outlive this
  // call.
  o->AddComponent<eng::Button>()->AddListener(
      [this, name] { eng::services::Overlay::Of(world).Press(name); });
  eng::Object* labelObject = AddRect(world, o, "Label", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* label = labelObject->AddComponent<eng::Text>();
  label->fontSize = 44;
  buttons.push_back({name, o, label});
  return buttons.back();
}

// Active states are changed only when they differ from the wanted one. While the overlay is
// inactive the texts and buttons keep their last content, which is refreshed in the same call that
// shows the tree again.
void OverlayView::Sync() {
  if (!root) return;
  const Overlay& overlay = Overlay::Of(world);
  const bool show = overlay.Active();
  if (show != root->ActiveSelf()) root->SetActive(show);
  if (!show) return;
  title->SetText(overlay.Title());
  message->SetText(overlay.Message());
  // Rounding up means 4.2 seconds left reads as 5 and 0.3 as 1, so 0 appears only when no time is
  // left.
  countdown->SetText(overlay.HasCountdown()
                         ? "Reward in " + std::to_string(static_cast<int>(std::ceil(overlay.SecondsLeft()))) +
                               " s"
                         : "");
  // The first loop creates the buttons the model offers for the first time and sets the labels;
  // the second then hides those left over from an earlier overlay. In this order a new button
  // passes through the visibility check too.
  for (const Overlay::Button& entry : overlay.Buttons()) ButtonFor(entry.name).label->SetText(entry.label);
  for (ButtonView& b : buttons) {
    bool offered = false;
    for (const Overlay::Button& entry : overlay.Buttons()) offered |= entry.name == b.name;
    if (b.object->ActiveSelf() != offered) b.object->SetActive(offered);
  }
}

}  // namespace app
