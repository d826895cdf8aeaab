/*
 * Keeps one process-wide list of lines that the components append to, so lines from one test stay
 * until something takes or clears them.
 */
#include "tests/support/Journal.h"

#include "engine/physics/Physics.h"
#include "engine/core/Registry.h"

namespace test {

Lines& Journal() {
  static Lines lines;
  return lines;
}

Lines TakeJournal() {
  Lines lines;
  // Swapping with an empty local empties the shared list without copying its lines.
  lines.swap(Journal());
  return lines;
}

void TriggerLog::OnTriggerEnter(eng::Collider& other) {
  Journal().push_back(object().name + " enter " + other.object().name);
}

void TriggerLog::OnTriggerExit(eng::Collider& other) {
  Journal().push_back(object().name + " exit " + other.object().name);
}

void RegisterLifeLog() {
  eng::RegisterOnce("test.lifelog", [] {
    eng::Registry::Global()
        .Add<LifeLog>("LifeLog")
        .Field("id", &LifeLog::id)
        .Field("logUpdates", &LifeLog::logUpdates);
  });
}

}  // namespace test
