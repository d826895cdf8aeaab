// The tween system: the pool of tween records, the per-frame pass, sequence timelines and the
// kill and complete rules. Records live in stable heap slots reused through a free list; a
// dead record is only wiped at the end of the pass, so a callback that kills its own tween
// never pulls the ground from under itself.
#include "engine/tween/TweenSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/tween/TweenData.h"

namespace eng {

using detail::SequenceItem;
using detail::TweenCallback;
using detail::TweenData;
using detail::TweenKind;
using detail::TweenState;

namespace {

// Frames step in float seconds; a tween that is this close to a mark has reached it.
constexpr double kEpsilon = 1e-6;
constexpr double kForever = std::numeric_limits<double>::infinity();

void Invoke(const TweenCallback& callback) {
  if (!callback) return;
  TweenCallback keep = callback;  // the call may replace or drop the stored one
  (*keep)();
}

// Written so that p = 0 and p = 1 give `a` and `b` exactly.
float Mix(float a, float b, float p) {
  return a * (1 - p) + b * p;
}
Vec3 Mix(Vec3 a, Vec3 b, float p) {
  return {Mix(a.x, b.x, p), Mix(a.y, b.y, p), Mix(a.z, b.z, p)};
}

// Quat::Slerp clamps its parameter; eases that overshoot need the unclamped arc.
Quat SlerpUnclamped(Quat a, Quat b, float p) {
  if (p <= 0) return a;
  if (p == 1) return b;
  float d = Quat::Dot(a, b);
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  if (d > 0.9995f)
    return Quat{Mix(a.x, b.x, p), Mix(a.y, b.y, p), Mix(a.z, b.z, p), Mix(a.w, b.w, p)}.Normalized();
  float theta = std::acos(std::min(d, 1.0f));
  float s = std::sin(theta);
  float wa = std::sin((1 - p) * theta) / s;
  float wb = std::sin(p * theta) / s;
  return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
      .Normalized();
}

bool TargetsAlive(const TweenData& t) {
  if (t.hasTarget && !t.target) return false;
  if (t.hasLink && !t.link) return false;
  return true;
}

bool LinkAllowsLife(const TweenData& t) {
  if (!TargetsAlive(t)) return false;
  if (t.hasLink && t.linkMode == LinkMode::KillOnDisable && !t.link->ActiveInHierarchy()) return false;
  return true;
}

bool PausedByLink(const TweenData& t) {
  return t.hasLink && t.linkMode == LinkMode::PauseWhileInactive && t.link && !t.link->ActiveInHierarchy();
}

}  // namespace

// ---- construction and lookup ----------------------------------------------------------------

TweenSystem::TweenSystem(World& inWorld) : world(inWorld) {
  selfSlot = detail::AllocateHandle(this);
}

TweenSystem::~TweenSystem() {
  // Tweens die with their World without callbacks: the objects they would touch are gone.
  detail::ReleaseHandle(selfSlot);
}

TweenSystem& TweenSystem::Of(World& world) {
  if (auto* system = world.GetSystem<TweenSystem>()) return *system;
  // Every World gets one with the engine's systems; this covers a World assembled by hand.
  return *world.AddSystem<TweenSystem>(world);
}

TweenSystem* TweenSystem::FromId(const TweenId& id) {
  return static_cast<TweenSystem*>(id.system.Target());
}

TweenData& TweenSystem::Create(TweenKind kind) {
  uint32_t index;
  if (!freeSlots.empty()) {
    index = freeSlots.back();
    freeSlots.pop_back();
  } else {
    index = static_cast<uint32_t>(slots.size());
    slots.push_back(std::make_unique<TweenData>());
    slots.back()->index = index;
  }
  TweenData& t = *slots[index];
  t.state = TweenState::Alive;
  t.kind = kind;
  t.ease = kind == TweenKind::Sequence ? Ease::Linear : Ease::OutQuad;
  active.push_back(&t);
  return t;
}

TweenData* TweenSystem::Find(const TweenId& id) const {
  if (id.index >= slots.size()) return nullptr;
  TweenData* t = slots[id.index].get();
  return t->state == TweenState::Alive && t->generation == id.generation ? t : nullptr;
}

TweenId TweenSystem::IdOf(const TweenData& t) const {
  TweenId id;
  id.system.slot = selfSlot;
  id.system.generation = selfSlot->generation;
  id.index = t.index;
  id.generation = t.generation;
  return id;
}

bool TweenSystem::Alive(const TweenData& t) const {
  return t.state == TweenState::Alive;
}

bool TweenSystem::IsPlaying(const TweenData& t) const {
  const TweenData* root = &t;
  while (root->parent) root = root->parent;
  return Alive(t) && !root->paused && !PausedByLink(*root);
}

size_t TweenSystem::ActiveCount() const {
  size_t n = 0;
  for (const TweenData* t : active)
    if (t->state == TweenState::Alive && !t->parent) ++n;
  return n;
}

// ---- the pass -------------------------------------------------------------------------------

void TweenSystem::Update(float deltaTime) {
  const float unscaled = world.time().unscaledDeltaTime();
  // Tweens started by callbacks during the pass begin at the next frame.
  const size_t n = active.size();
  for (size_t i = 0; i < n; ++i) {
    TweenData& t = *active[i];
    if (!Alive(t) || t.parent) continue;
    if (!LinkAllowsLife(t)) {
      KillTree(t, false);
      continue;
    }
    if (t.paused || PausedByLink(t)) continue;
    float step = t.ignoreTimeScale ? unscaled : deltaTime;
    if (step <= 0 && t.begun) continue;  // frozen: nothing moves, no OnUpdate
    Advance(t, step);
  }
  Collect();
}

void TweenSystem::Advance(TweenData& t, double delta) {
  t.busy = true;
  const double total = Total(t);
  double target = t.position + delta;
  if (target >= total - kEpsilon) target = total;
  if (target != t.position || !t.begun) GoTo(t, target, true);
  // A Complete() from one of its own callbacks lands here once the callback returns.
  while (Alive(t) && t.completeRequested && t.position < t.completeAt) GoTo(t, t.completeAt, true);
  t.busy = false;
  if (Alive(t) && !TargetsAlive(t)) {
    KillTree(t, false);  // its object went during the step (a callback destroyed it)
    return;
  }
  if (Alive(t) && (t.completeRequested || t.position >= total)) Finish(t);
}

void TweenSystem::GoTo(TweenData& t, double position, bool fire) {
  if (t.kind == TweenKind::Sequence)
    GoToSequence(t, position, fire);
  else
    GoToTween(t, position, fire);
}

void TweenSystem::GoToTween(TweenData& t, double position, bool fire) {
  t.position = position;
  if (!TargetsAlive(t)) return;  // never touch a destroyed object
  double q = position - t.delay;
  if (q < -kEpsilon) {
    // Before the start: only a tween a sequence has wound back shows its start values.
    if (!t.begun) return;
    t.cyclesDone = 0;
    Apply(t, 0);
    return;
  }
  if (!t.begun) {
    t.begun = true;
    Capture(t);
  }
  q = std::max(q, 0.0);
  const double cycleLength = t.duration;
  const int loops = Loops(t);
  int64_t cycle;
  int64_t done;
  double progress;
  if (cycleLength <= 0 || (loops > 0 && q >= cycleLength * loops - kEpsilon)) {
    cycle = loops > 0 ? loops - 1 : 0;
    done = loops > 0 ? loops : 1;
    progress = 1;
  } else {
    cycle = static_cast<int64_t>(std::floor(q / cycleLength));
    done = cycle;
    progress = (q - cycle * cycleLength) / cycleLength;
  }
  if (t.loopType == LoopType::Yoyo && cycle % 2 == 1) progress = 1 - progress;
  Apply(t, Evaluate(t.ease, static_cast<float>(progress)));

  if (t.kind == TweenKind::Call) {
    if (!fire) t.cyclesDone = q <= kEpsilon ? 0 : done;  // wound back to its start: due again
    while (fire && Alive(t) && t.cyclesDone < done) {
      ++t.cyclesDone;
      Invoke(t.call);
    }
  }
  if (fire && Alive(t)) Invoke(t.onUpdate);
}

void TweenSystem::Capture(TweenData& t) {
  Transform* xf = t.hasTarget && t.target ? &t.target->transform() : nullptr;
  if (!xf) return;
  switch (t.kind) {
    case TweenKind::Position:
      t.fromVec = xf->Position();
      break;
    case TweenKind::LocalPosition:
      t.fromVec = xf->localPosition;
      break;
    case TweenKind::Rotation:
      t.fromQuat = xf->Rotation();
      t.fromVec = xf->EulerAngles();
      break;
    case TweenKind::LocalRotation:
      t.fromQuat = xf->localRotation;
      t.fromVec = xf->LocalEulerAngles();
      break;
    case TweenKind::Scale:
      t.fromVec = xf->localScale;
      break;
    default:
      break;
  }
}

void TweenSystem::Apply(TweenData& t, float p) {
  if (t.kind == TweenKind::Float) {
    if (t.setter) t.setter(Mix(t.fromFloat, t.toFloat, p));
    return;
  }
  Object* object = t.hasTarget ? t.target.Get() : nullptr;
  if (!object) return;
  Transform& xf = object->transform();
  auto rotation = [&] {
    return t.eulerPath ? Quat::Euler(Mix(t.fromVec, t.toVec, p)) : SlerpUnclamped(t.fromQuat, t.toQuat, p);
  };
  switch (t.kind) {
    case TweenKind::Position:
      xf.SetPosition(Mix(t.fromVec, t.toVec, p));
      break;
    case TweenKind::LocalPosition:
      xf.localPosition = Mix(t.fromVec, t.toVec, p);
      break;
    case TweenKind::Rotation:
      xf.SetRotation(rotation());
      break;
    case TweenKind::LocalRotation:
      xf.localRotation = rotation();
      break;
    case TweenKind::Scale:
      xf.localScale = Mix(t.fromVec, t.toVec, p);
      break;
    default:
      break;
  }
}

// ---- sequences ------------------------------------------------------------------------------

void TweenSystem::Layout(TweenData& s) {
  if (s.locked) return;
  double end = 0;
  double last = 0;  // start of the element added last, for Join
  for (SequenceItem& item : s.items) {
    switch (item.kind) {
      case SequenceItem::Kind::Interval:
        last = end;
        end += item.at;
        break;
      case SequenceItem::Kind::Callback:
        item.start = item.place == SequenceItem::Place::Insert ? item.at : end;
        item.length = 0;
        last = item.start;
        end = std::max(end, item.start);
        break;
      case SequenceItem::Kind::Tween: {
        TweenData& c = *item.child;
        item.length = c.delay + CycleLength(c) * Loops(c);
        switch (item.place) {
          case SequenceItem::Place::Append:
            item.start = end;
            break;
          case SequenceItem::Place::Join:
            item.start = last;
            break;
          case SequenceItem::Place::Insert:
            item.start = item.at;
            break;
        }
        last = item.start;
        end = std::max(end, item.start + item.length);
        break;
      }
    }
  }
  s.timeline = end;
}

void TweenSystem::Lock(TweenData& s) {
  if (s.locked) return;
  Layout(s);
  s.locked = true;
  s.order.clear();
  for (uint32_t i = 0; i < s.items.size(); ++i)
    if (s.items[i].kind != SequenceItem::Kind::Interval) s.order.push_back(i);
  std::stable_sort(s.order.begin(), s.order.end(),
                   [&](uint32_t a, uint32_t b) { return s.items[a].start < s.items[b].start; });
  for (SequenceItem& item : s.items)
    if (item.kind == SequenceItem::Kind::Tween && item.child->kind == TweenKind::Sequence) Lock(*item.child);
}

void TweenSystem::GoToSequence(TweenData& s, double position, bool fire) {
  Lock(s);
  s.position = position;
  double q = position - s.delay;
  if (q < -kEpsilon && !s.begun) return;
  if (!s.begun) {
    s.begun = true;
    s.cycle = 0;
    s.lastInner = -1;
  }
  const double length = s.timeline;
  const int loops = Loops(s);
  q = std::clamp(q, 0.0, loops > 0 ? length * loops : kForever);
  const bool yoyo = s.loopType == LoopType::Yoyo;

  int64_t cycle;
  double local;
  if (length <= 0) {
    cycle = 0;
    local = 0;
  } else if (loops > 0 && q >= length * loops - kEpsilon) {
    cycle = loops - 1;
    local = length;
  } else {
    cycle = static_cast<int64_t>(std::floor(q / length));
    local = q - cycle * length;
  }
  auto backwards = [&](int64_t c) { return yoyo && c % 2 == 1; };
  double progress = length > 0 ? local / length : 1;
  if (backwards(cycle)) progress = 1 - progress;
  const double inner = Evaluate(s.ease, static_cast<float>(progress)) * length;

  while (Alive(s)) {
    if (cycle == s.cycle) {
      Sweep(s, s.lastInner, inner, fire);
      break;
    }
    if (cycle > s.cycle) {
      Sweep(s, s.lastInner, backwards(s.cycle) ? 0 : length, fire);
      if (!Alive(s)) break;
      ++s.cycle;
      if (!yoyo) {
        // Wind every tween back to its start values, then play the next cycle from the top.
        Sweep(s, length, 0, false);
      }
    } else {
      // Only a sequence inside a Yoyo sequence runs backwards through its own cycles.
      Sweep(s, s.lastInner, backwards(s.cycle) ? length : 0, false);
      if (!Alive(s)) break;
      --s.cycle;
      if (!yoyo) Sweep(s, 0, length, false);
    }
  }
  if (fire && Alive(s)) Invoke(s.onUpdate);
}

void TweenSystem::Sweep(TweenData& s, double from, double to, bool fire) {
  // A silent visit to time 0 (winding a nested timeline) leaves what sits there still to run.
  const bool silentStart = !fire && from < 0 && to <= kEpsilon;
  if (to >= from) {
    for (uint32_t index : s.order) {
      SequenceItem& item = s.items[index];
      if (item.start > to + kEpsilon) break;
      if (item.kind == SequenceItem::Kind::Callback) {
        if (fire && item.start > from + kEpsilon) {
          Invoke(item.callback);
          if (!Alive(s)) return;
        }
        continue;
      }
      TweenData& c = *item.child;
      double raw = to - item.start;
      double local = std::clamp(raw, 0.0, item.length);
      bool wasDone = item.done;
      bool reachesEnd = raw >= item.length - kEpsilon;
      if (!c.begun || local != c.position) GoTo(c, local, fire);
      if (!Alive(s)) return;
      if (!silentStart) item.done = reachesEnd;
      if (fire && !wasDone && item.done && TargetsAlive(c)) {
        Invoke(c.onComplete);
        if (!Alive(s)) return;
      }
    }
  } else {
    for (auto it = s.order.rbegin(); it != s.order.rend(); ++it) {
      SequenceItem& item = s.items[*it];
      if (item.kind != SequenceItem::Kind::Tween) continue;
      TweenData& c = *item.child;
      if (!c.begun) continue;  // never reached: nothing to wind back
      // Back at the very start, everything goes to before its start (a tween of no length at
      // time 0 too); a position below 0 shows the start values.
      double raw = to <= kEpsilon ? -1.0 : to - item.start;
      double local = std::clamp(raw, -1.0, item.length);
      bool reachesEnd = raw >= item.length - kEpsilon;
      if (local != c.position) GoTo(c, local, false);
      if (!Alive(s)) return;
      item.done = reachesEnd;
    }
    if (to <= kEpsilon) {
      // Back at the very start: the next forward pass runs everything again, time 0 included.
      for (SequenceItem& item : s.items) item.done = false;
      s.lastInner = -1;
      return;
    }
  }
  if (!silentStart) s.lastInner = to;
}

bool TweenSystem::AddItem(TweenData& s, SequenceItem item) {
  if (s.locked || s.begun || s.position > 0) {
    Log::Warning("tween: a sequence cannot change once it has started");
    return false;
  }
  if (item.kind == SequenceItem::Kind::Tween) {
    TweenData* c = item.child;
    if (!c) {
      Log::Warning("tween: cannot add a tween that is no longer active to a sequence");
      return false;
    }
    if (c->parent) {
      Log::Warning("tween: the tween already belongs to a sequence");
      return false;
    }
    if (c->begun || c->position > 0 || c->locked) {
      Log::Warning("tween: a tween that has started cannot go into a sequence");
      return false;
    }
    for (TweenData* up = &s; up; up = up->parent)
      if (up == c) {
        Log::Warning("tween: a sequence cannot contain itself");
        return false;
      }
    if (c->loops < 0) Log::Warning("tween: infinite loops play once inside a sequence");
    c->parent = &s;
    activeDirty = true;
  }
  s.items.push_back(std::move(item));
  return true;
}

// ---- lengths --------------------------------------------------------------------------------

double TweenSystem::CycleLength(TweenData& t) {
  if (t.kind != TweenKind::Sequence) return std::max(0.0f, t.duration);
  Layout(t);
  return t.timeline;
}

int TweenSystem::Loops(TweenData& t) {
  if (t.loops == 0) return 1;
  if (t.loops > 0) return t.loops;
  // Forever, except where that has no meaning: inside a sequence, or with nothing to repeat.
  return t.parent || CycleLength(t) <= 0 ? 1 : -1;
}

double TweenSystem::Total(TweenData& t) {
  int loops = Loops(t);
  return loops < 0 ? kForever : t.delay + CycleLength(t) * loops;
}

double TweenSystem::CompleteTarget(TweenData& t) {
  if (Loops(t) > 0) return Total(t);
  double length = CycleLength(t);
  double q = std::max(0.0, t.position - t.delay);
  return t.delay + (std::floor(q / length) + 1) * length;
}

// ---- ending ---------------------------------------------------------------------------------

void TweenSystem::Kill(TweenData& t, bool complete) {
  if (!Alive(t)) return;
  if (t.parent) {
    Log::Warning("tween: a tween inside a sequence is controlled by its sequence");
    return;
  }
  if (!complete) {
    KillTree(t, true);
    return;
  }
  if (t.finishing) return;
  if (!LinkAllowsLife(t)) {
    KillTree(t, false);
    return;
  }
  if (!t.completeRequested) {
    t.completeRequested = true;
    t.completeAt = CompleteTarget(t);
  }
  if (t.busy) return;  // the advance under way finishes it
  Advance(t, 0);
}

void TweenSystem::Finish(TweenData& t) {
  t.finishing = true;
  Invoke(t.onComplete);
  if (Alive(t)) KillTree(t, true);
}

void TweenSystem::KillTree(TweenData& t, bool runCallbacks) {
  // Everything is dead before any OnKill runs, so a callback's own kill calls find nothing.
  MarkDead(t);
  if (runCallbacks) RunKillCallbacks(t);
}

void TweenSystem::MarkDead(TweenData& t) {
  if (t.state != TweenState::Alive) return;
  t.state = TweenState::Dead;
  if (++t.generation == 0) t.generation = 1;
  dead.push_back(t.index);
  activeDirty = true;
  for (SequenceItem& item : t.items)
    if (item.child) MarkDead(*item.child);
}

void TweenSystem::RunKillCallbacks(TweenData& t) {
  for (SequenceItem& item : t.items)
    if (item.child) RunKillCallbacks(*item.child);
  Invoke(t.onKill);
}

void TweenSystem::Collect() {
  if (activeDirty) {
    std::erase_if(active, [](const TweenData* t) { return t->state != TweenState::Alive || t->parent; });
    activeDirty = false;
  }
  for (uint32_t index : dead) {
    TweenData& t = *slots[index];
    uint32_t generation = t.generation;
    t = TweenData{};
    t.index = index;
    t.generation = generation;
    freeSlots.push_back(index);
  }
  dead.clear();
}

int TweenSystem::KillTweensOf(const Object& object, bool complete) {
  int count = 0;
  const size_t n = active.size();
  for (size_t i = 0; i < n; ++i) {
    TweenData& t = *active[i];
    if (!Alive(t) || t.parent) continue;
    bool matches = (t.hasTarget && t.target == &object) || (t.hasLink && t.link == &object);
    if (!matches) continue;
    Kill(t, complete);
    ++count;
  }
  return count;
}

void TweenSystem::KillAll(bool complete) {
  const size_t n = active.size();
  for (size_t i = 0; i < n; ++i) {
    TweenData& t = *active[i];
    if (Alive(t) && !t.parent) Kill(t, complete);
  }
}

}  // namespace eng
