// DesktopAds: the desktop stand-ins of the two ad networks and of the consent form, so a person
// playing on a computer meets working rewarded videos, and their full-screen overlay.
//
// Networks. A rewarded load completes after the configured latency (real time) and delivers an
// ad with the configured fill; the fill is rolled from a random source seeded from the World's
// seed, so headless runs repeat (and the game's own random sequence is left alone). A load with
// no account key (mediation) or application id (second network), or no unit id, still answers,
// with an error naming the missing setting; so does a load while the device is offline
// (reachability 0). Every completion and event is posted to the World's main-thread queue.
//
// Showing a rewarded ad opens the Overlay: "Rewarded video", a countdown of videoSeconds and a
// "Close" button. Countdown done: the reward, then the hidden/closed event. Closed early: only
// the hidden/closed event. The revenue (mediation) and opened, impression and paid (second
// network) events come when the video opens, with the configured values.
//
// Consent: "not required" (no form) unless consentShowForm is set; then the status is
// "required" and the form shows as the Overlay with an "Accept" button, which obtains consent.
// As a real consent form does, it remembers the answer: given a data directory, an accepted
// form is recorded in <dataDir>/consent.json and later runs start "obtained" without showing
// it; the debug setting consentReset forgets the record at start, so the form shows again.
//
// Overlay. One per World. While it is active the app does not step the World: it advances the
// overlay on real time, draws it over everything and sends it the presses of its buttons.
// Depends on: services/Services, core (World, Random, Log), device (reachability).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/services/Services.h"

namespace eng {
class World;
}

namespace eng::services {

class Overlay {
 public:
  static constexpr const char* kCloseButton = "Close";
  static constexpr const char* kAcceptButton = "Accept";

  struct Button {
    std::string name;   // what Press takes (and the app's object name)
    std::string label;  // what the player reads
  };
  struct Content {
    std::string title;
    std::string message;         // body text (the consent form's); may be empty
    float countdownSeconds = 0;  // > 0: a countdown that ends the overlay
    std::vector<Button> buttons;
  };
  // How an overlay ended: its countdown ran out, or one of its buttons (by name) was pressed.
  struct Ending {
    bool countdownDone = false;
    std::string button;
  };

  static Overlay& Of(World& world);

  bool Active() const { return active; }
  const std::string& Title() const { return content.title; }
  const std::string& Message() const { return content.message; }
  bool HasCountdown() const { return active && content.countdownSeconds > 0; }
  // Seconds until the countdown ends; 0 without one.
  float SecondsLeft() const { return HasCountdown() ? secondsLeft : 0; }
  const std::vector<Button>& Buttons() const { return content.buttons; }

  // Moves the countdown on by real seconds; at zero the overlay ends (countdownDone).
  void Advance(float realSeconds);
  // Presses a button of the active overlay, which ends it; false (nothing happens) when no
  // overlay is active or it has no button of that name.
  bool Press(std::string_view buttonName);

  // For the services: shows `content` until it ends, then calls `onEnd` (the overlay is
  // already inactive then, so `onEnd` may open another). False, and nothing shows, while
  // another overlay is active.
  bool Open(Content content, std::function<void(const Ending&)> onEnd);

 private:
  void End(Ending ending);

  bool active = false;
  Content content;
  float secondsLeft = 0;
  std::function<void(const Ending&)> endCallback;
};

// The desktop services for `world`. They post into the World and must not outlive it: install
// them in Services::Of(world). Settings are read from Services::Of(world).settings() at each
// call, so SetSettings first.
std::unique_ptr<MediationNetwork> MakeDesktopMediation(World& world);
std::unique_ptr<OrbitNetwork> MakeDesktopOrbit(World& world);
// `dataDir` keeps the consent answer across runs; empty keeps it for this run only.
std::unique_ptr<ConsentSdk> MakeDesktopConsent(World& world, const std::filesystem::path& dataDir = {});

}  // namespace eng::services
