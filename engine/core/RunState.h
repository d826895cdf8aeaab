// RunState: a component's run-time state, kept apart from its scene data. A copy of the
// wrapper starts from a value-initialised T instead of copying, so a component's defaulted copy
// constructor (what Instantiate uses) takes every data field and none of the run-time state:
// no field can be forgotten in a hand-written copy. Depends on: nothing.
#pragma once

#include <utility>

namespace eng {

template <typename T>
class RunState {
 public:
  RunState() = default;
  // A copy is fresh state, never the original's.
  RunState(const RunState&) : value() {}
  RunState(RunState&&) = delete;
  RunState& operator=(const RunState&) = delete;
  RunState& operator=(RunState&&) = delete;
  ~RunState() = default;

  T* operator->() { return &value; }
  const T* operator->() const { return &value; }
  T& operator*() { return value; }
  const T& operator*() const { return value; }

  // Back to the state of a fresh component.
  void Reset() { value = T(); }

 private:
  T value{};
};

}  // namespace eng
