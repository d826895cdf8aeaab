// Routine: timed routines as C++20 coroutines, run by the World's scheduler.
// A routine is started on a component (Component::StartRoutine): its first step runs at once,
// inside that call, and it resumes after each wait. It stops for good when its owner's object
// is switched off or destroyed; disabling only the component does not stop it.
// Coroutine bodies take parameters by value and capture nothing by reference: a body outlives
// the call that started it. Depends on: core/Ref.h.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Ref.h"

namespace eng {

class World;
struct AsyncOperation;
struct RoutineEntry;

enum class WaitKind : uint8_t { None, NextFrame, ScaledSeconds, RealSeconds, PhysicsStep, Condition, Routine, Async };

class Routine {
 public:
  struct promise_type {
    World* world = nullptr;
    RoutineEntry* entry = nullptr;
    WaitKind wait = WaitKind::None;
    uint64_t suspendFrame = 0;
    uint64_t suspendStep = 0;
    double until = 0;
    std::function<bool()> condition;  // true when the wait is over
    std::shared_ptr<AsyncOperation> async;
    uint64_t awaitedRoutine = 0;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using HandleType = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(HandleType h) : handle(h) {}
  Routine(Routine&& o) noexcept : handle(o.handle) { o.handle = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  // Gives up ownership of the coroutine frame (to the scheduler).
  HandleType Release() {
    HandleType h = handle;
    handle = {};
    return h;
  }

 private:
  HandleType handle;
};

// A weak reference to a started routine; stopping a finished or stopped one does nothing.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  RoutineHandle(World* inWorld, uint64_t inId) : world(inWorld), id(inId) {}
  bool IsRunning() const;
  void Stop();
  uint64_t Id() const { return id; }
  explicit operator bool() const { return IsRunning(); }

 private:
  World* world = nullptr;
  uint64_t id = 0;
};

namespace detail {
// Shared shape of every awaitable: never ready, records its wait in the promise.
template <typename Derived>
struct WaitBase {
  bool await_ready() const noexcept { return false; }
  void await_resume() const noexcept {}
  void await_suspend(Routine::HandleType h) { static_cast<Derived*>(this)->Record(h.promise()); }
};
void RecordWait(Routine::promise_type& p, WaitKind kind, double seconds);
}  // namespace detail

// Resumes at the next frame.
struct NextFrame : detail::WaitBase<NextFrame> {
  void Record(Routine::promise_type& p) { detail::RecordWait(p, WaitKind::NextFrame, 0); }
};
// Resumes once `seconds` of scaled game time have passed (never in the same frame);
// frozen while the time scale is 0.
struct WaitSeconds : detail::WaitBase<WaitSeconds> {
  explicit WaitSeconds(float inSeconds) : seconds(inSeconds) {}
  float seconds;
  void Record(Routine::promise_type& p) { detail::RecordWait(p, WaitKind::ScaledSeconds, seconds); }
};
// Resumes once `seconds` of real time have passed, whatever the time scale.
struct WaitRealSeconds : detail::WaitBase<WaitRealSeconds> {
  explicit WaitRealSeconds(float inSeconds) : seconds(inSeconds) {}
  float seconds;
  void Record(Routine::promise_type& p) { detail::RecordWait(p, WaitKind::RealSeconds, seconds); }
};
// Resumes after the next physics step.
struct WaitPhysicsStep : detail::WaitBase<WaitPhysicsStep> {
  void Record(Routine::promise_type& p) { detail::RecordWait(p, WaitKind::PhysicsStep, 0); }
};
// Resumes at the first later frame where the condition holds.
struct WaitUntil : detail::WaitBase<WaitUntil> {
  explicit WaitUntil(std::function<bool()> inCondition) : condition(std::move(inCondition)) {}
  std::function<bool()> condition;
  void Record(Routine::promise_type& p) {
    detail::RecordWait(p, WaitKind::Condition, 0);
    p.condition = std::move(condition);
  }
};
// Resumes when an asynchronous operation (a scene load) is done.
struct WaitAsync : detail::WaitBase<WaitAsync> {
  explicit WaitAsync(std::shared_ptr<AsyncOperation> inOp) : op(std::move(inOp)) {}
  std::shared_ptr<AsyncOperation> op;
  void Record(Routine::promise_type& p);
};
// Resumes when another routine has finished or was stopped.
struct WaitRoutine : detail::WaitBase<WaitRoutine> {
  explicit WaitRoutine(RoutineHandle inRoutine) : routine(inRoutine) {}
  RoutineHandle routine;
  void Record(Routine::promise_type& p) {
    detail::RecordWait(p, WaitKind::Routine, 0);
    p.awaitedRoutine = routine.Id();
  }
};

// Progress of an asynchronous operation; the scene manager fills it in.
struct AsyncOperation {
  float progress = 0;
  bool isDone = false;
  bool failed = false;
};

}  // namespace eng
