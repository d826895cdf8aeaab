// Test support: the journal, one list of lines that test components write as their callbacks
// reach them, for tests that assert on the order of things. A fixture clears it in SetUp and
// takes what was written to compare. Also the components that write to it.
// Depends on: engine core, physics (trigger callbacks), scene registry.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace test {

using Lines = std::vector<std::string>;

Lines& Journal();
// The lines written so far; the journal is empty after.
Lines TakeJournal();

// Writes "<own object> enter|exit <other object>" for every trigger callback it gets.
class TriggerLog : public eng::Component {
 public:
  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;
};

// Writes "<id>:<callback>" for every lifecycle callback it gets (the per-frame ones only with
// logUpdates). Registered as "LifeLog" by RegisterLifeLog, so scene text can place it.
class LifeLog : public eng::Component {
 public:
  std::string id;
  bool logUpdates = true;
  void OnCreate() override { Note("Create"); }
  void OnEnable() override { Note("Enable"); }
  void OnStart() override { Note("Start"); }
  void OnUpdate() override {
    if (logUpdates) Note("Update");
  }
  void OnLateUpdate() override {
    if (logUpdates) Note("Late");
  }
  void OnPhysicsStep() override {
    if (logUpdates) Note("Physics");
  }
  void OnDisable() override { Note("Disable"); }
  void OnDestroy() override { Note("Destroy"); }
  void Note(const char* what) { Journal().push_back(id + ":" + what); }
};

void RegisterLifeLog();

}  // namespace test
