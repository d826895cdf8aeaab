// Test support: the scriptable remote configuration service.
// Depends on: core (World), services.
#include "tests/support/FakeRemoteConfig.h"

#include <memory>
#include <utility>

namespace test {

// Call it before anything looks up the service; the returned reference lasts as long as the
// services keep the fake.
FakeRemoteConfig& FakeRemoteConfig::InstallInto(eng::World& world) {
  auto fake = std::make_unique<FakeRemoteConfig>(world);
  FakeRemoteConfig& ref = *fake;
  eng::services::Services::Of(world).Install(std::unique_ptr<eng::services::RemoteConfig>(std::move(fake)));
  return ref;
}

// With frames = 2, the hops run on the first and second frames from now and fn on the third, so
// the count is in addition to the one frame a plain Post takes.
void FakeRemoteConfig::PostAfter(int frames, std::function<void()> fn) {
  if (frames <= 0) {
    world.Post(std::move(fn));
    return;
  }
  // A task posted while the queue runs waits for the next frame, so each hop is one frame.
  world.Post([this, frames, fn = std::move(fn)]() mutable { PostAfter(frames - 1, std::move(fn)); });
}

void FakeRemoteConfig::InitializeServices(std::function<void(const std::string* error)> completion) {
  ++initialiseCalls;
  // Copied at the call, so a FailInitialisation made while the completion is held does not change
  // its outcome.
  std::optional<std::string> error = initialiseError;
  auto run = [completion = std::move(completion), error] { completion(error ? &*error : nullptr); };
  if (holdInitialisation) {
    heldInitialisation = std::move(run);
    return;
  }
  PostAfter(0, std::move(run));
}

bool FakeRemoteConfig::FinishInitialisation() {
  if (!heldInitialisation) return false;
  PostAfter(0, std::move(heldInitialisation));
  // Emptied explicitly so that a second call returns false. Dropping the hold as well lets later
  // initialisations complete unaided.
  heldInitialisation = nullptr;
  holdInitialisation = false;
  return true;
}

void FakeRemoteConfig::FetchConfigs(const eng::services::UserAttributes&,
                                    const eng::services::AppAttributes&) {
  ++fetchCalls;
  if (answers.empty()) {
    ++pendingFetches;
    return;
  }
  Answer answer = std::move(answers.front());
  answers.pop_front();
  Deliver(std::move(answer));
}

// Pending fetches are just a count, so an answer is not tied to a particular fetch.
bool FakeRemoteConfig::AnswerPendingFetch(Answer answer) {
  if (pendingFetches == 0) return false;
  --pendingFetches;
  Deliver(std::move(answer));
  return true;
}

void FakeRemoteConfig::Deliver(Answer answer) {
  // Read before the call because the lambda capture moves answer, and argument evaluation order is
  // unspecified.
  int delay = answer.delayFrames;
  PostAfter(delay, [this, answer = std::move(answer)] {
    // The values change on delivery and before the event, so handlers already read the new ones.
    // This happens whatever the origin and requestStatus are.
    if (!config.SetFromJson(answer.body)) config.Clear();
    eng::services::ConfigResponse response;
    response.origin = answer.origin;
    response.requestStatus = answer.requestStatus;
    response.body = answer.body;
    FetchCompleted.Invoke(response);
  });
}

}  // namespace test
