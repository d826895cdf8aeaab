#include "engine/core/WorldResets.h"

#include <vector>

namespace eng {
namespace {

std::vector<std::function<void()>>& Resets() {
  static auto* resets = new std::vector<std::function<void()>>();  // lives for the process, as types do
  return *resets;
}

}  // namespace

void ResetWithEachWorld(std::function<void()> reset) {
  Resets().push_back(std::move(reset));
}

void detail::RunWorldResets() {
  for (const auto& reset : Resets()) reset();
}

}  // namespace eng
