// Test support: a scriptable remote configuration service. A test scripts the services
// initialisation (success or an error message, now or held back) and the answers to fetches
// (origin, request status, the JSON body, how many frames late); every completion is posted
// to the World's queue, so it runs at the start of a later frame, as on the real platform.
// Depends on: core (World), services (RemoteConfig, AppConfig).
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/World.h"
#include "engine/services/Services.h"

namespace test {

class FakeRemoteConfig : public eng::services::RemoteConfig {
 public:
  struct Answer {
    int origin = static_cast<int>(eng::services::ConfigOrigin::Remote);  // any int: the handler decides
    std::string body = "{}";  // a JSON object; anything else leaves no values (every key absent)
    int requestStatus = 0;
    int delayFrames = 0;  // extra frames after the next one before the completion runs
  };

  explicit FakeRemoteConfig(eng::World& world) : world(world) {}

  // Installs a new fake into the World's services and returns it (owned by the services).
  // Install it before the scene that uses it starts, and only once per World.
  static FakeRemoteConfig& InstallInto(eng::World& world);

  // ---- script ----
  // The next services initialisation fails with this message (it succeeds by default).
  void FailInitialisation(std::string message) { initialiseError = std::move(message); }
  // The initialisation completes only when FinishInitialisation is called.
  void HoldInitialisation() { holdInitialisation = true; }
  // Posts a held initialisation's completion; false when none is held.
  bool FinishInitialisation();
  // Queues the answer to the next fetch. A fetch with no queued answer stays pending until
  // AnswerPendingFetch.
  void AnswerNextFetch(Answer answer) { answers.push_back(std::move(answer)); }
  bool AnswerPendingFetch(Answer answer);

  // ---- observation ----
  int InitialiseCalls() const { return initialiseCalls; }
  int FetchCalls() const { return fetchCalls; }

  // ---- RemoteConfig ----
  void InitializeServices(std::function<void(const std::string* error)> completion) override;
  void FetchConfigs(const eng::services::UserAttributes& user,
                    const eng::services::AppAttributes& app) override;
  const eng::services::AppConfig& appConfig() const override { return config; }

 private:
  void Deliver(Answer answer);
  void PostAfter(int frames, std::function<void()> fn);

  eng::World& world;
  eng::services::AppConfig config;
  std::optional<std::string> initialiseError;
  bool holdInitialisation = false;
  std::function<void()> heldInitialisation;
  std::deque<Answer> answers;
  int pendingFetches = 0;
  int initialiseCalls = 0;
  int fetchCalls = 0;
};

}  // namespace test
