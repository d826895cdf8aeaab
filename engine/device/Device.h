// Device: what the game asks of the phone or desktop it runs on: installed memory, internet
// reachability, the screen sleep time-out, vibration, opening a link in the browser, the wall
// clock (local date and time; see WallClock.h), and quitting the application (a request the
// app's frame loop answers after the frame). One
// instance per World, reached with Device::Of(world). Cursor lock and visibility live in the
// input layer (Input::SetCursorLocked/SetCursorVisible), the listener pause in the audio
// module (AudioSystem::Of(world).SetPaused) and the time scale in world.time().timeScale.
// Depends on: core (World, Log).
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/WallClock.h"

namespace eng {

class World;

// Internet reachability as the game reads it.
enum class Reachability { NotReachable = 0, CarrierData = 1, LocalNetwork = 2 };

class Device {
 public:
  static constexpr int kSleepNever = -1;
  static constexpr int kSleepSystemSetting = -2;

  static Device& Of(World& world);

  Device() = default;
  // Reaps the openers that have finished; one still running is left to the system.
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Installed memory in megabytes, read from the system at first use; tests may set it.
  int SystemMemoryMB() const;
  void SetSystemMemoryMB(int megabytes) { memoryMB = megabytes; }

  // NotReachable with --offline or when no network interface besides loopback is up;
  // LocalNetwork otherwise. Tests (and --offline) set it.
  Reachability InternetReachability() const;
  void SetInternetReachability(Reachability value) {
    reachability = value;
    reachabilitySet = true;
  }

  // kSleepNever keeps the screen awake; the frontend applies it (desktop: the screen saver).
  int sleepTimeout = kSleepSystemSetting;

  // One vibration pulse. Desktop has no motor: the pulse is only counted.
  void Vibrate() { ++vibrations; }
  int Vibrations() const { return vibrations; }

  // Opens an absolute http:// or https:// link with the system's browser, through an argument
  // vector (never a shell). Anything else (empty, relative, another scheme, control
  // characters) is refused with a warning. True when the link was handed to the opener.
  bool OpenURL(std::string_view url);
  // Replaces the opener (tests record links instead of starting a browser). The default runs
  // `<opener program> <url>` without waiting for it.
  void SetUrlOpener(std::function<bool(const std::string&)> opener) { urlOpener = std::move(opener); }
  // The program the default opener starts: "xdg-open" unless set; searched on the PATH when it
  // has no slash. Tests point it at a harmless program.
  void SetOpenerProgram(std::string program) { openerProgram = std::move(program); }
  // Whether OpenURL would accept the link.
  static bool IsOpenableUrl(std::string_view url);

  // Asks the application to end once the current frame is done; the frame loop reads it.
  void Quit() { quitRequested = true; }
  bool QuitRequested() const { return quitRequested; }

  // The local date and time now, from the installed clock (the system's unless replaced).
  DateTime Now() const { return clock->Now(); }
  // Replaces the clock (tests set a clock they move by hand); null puts the system's back.
  void SetClock(std::shared_ptr<const WallClock> newClock) {
    clock = newClock ? std::move(newClock) : std::make_shared<SystemWallClock>();
  }

 private:
  mutable int memoryMB = -1;
  Reachability reachability = Reachability::NotReachable;
  bool reachabilitySet = false;
  int vibrations = 0;
  bool quitRequested = false;
  std::function<bool(const std::string&)> urlOpener;
  std::string openerProgram = "xdg-open";
  std::shared_ptr<const WallClock> clock = std::make_shared<SystemWallClock>();
  // Openers started and not yet reaped. Only these are waited for: waiting for any child would
  // take the exit status of a child some other part of the process is waiting for.
  std::vector<pid_t> openers;

  bool SpawnOpener(const std::string& url);
  void ReapFinishedOpeners();
};

}  // namespace eng
