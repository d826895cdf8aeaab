// Tween and Sequence handles, and the factories that start tweens. Every call resolves the
// handle's id against its World's tween system first, so a handle that outlived its tween
// (or its World) does nothing.
#include "engine/tween/Tween.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/tween/TweenData.h"
#include "engine/tween/TweenSystem.h"

namespace eng {

using detail::SequenceItem;
using detail::TweenCallback;
using detail::TweenData;
using detail::TweenKind;

namespace {

// A handle goes stale at the moment of the kill, not when the record is wiped: MarkDead changes
// the state and raises the generation at once, and Find checks both. The pointer is only good for
// the call in progress, since Collect resets dead slots for reuse.
TweenData* Resolve(const TweenId& id) {
  TweenSystem* system = TweenSystem::FromId(id);
  return system ? system->Find(id) : nullptr;
}

// An empty function becomes a null pointer, which Invoke skips; calling an empty std::function
// would throw instead.
TweenCallback Wrap(std::function<void()> fn) {
  if (!fn) return nullptr;
  return std::make_shared<const std::function<void()>>(std::move(fn));
}

}  // namespace

// ---- shared controls ------------------------------------------------------------------------

template <typename Self>
bool TweenControls<Self>::IsActive() const {
  return Resolve(id) != nullptr;
}

template <typename Self>
bool TweenControls<Self>::IsPlaying() const {
  TweenData* t = Resolve(id);
  // FromId needs no second null check, because Resolve has just found the tween through that same
  // system.
  return t && TweenSystem::FromId(id)->IsPlaying(*t);
}

template <typename Self>
void TweenControls<Self>::Kill(bool complete) const {
  if (TweenData* t = Resolve(id)) TweenSystem::FromId(id)->Kill(*t, complete);
}

template <typename Self>
Self& TweenControls<Self>::Pause() {
  if (TweenData* t = Resolve(id)) {
    // Only the root's paused flag is read, by Update and IsPlaying, so setting it on a child would
    // have no effect.
    if (t->parent)
      Log::Warning("tween: a tween inside a sequence is controlled by its sequence");
    else
      t->paused = true;
  }
  return This();
}

template <typename Self>
Self& TweenControls<Self>::Play() {
  if (TweenData* t = Resolve(id)) {
    if (t->parent)
      Log::Warning("tween: a tween inside a sequence is controlled by its sequence");
    else
      t->paused = false;
  }
  return This();
}

template <typename Self>
Self& TweenControls<Self>::SetEase(Ease ease) {
  if (TweenData* t = Resolve(id)) t->ease = ease;
  return This();
}

template <typename Self>
Self& TweenControls<Self>::SetDelay(float seconds) {
  // The delay is subtracted from the position at every step, so changing it after the start shifts
  // progress: at position 1.0, raising the delay from 0.5 to 1.0 takes the tween from 0.5 s into
  // its cycle back to 0.
  if (TweenData* t = Resolve(id)) t->delay = std::max(0.0f, seconds);
  return This();
}

template <typename Self>
Self& TweenControls<Self>::SetLoops(int count, LoopType type) {
  if (TweenData* t = Resolve(id)) {
    // Every negative count is stored as the one infinite marker. Zero is stored as it is and read
    // as one cycle by TweenSystem::Loops.
    t->loops = count < 0 ? kInfiniteLoops : count;
    t->loopType = type;
  }
  return This();
}

template <typename Self>
Self& TweenControls<Self>::SetUpdate(bool ignoreTimeScale) {
  // Update reads this from root tweens only; a child moves with whatever step its sequence was
  // given.
  if (TweenData* t = Resolve(id)) t->ignoreTimeScale = ignoreTimeScale;
  return This();
}

template <typename Self>
Self& TweenControls<Self>::SetLink(Object* object, LinkMode mode) {
  if (TweenData* t = Resolve(id)) {
    t->link = Ref<Object>(object);
    // Kept apart from the reference, which reads as null once the object is destroyed: this flag
    // is how TargetsAlive tells a lost link from no link at all.
    t->hasLink = object != nullptr;
    t->linkMode = mode;
    // Linking to an object that is already gone kills at the next update, like any other link.
  }
  return This();
}

template <typename Self>
Self& TweenControls<Self>::OnComplete(std::function<void()> fn) {
  // Replacing the callback from inside itself works because Invoke holds its own shared pointer
  // while the function runs.
  if (TweenData* t = Resolve(id)) t->onComplete = Wrap(std::move(fn));
  return This();
}

template <typename Self>
Self& TweenControls<Self>::OnKill(std::function<void()> fn) {
  if (TweenData* t = Resolve(id)) t->onKill = Wrap(std::move(fn));
  return This();
}

template <typename Self>
Self& TweenControls<Self>::OnUpdate(std::function<void()> fn) {
  if (TweenData* t = Resolve(id)) t->onUpdate = Wrap(std::move(fn));
  return This();
}

template <typename Self>
float TweenControls<Self>::Duration() const {
  TweenData* t = Resolve(id);
  // For a sequence not yet started, CycleLength lays out the items added so far, so the result
  // grows as it is built. Delay and loops are not counted.
  return t ? static_cast<float>(TweenSystem::FromId(id)->CycleLength(*t)) : 0.0f;
}

template <typename Self>
float TweenControls<Self>::Elapsed() const {
  TweenData* t = Resolve(id);
  return t ? static_cast<float>(t->position) : 0.0f;
}

// The member bodies live in this .cpp, so other files can link only against the handle types
// instantiated here; a new one needs its own line.
template class TweenControls<Tween>;
template class TweenControls<Sequence>;

// ---- sequences ------------------------------------------------------------------------------

namespace {

// Adds to the sequence behind `id`; the tween (if any) must belong to the same World.
void AddToSequence(const TweenId& id, SequenceItem item, const Tween* tween) {
  TweenData* s = Resolve(id);
  if (!s) {
    Log::Warning("tween: the sequence is no longer active");
    return;
  }
  if (tween) {
    // An item stores a raw pointer into the pool of its own system, so a child from another World
    // could be wiped or reused without this sequence knowing.
    if (!(tween->Id().system == id.system)) {
      Log::Warning("tween: a sequence can only hold tweens of its own World");
      return;
    }
    // This is null when the tween has already ended; AddItem then warns and leaves the sequence
    // unchanged.
    item.child = Resolve(tween->Id());
  }
  TweenSystem::FromId(id)->AddItem(*s, std::move(item));
}

SequenceItem TweenItem(SequenceItem::Place place, float at = 0) {
  SequenceItem item;
  item.kind = SequenceItem::Kind::Tween;
  item.place = place;
  item.at = std::max(0.0f, at);
  return item;
}

}  // namespace

Sequence& Sequence::Append(const Tween& tween) {
  AddToSequence(id, TweenItem(SequenceItem::Place::Append), &tween);
  return *this;
}

// With A (0.4 s) and then B (0.6 s) appended, B starts at 0.4, and a joined C starts at 0.4 too.
// The next Append starts at 1.0, or at C's end if that is later.
Sequence& Sequence::Join(const Tween& tween) {
  AddToSequence(id, TweenItem(SequenceItem::Place::Join), &tween);
  return *this;
}

Sequence& Sequence::Insert(float atSeconds, const Tween& tween) {
  AddToSequence(id, TweenItem(SequenceItem::Place::Insert, atSeconds), &tween);
  return *this;
}

// The place is left unset because Layout ignores it for intervals. With the timeline at 1.0, an
// interval of 0.5 makes a following Join start at 1.0 and a following Append at 1.5.
Sequence& Sequence::AppendInterval(float seconds) {
  SequenceItem item;
  item.kind = SequenceItem::Kind::Interval;
  item.at = std::max(0.0f, seconds);
  AddToSequence(id, std::move(item), nullptr);
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
  SequenceItem item;
  item.kind = SequenceItem::Kind::Callback;
  item.place = SequenceItem::Place::Append;
  item.callback = Wrap(std::move(fn));
  AddToSequence(id, std::move(item), nullptr);
  return *this;
}

Sequence& Sequence::InsertCallback(float atSeconds, std::function<void()> fn) {
  SequenceItem item;
  item.kind = SequenceItem::Kind::Callback;
  item.place = SequenceItem::Place::Insert;
  // A time beyond the current end extends the timeline, so a later Append starts from this
  // callback's time.
  item.at = std::max(0.0f, atSeconds);
  item.callback = Wrap(std::move(fn));
  AddToSequence(id, std::move(item), nullptr);
  return *this;
}

// ---- factories ------------------------------------------------------------------------------

namespace Tweens {
namespace {

TweenData& Start(World& world, TweenKind kind, float duration) {
  TweenData& t = TweenSystem::Of(world).Create(kind);
  // A zero duration is allowed: GoToTween then goes straight to the end value on the first step
  // past the delay.
  t.duration = std::max(0.0f, duration);
  return t;
}

Tween ObjectTween(Object& object, TweenKind kind, float duration) {
  TweenData& t = Start(object.world(), kind, duration);
  t.target = Ref<Object>(&object);
  t.hasTarget = true;
  return Tween(TweenSystem::Of(object.world()).IdOf(t));
}

// Dereferences without a check, so pass only a handle just returned by ObjectTween, whose record
// is sure to be alive.
TweenData& Data(const Tween& tween) {
  return *Resolve(tween.Id());
}

}  // namespace

Tween Move(Object& object, Vec3 target, float duration) {
  Tween tween = ObjectTween(object, TweenKind::Position, duration);
  // Only the end value is set here; Capture reads the start value when the tween begins.
  Data(tween).toVec = target;
  return tween;
}

Tween LocalMove(Object& object, Vec3 target, float duration) {
  Tween tween = ObjectTween(object, TweenKind::LocalPosition, duration);
  Data(tween).toVec = target;
  return tween;
}

Tween Rotate(Object& object, Vec3 eulerDegrees, float duration, RotateMode mode) {
  Tween tween = ObjectTween(object, TweenKind::Rotation, duration);
  TweenData& t = Data(tween);
  // Both forms are stored and eulerPath picks one in Apply. For (0, 720, 0) from rest, the
  // quaternion equals the starting orientation, so Shortest shows no turn while the Euler path
  // spins twice.
  t.toVec = eulerDegrees;
  t.toQuat = Quat::Euler(eulerDegrees);
  t.eulerPath = mode == RotateMode::AsGiven;
  return tween;
}

Tween LocalRotate(Object& object, Vec3 eulerDegrees, float duration, RotateMode mode) {
  Tween tween = ObjectTween(object, TweenKind::LocalRotation, duration);
  TweenData& t = Data(tween);
  t.toVec = eulerDegrees;
  t.toQuat = Quat::Euler(eulerDegrees);
  t.eulerPath = mode == RotateMode::AsGiven;
  return tween;
}

Tween RotateQuaternion(Object& object, Quat target, float duration) {
  Tween tween = ObjectTween(object, TweenKind::Rotation, duration);
  // The slerp takes the arc's angle from the dot product, which is only right for unit
  // quaternions.
  Data(tween).toQuat = target.Normalized();
  return tween;
}

Tween LocalRotateQuaternion(Object& object, Quat target, float duration) {
  Tween tween = ObjectTween(object, TweenKind::LocalRotation, duration);
  Data(tween).toQuat = target.Normalized();
  return tween;
}

Tween Scale(Object& object, Vec3 target, float duration) {
  Tween tween = ObjectTween(object, TweenKind::Scale, duration);
  Data(tween).toVec = target;
  return tween;
}

Tween Float(World& world, float from, float to, float duration, std::function<void(float)> setter) {
  TweenData& t = Start(world, TweenKind::Float, duration);
  // The start value is fixed now, unlike the object tweens: Capture does nothing without a target.
  t.fromFloat = from;
  t.toFloat = to;
  t.setter = std::move(setter);
  return Tween(TweenSystem::Of(world).IdOf(t));
}

Tween DelayedCall(World& world, float delay, std::function<void()> fn, bool ignoreTimeScale) {
  // The wait is stored as the duration, not the delay, so loops repeat it: 0.5 s with three loops
  // calls at 0.5, 1.0 and 1.5. SetDelay adds a single wait before the first cycle.
  TweenData& t = Start(world, TweenKind::Call, delay);
  t.call = Wrap(std::move(fn));
  t.ignoreTimeScale = ignoreTimeScale;
  t.ease = Ease::Linear;
  return Tween(TweenSystem::Of(world).IdOf(t));
}

Sequence NewSequence(World& world) {
  // The zero duration is never used for a sequence; CycleLength takes the length from its items.
  TweenData& t = Start(world, TweenKind::Sequence, 0);
  return Sequence(TweenSystem::Of(world).IdOf(t));
}

}  // namespace Tweens

}  // namespace eng
