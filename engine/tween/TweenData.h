// TweenData: the tween system's record of one tween or sequence. Internal to engine/tween;
// game code holds Tween and Sequence handles instead. Depends on: core (Math, Object, Ref),
// tween/Tween.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace eng::detail {

enum class TweenKind : uint8_t {
  Position,
  LocalPosition,
  Rotation,
  LocalRotation,
  Scale,
  Float,
  Call,
  Sequence
};
enum class TweenState : uint8_t { Free, Alive, Dead };

// Shared so a callback may replace or kill its own tween while it runs, without a copy of the
// function (and an allocation) per call.
using TweenCallback = std::shared_ptr<const std::function<void()>>;

struct TweenData;

struct SequenceItem {
  enum class Kind : uint8_t { Tween, Callback, Interval };
  enum class Place : uint8_t { Append, Join, Insert };
  Kind kind = Kind::Tween;
  Place place = Place::Append;
  float at = 0;                // Insert: the time; Interval: its length
  TweenData* child = nullptr;  // owned by the sequence: it dies with it
  TweenCallback callback;
  // Laid out when the sequence first plays.
  double start = 0;
  double length = 0;
  bool done = false;  // the timeline is past this tween's end
};

struct TweenData {
  uint32_t index = 0;
  uint32_t generation = 1;
  TweenState state = TweenState::Free;
  TweenKind kind = TweenKind::Float;

  Ref<Object> target;
  bool hasTarget = false;
  Ref<Object> link;
  bool hasLink = false;
  LinkMode linkMode = LinkMode::KillOnDestroy;

  // Values: vectors for positions, scales and Euler paths; quaternions for rotations.
  Vec3 fromVec, toVec;
  Quat fromQuat, toQuat;
  float fromFloat = 0, toFloat = 0;
  bool eulerPath = false;
  std::function<void(float)> setter;
  TweenCallback call;
  TweenCallback onComplete, onKill, onUpdate;

  float duration = 0;
  float delay = 0;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  bool ignoreTimeScale = false;
  bool paused = false;

  double position = 0;     // seconds since the start, delay included, as last applied
  bool begun = false;      // past its delay once: start values captured
  int64_t cyclesDone = 0;  // delayed calls: cycles whose call has run

  TweenData* parent = nullptr;  // the sequence that owns it
  bool busy = false;            // being advanced right now
  bool finishing = false;       // running its OnComplete
  bool completeRequested = false;
  double completeAt = 0;

  // Sequences.
  std::vector<SequenceItem> items;
  std::vector<uint32_t> order;  // items with a time (not intervals), by start
  bool locked = false;
  double timeline = 0;    // one cycle
  double lastInner = -1;  // timeline time last swept to; -1 before the cycle's first sweep
  int64_t cycle = 0;
};

}  // namespace eng::detail
