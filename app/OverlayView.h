// OverlayView: the stand-in services' full-screen overlay (a rewarded video, the consent form)
// as an object tree in the World, so the renderer draws it, the pointer routing hit-tests its
// buttons, the scripted `click` presses them and the state snapshot lists them like any UI.
//
// The tree, kept across scene loads and active only while the overlay is:
//   /Overlay            Canvas at sort order 100, above the HUD and the on-screen controls
//   /Overlay/Panel      a dark, opaque full-screen panel; a Button without calls, so no pointer
//                       reaches what lies beneath
//   /Overlay/Title      the title ("Rewarded video", "Your privacy")
//   /Overlay/Message    the body text
//   /Overlay/Countdown  "Reward in N s" while a countdown runs
//   /Overlay/<button>   one per button the overlay offers ("Close" top right, "Accept" at the
//                       bottom), each with a Label; a click presses it in the overlay model
// Depends on: core (World, Object, Ref), ui, services/DesktopAds (Overlay).
#pragma once

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/ui/UiComponents.h"

namespace eng {
class World;
}

namespace app {

class OverlayView {
 public:
  static constexpr int kSortOrder = 100;
  static constexpr const char* kRootName = "Overlay";

  explicit OverlayView(eng::World& world);
  // Brings the tree in line with the overlay model: shown while it is active, with its texts
  // and buttons. Each frame, after the model may have changed.
  void Sync();

 private:
  struct ButtonView {
    std::string name;
    eng::Ref<eng::Object> object;
    eng::Ref<eng::Text> label;
  };
  ButtonView& ButtonFor(const std::string& name);

  eng::World& world;
  eng::Ref<eng::Object> root;
  eng::Ref<eng::Text> title;
  eng::Ref<eng::Text> message;
  eng::Ref<eng::Text> countdown;
  std::vector<ButtonView> buttons;
};

}  // namespace app
