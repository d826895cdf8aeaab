// TweenSystem: plays every live tween and sequence of one World, in the frame's pass after
// OnUpdate (with routines and delayed calls), on scaled time or real time per tween.
// Added to every World by the engine; game code reaches it with TweenSystem::Of(world) and
// starts tweens through the Tweens factories (tween/Tween.h). A steady frame (no tween
// started or ended) allocates nothing. Depends on: core (World, Object, Log), tween.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/tween/Tween.h"

namespace eng {

namespace detail {
struct TweenData;
struct SequenceItem;
enum class TweenKind : uint8_t;
}  // namespace detail

class TweenSystem : public WorldSystem {
 public:
  explicit TweenSystem(World& world);
  ~TweenSystem() override;
  TweenSystem(const TweenSystem&) = delete;
  TweenSystem& operator=(const TweenSystem&) = delete;
  static TweenSystem& Of(World& world);

  void Update(float deltaTime) override;

  // Kills every tween and sequence playing on its own whose target or link is `object`
  // (tweens inside a sequence go with their sequence). Returns how many.
  int KillTweensOf(const Object& object, bool complete = false);
  void KillAll(bool complete = false);
  // Tweens and sequences playing on their own (not the tweens inside sequences).
  size_t ActiveCount() const;

  // ---- used by the handles and factories in tween/ ----
  detail::TweenData& Create(detail::TweenKind kind);
  detail::TweenData* Find(const TweenId& id) const;
  TweenId IdOf(const detail::TweenData& tween) const;
  static TweenSystem* FromId(const TweenId& id);
  void Kill(detail::TweenData& tween, bool complete);
  bool IsPlaying(const detail::TweenData& tween) const;
  // Adds to a sequence that has not started; false (and a warning) when it cannot.
  bool AddItem(detail::TweenData& sequence, detail::SequenceItem item);
  // Seconds of one cycle; lays a sequence out first.
  double CycleLength(detail::TweenData& tween);

 private:
  void Advance(detail::TweenData& t, double delta);
  void GoTo(detail::TweenData& t, double position, bool fire);
  void GoToTween(detail::TweenData& t, double position, bool fire);
  void GoToSequence(detail::TweenData& s, double position, bool fire);
  void Sweep(detail::TweenData& s, double from, double to, bool fire);
  void Apply(detail::TweenData& t, float progress);
  void Capture(detail::TweenData& t);
  void Layout(detail::TweenData& s);
  void Lock(detail::TweenData& s);
  void Finish(detail::TweenData& t);
  void KillTree(detail::TweenData& t, bool runCallbacks);
  void MarkDead(detail::TweenData& t);
  void RunKillCallbacks(detail::TweenData& t);
  void Collect();
  int Loops(detail::TweenData& t);
  double Total(detail::TweenData& t);
  double CompleteTarget(detail::TweenData& t);
  bool Alive(const detail::TweenData& t) const;

  World& world;
  detail::HandleSlot* selfSlot = nullptr;
  std::vector<std::unique_ptr<detail::TweenData>> slots;
  std::vector<uint32_t> freeSlots;
  std::vector<detail::TweenData*> active;  // playing on their own, in start order
  std::vector<uint32_t> dead;              // awaiting reuse at the end of the pass
  bool activeDirty = false;
};

}  // namespace eng
