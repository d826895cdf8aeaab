// TimelinePlayer: plays a short clip of keyed tracks authored in scene data (an intro, a
// cut-away): object active flags, local positions and rotations, and a camera to view the
// world through. It starts by itself when its object starts (playOnAwake), advances on scaled
// game time (a paused game holds it), and raises its stopped notification when the clip
// reaches its end, when Stop is called, or when its object is switched off or destroyed,
// which also stops it.
// Depends on: core (Object, Event, RunState, Math), scene/Registry, render/Camera.
//
// Tracks. Each track drives one target object through keys sorted by time:
//   Active    the target's active flag is the one of the last key reached; before the first
//             key the flag is left as the scene has it.
//   Position  the target's local position, interpolated linearly between keys and held at
//             the first and last key outside them.
//   Rotation  the target's local rotation from Euler degrees, interpolated along the shorter
//             arc between keys.
//   Camera    while the clip plays, the world is seen through the target's Camera (in place of
//             the main camera), its field of view interpolated between keys.
// The clip lasts `duration` seconds, or up to its last key when `duration` is 0 or less.
#pragma once

#include <iterator>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/RunState.h"
#include "engine/core/Registry.h"

namespace eng {

enum class TimelineTrackKind { Active, Position, Rotation, Camera };

template <>
struct EnumNames<TimelineTrackKind> {
  static constexpr const char* const kList[] = {"Active", "Position", "Rotation", "Camera"};
  static constexpr const char* const* names = kList;
  static constexpr size_t count = std::size(kList);
};

struct TimelineKey {
  float time = 0;          // seconds from the clip's start
  bool active = true;      // Active tracks
  Vec3 value;              // Position: metres; Rotation: Euler degrees
  float fieldOfView = 60;  // Camera tracks: vertical degrees

  static void Describe(RecordBuilder<TimelineKey>& b);
};

struct TimelineTrack {
  TimelineTrackKind kind = TimelineTrackKind::Active;
  Ref<Object> target;
  std::vector<TimelineKey> keys;

  static void Describe(RecordBuilder<TimelineTrack>& b);
};

class TimelinePlayer : public Component {
 public:
  std::vector<TimelineTrack> tracks;
  float duration = 0;       // seconds; 0 or less: up to the last key
  bool playOnAwake = true;  // starts when its object starts

  // Plays from the start (again, when it was playing).
  void Play();
  // Stops a playing clip where it is and raises the stopped notification; nothing otherwise.
  void Stop();
  bool IsPlaying() const { return run->playing; }
  // Seconds into the clip.
  double Time() const { return run->time; }
  // The clip's length in seconds.
  float Duration() const;
  // Raised once per play that ends, with this player.
  Event<TimelinePlayer*>& Stopped() { return run->stopped; }

  void OnStart() override;
  void OnUpdate() override;
  void OnDisable() override;

  static void Register();

 private:
  struct Runtime {
    bool playing = false;
    double time = 0;
    Event<TimelinePlayer*> stopped;
    Ref<Component> viewCamera;  // the camera a Camera track put in view
  };

  void Evaluate(double t);
  void ReleaseView();

  RunState<Runtime> run;
};

}  // namespace eng
