// Tween and Sequence: handles to timed changes of a transform or a value, and the factories
// that start them.
// A tween moves, turns or scales an object's transform to a target, or drives a float setter
// from a start to an end value, over a duration, shaped by an Ease. A sequence lines tweens,
// intervals and callbacks up on one timeline and owns them. Both play in the TweenSystem's
// pass of the frame (after OnUpdate, with routines) on scaled time, or on real time when asked.
//
// Handles are small values holding an id: keep them, copy them, test them and kill through
// them after the tween is gone (that does nothing). Options are set fluently on the handle, in
// the call that starts the tween or right after; timing options (delay, loops) count from the
// tween's first update, so setting them later in the same frame is just as good.
//   Tweens::Move(door, open, 0.4f).SetEase(Ease::OutBack).SetLink(&door).OnComplete(fn);
//
// Rules worth knowing:
// - Start values are read from the object when the tween begins (after its delay), so a
//   delayed or sequenced tween starts from wherever the object is by then.
// - A tween never touches a destroyed object: one whose target (or linked object) is destroyed
//   dies silently, with no OnComplete and no OnKill.
// - Kill(false) stops where it is and runs OnKill; Kill(true) and Complete() jump to the end,
//   run OnComplete, then OnKill (a sequence runs the callbacks still ahead of it on the way);
//   finishing naturally runs OnComplete, then OnKill. A tween with infinite loops completes at
//   the end of its current cycle. A sequence's tweens get their OnKill as it dies.
// - A tween started before the frame's tween pass (in OnUpdate, or by a test before Step)
//   plays its first step in that pass; one started from a tween callback waits for the next.
// - Callbacks may start, kill or complete any tween, themselves included.
// - Tweens ease with OutQuad unless told otherwise; sequences ease Linear (their tweens keep
//   their own eases).
// Depends on: core (Math, Ref, Object, World), tween/Ease.h.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/tween/Ease.h"

namespace eng {

class Object;
class World;
class Tween;

// Restart jumps back to the start for each cycle; Yoyo plays every other cycle backwards
// (the ease mirrored in time, so an OutQuad cycle comes back as the same curve reversed).
enum class LoopType { Restart, Yoyo };

// Shortest turns the short way to the target orientation (a quaternion slerp). AsGiven
// interpolates the Euler angles from the current ones (each in [0, 360)) to the numbers
// given, so (0, 720, 0) from rest spins twice and 350 -> 10 sweeps back through 180.
enum class RotateMode { Shortest, AsGiven };

// What SetLink ties a tween to. It dies silently with a destroyed link in every mode.
enum class LinkMode {
  KillOnDestroy,       // nothing more
  KillOnDisable,       // also dies (silently) once the object is inactive in the hierarchy
  PauseWhileInactive,  // holds still while the object is inactive, resumes when it is back
};

inline constexpr int kInfiniteLoops = -1;

// Identifies one tween of one World's tween system; an old id never matches a newer tween.
struct TweenId {
  Handle system;
  uint32_t index = 0;
  uint32_t generation = 0;
  bool operator==(const TweenId&) const = default;
};

// The controls and options a Tween and a Sequence share; each option returns the handle
// itself so calls chain.
template <typename Self>
class TweenControls {
 public:
  // Neither completed nor killed (a tween inside a running sequence is active).
  bool IsActive() const;
  // Active and not paused (for a tween inside a sequence: the sequence is playing).
  bool IsPlaying() const;
  // See the rules above. On a tween inside a sequence these do nothing but warn: the
  // sequence controls it.
  void Kill(bool complete = false) const;
  void Complete() const { Kill(true); }
  Self& Pause();
  Self& Play();

  Self& SetEase(Ease ease);
  // Seconds to wait before the first cycle, on the tween's own clock.
  Self& SetDelay(float seconds);
  // Cycles to play (kInfiniteLoops or any negative: forever; 0 counts as 1). A tween inside
  // a sequence plays infinite loops once.
  Self& SetLoops(int count, LoopType type = LoopType::Restart);
  // True: real time, unaffected by the time scale (menus at time scale 0).
  Self& SetUpdate(bool ignoreTimeScale);
  // The tween dies with `object` (see LinkMode); nullptr removes the link.
  Self& SetLink(Object* object, LinkMode mode = LinkMode::KillOnDestroy);
  // An empty function removes the callback.
  Self& OnComplete(std::function<void()> fn);
  Self& OnKill(std::function<void()> fn);
  // After every update that moved the tween (not during its delay).
  Self& OnUpdate(std::function<void()> fn);

  // Seconds of one cycle (a sequence: its whole timeline); 0 once it is gone.
  float Duration() const;
  // Seconds played since the start, delay included; 0 once it is gone.
  float Elapsed() const;
  const TweenId& Id() const { return id; }

 protected:
  TweenControls() = default;
  explicit TweenControls(TweenId inId) : id(inId) {}
  Self& This() { return static_cast<Self&>(*this); }
  TweenId id;
};

class Tween : public TweenControls<Tween> {
 public:
  Tween() = default;  // an empty handle: never active
  explicit Tween(TweenId inId) : TweenControls(inId) {}
  bool operator==(const Tween& o) const { return id == o.id; }
};

// A timeline of tweens, intervals and callbacks. Build it in the frame it is made, before
// it first plays; once it has started it cannot change (a warning says so). A tween put in
// a sequence no longer plays on its own: the sequence drives it, its own delay, loops and
// ease still apply inside its slot, its time-scale setting and pause do not. A tween that has
// already started, or already belongs to a sequence, cannot be added.
// Callbacks, and the OnComplete of tweens inside, run when the timeline passes them going
// forward (not while a Yoyo loop plays back); each forward pass of a loop runs them again,
// those at time 0 included.
class Sequence : public TweenControls<Sequence> {
 public:
  Sequence() = default;
  explicit Sequence(TweenId inId) : TweenControls(inId) {}

  // At the end of the timeline so far.
  Sequence& Append(const Tween& tween);
  // At the same time as the element added just before (an appended or inserted tween or
  // callback, or an interval's start); at 0 when it is the first.
  Sequence& Join(const Tween& tween);
  // At `atSeconds` from the start of the timeline, which grows to hold it if need be.
  Sequence& Insert(float atSeconds, const Tween& tween);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> fn);
  Sequence& InsertCallback(float atSeconds, std::function<void()> fn);

  // A sequence can go inside another sequence.
  operator Tween() const { return Tween(id); }
};

namespace Tweens {

// World position to `target`.
Tween Move(Object& object, Vec3 target, float duration);
// Local position (relative to the parent) to `target`.
Tween LocalMove(Object& object, Vec3 target, float duration);
// World rotation to Euler degrees (z, then x, then y, as Quat::Euler).
Tween Rotate(Object& object, Vec3 eulerDegrees, float duration, RotateMode mode = RotateMode::Shortest);
Tween LocalRotate(Object& object, Vec3 eulerDegrees, float duration, RotateMode mode = RotateMode::Shortest);
// World rotation to `target` the short way.
Tween RotateQuaternion(Object& object, Quat target, float duration);
Tween LocalRotateQuaternion(Object& object, Quat target, float duration);
// Local scale to `target`.
Tween Scale(Object& object, Vec3 target, float duration);
// Calls `setter` with a value eased from `from` to `to` at every update (fades, counters).
// It has no object: link it to the one its setter writes to.
Tween Float(World& world, float from, float to, float duration, std::function<void(float)> setter);
// Calls `fn` once `delay` seconds have passed (at the end of every cycle, with loops), then
// OnComplete.
Tween DelayedCall(World& world, float delay, std::function<void()> fn, bool ignoreTimeScale = false);
// An empty sequence to build on.
Sequence NewSequence(World& world);

}  // namespace Tweens

}  // namespace eng
