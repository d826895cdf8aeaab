// Timed routines, delayed calls and static events.
#include <gtest/gtest.h>

#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "tests/support/TestWorld.h"

namespace {

class Runner : public eng::Component {
 public:
  std::vector<std::string> log;
  // Counts the passes of Ticker: one inside StartRoutine, then one for each frame that resumes it.
  int ticks = 0;
  void Ping() { log.push_back("ping"); }

  // Logs after each wait, so the last entry tells which clock has released the routine so far.
  eng::Routine Steps(float scaled, float real) {
    log.push_back("first");
    co_await eng::WaitSeconds(scaled);
    log.push_back("scaled");
    co_await eng::WaitRealSeconds(real);
    log.push_back("real");
  }
  // Counts before it waits, so a routine refused at the start leaves ticks at 0.
  eng::Routine Ticker() {
    for (;;) {
      ++ticks;
      co_await eng::WaitSeconds(0);
    }
  }
  eng::Routine RealOnly(float seconds) {
    co_await eng::WaitRealSeconds(seconds);
    log.push_back("real-done");
  }
};

class Routines : public ::testing::Test {
 protected:
  void SetUp() override {
    // Op makes Ping reachable by its name, which is how Invoke finds it in the delayed-call test.
    eng::RegisterOnce("test.routines",
                      [] { eng::Registry::Global().Add<Runner>("Runner").Op("Ping", &Runner::Ping); });
    world = test::MakeWorld(dir.Path());
    obj = world->CreateObject("R");
    runner = obj->AddComponent<Runner>();
  }
  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  // Both pointers belong to the world and are valid only until it destroys the object.
  eng::Object* obj = nullptr;
  Runner* runner = nullptr;
};

TEST_F(Routines, FirstStepRunsInsideStartAndWaitsFollowTheirClocks) {
  auto h = runner->StartRoutine(runner->Steps(0.5f, 0.25f));
  EXPECT_EQ(runner->log, (std::vector<std::string>{"first"}));
  EXPECT_TRUE(h.IsRunning());
  // Two seconds pass at scale 0, four times the 0.5 s wait, yet the routine must not move.
  world->time().timeScale = 0;
  world->StepSeconds(2.0f);
  EXPECT_EQ(runner->log.size(), 1u) << "scaled waits freeze at time scale 0";
  world->time().timeScale = 1;
  // 0.5 s is 30 frames of 1/60 s: 29 are not enough, and the next one resumes the routine.
  world->StepFrames(29);
  EXPECT_EQ(runner->log.size(), 1u);
  world->StepFrames(1);
  EXPECT_EQ(runner->log.back(), "scaled");
  world->time().timeScale = 0;  // a real-time wait goes on while paused
  // The 0.25 s real wait began in the frame that logged "scaled" and lasts 15 frames, so it is
  // still pending after 14.
  world->StepFrames(14);
  EXPECT_EQ(runner->log.back(), "scaled");
  world->StepFrames(1);
  EXPECT_EQ(runner->log.back(), "real");
  EXPECT_FALSE(h.IsRunning());
}

TEST_F(Routines, WaitOfZeroResumesAtTheNextFrame) {
  runner->StartRoutine(runner->Ticker());
  EXPECT_EQ(runner->ticks, 1);
  world->Step(test::kFrame);
  EXPECT_EQ(runner->ticks, 2);
  world->StepFrames(3);
  EXPECT_EQ(runner->ticks, 5);
}

TEST_F(Routines, StopWithTheObjectNotWithTheComponent) {
  struct Case {
    const char* what;
    std::function<void(eng::World&, eng::Object*, Runner*)> act;
    bool keepsRunning;
  };
  // Only disabling the component leaves the routine running. Each case gets a fresh parent and
  // child, so that no stopped state carries over.
  std::vector<Case> cases = {
      {"component disabled", [](eng::World&, eng::Object*, Runner* r) { r->SetEnabled(false); }, true},
      {"object switched off", [](eng::World&, eng::Object* o, Runner*) { o->SetActive(false); }, false},
      {"parent switched off", [](eng::World&, eng::Object* o, Runner*) { o->Parent()->SetActive(false); },
       false},
      {"object destroyed", [](eng::World& w, eng::Object* o, Runner*) { w.Destroy(o); }, false},
      {"stopped by handle", [](eng::World&, eng::Object*, Runner* r) { r->StopAllRoutines(); }, false},
  };
  for (const auto& c : cases) {
    eng::Object* parent = world->CreateObject("Parent");
    eng::Object* o = world->CreateObject("Child", parent);
    auto* r = o->AddComponent<Runner>();
    auto h = r->StartRoutine(r->Ticker());
    // Taken before the action, because in the destroyed case o is freed during the steps below and
    // only this handle can tell.
    eng::Ref<eng::Object> oref(o);
    c.act(*world, o, r);
    world->StepFrames(3);
    EXPECT_EQ(h.IsRunning(), c.keepsRunning) << c.what;
    if (c.keepsRunning) {
      // One pass inside StartRoutine and three resumed frames.
      EXPECT_EQ(r->ticks, 4) << c.what;
    }
    // Switching the object back on does not revive a stopped routine.
    if (oref && !o->ActiveInHierarchy()) {
      // Either the child or its parent was switched off, so both are switched on; the child is
      // active only when both are. ticks stays at the single pass made before the stop.
      o->SetActive(true);
      parent->SetActive(true);
      world->StepFrames(2);
      EXPECT_EQ(r->ticks, 1) << c.what;
    }
    // Takes the child with it, and the step flushes both before the next case creates its own.
    world->Destroy(parent);
    world->Step(test::kFrame);
  }
}

TEST_F(Routines, CannotStartOnAnInactiveObject) {
  eng::LogCapture logs;
  obj->SetActive(false);
  // A handle comes back even though the start is refused. It reports not running, and the body has
  // not executed at all, so ticks stays 0.
  auto h = runner->StartRoutine(runner->Ticker());
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(runner->ticks, 0);
  EXPECT_TRUE(logs.Contains(eng::LogLevel::Warning, "routine cannot start"));
}

TEST_F(Routines, DelayedCallsByNameAndFree) {
  runner->Invoke("Ping", 0.5f);
  EXPECT_TRUE(runner->IsInvoking("Ping"));
  world->StepFrames(29);
  EXPECT_TRUE(runner->log.empty());
  world->StepFrames(1);
  EXPECT_EQ(runner->log, (std::vector<std::string>{"ping"}));
  EXPECT_FALSE(runner->IsInvoking("Ping"));

  // With no delay and a 0.25 s interval, one second brings at least the calls at 0, 0.25, 0.5 and
  // 0.75 s. With the earlier ping that makes 5; the check allows more, as a call may also fall on
  // the 1 s mark.
  runner->InvokeRepeating("Ping", 0, 0.25f);
  world->StepSeconds(1.0f);
  runner->CancelInvoke("Ping");
  size_t n = runner->log.size();
  EXPECT_GE(n, 5u);
  world->StepSeconds(1.0f);
  EXPECT_EQ(runner->log.size(), n);

  eng::LogCapture logs;
  runner->Invoke("Missing", 0);
  EXPECT_TRUE(logs.Contains(eng::LogLevel::Warning, "has no operation Missing"));

  // A free call linked to an object dies with it; a real-time one runs while paused.
  int linked = 0, real = 0;
  eng::Object* link = world->CreateObject("Link");
  world->DelayedCall(
      0.1f, [&] { ++linked; }, false, link);
  world->Destroy(link);
  world->time().timeScale = 0;
  world->DelayedCall(
      0.1f, [&] { ++real; }, true);
  // Half a second of real time passes at scale 0, enough for the 0.1 s real-time call, which must
  // run once and not repeat.
  world->StepSeconds(0.5f);
  EXPECT_EQ(linked, 0);
  EXPECT_EQ(real, 1);
}

class Listener : public eng::Component {
 public:
  std::vector<int> got;
  void OnValue(int v) { got.push_back(v); }
};

TEST_F(Routines, EventsSkipDeadListenersAndRemoveByMember) {
  eng::Event<int> event;
  auto* a = world->CreateObject("A")->AddComponent<Listener>();
  auto* b = world->CreateObject("B")->AddComponent<Listener>();
  event.Add(a, &Listener::OnValue);
  event.Add(b, &Listener::OnValue);
  int freeCalls = 0;
  // A free function has no object to be removed by, so the returned id is what takes it off again.
  auto id = event.Add([&](int) { ++freeCalls; });
  event.Invoke(1);
  event.Remove(a, &Listener::OnValue);
  event.Invoke(2);
  // No step follows in this test, so b is marked destroyed but not yet freed, and its list can
  // still be read below.
  world->Destroy(&b->object());
  EXPECT_FALSE(event.HasListeners() == false);  // the free listener is still there
  event.Invoke(3);                              // b is gone: skipped, never called on a dead object
  event.Remove(id);
  EXPECT_FALSE(event.HasListeners());
  EXPECT_EQ(a->got, (std::vector<int>{1}));
  EXPECT_EQ(b->got, (std::vector<int>{1, 2}));
  EXPECT_EQ(freeCalls, 3);
}

}  // namespace

// Work posted from another thread runs before the frame's clock advances; a wait it begins
// must still count from that frame, as a wait begun in an update does.
TEST_F(Routines, WaitsBegunInThePostedQueueCountFromTheFrameThatRunsThem) {
  eng::World& world = *this->world;
  Runner* owner = runner;
  std::vector<uint64_t> resumedAt;
  // Takes all it needs as parameters. A coroutine copies those into its frame, whereas captures
  // would stay in the lambda object and be reached through it after each wait.
  auto body = [](eng::World* w, std::vector<uint64_t>* out, float seconds) -> eng::Routine {
    co_await eng::WaitSeconds(seconds);
    out->push_back(w->time().frameCount());
  };
  uint64_t ranAt = 0;
  world.Step(1.0f / 60);
  world.Post([&] {
    // The queue runs before the clock advances, so frameCount still gives the previous frame.
    ranAt = world.time().frameCount() + 1;  // the frame this queue belongs to
    owner->StartRoutine(body(&world, &resumedAt, 0));
    owner->StartRoutine(body(&world, &resumedAt, 0.5f));
  });
  bool delayedRan = false;
  // A delayed call begun in the queue must count from the same frame as the routines.
  world.Post([&] { world.DelayedCall(0.5f, [&] { delayedRan = true; }); });
  world.Step(1.0f / 60);
  EXPECT_TRUE(resumedAt.empty()) << "a wait of 0 resumes at the next frame, not in the one that began it";
  world.Step(1.0f / 60);
  ASSERT_EQ(resumedAt.size(), 1u);
  EXPECT_EQ(resumedAt[0], ranAt + 1);
  // 0.5 s is 30 frames after the frame that ran the queue.
  for (int i = 0; i < 28; ++i) world.Step(1.0f / 60);
  EXPECT_EQ(resumedAt.size(), 1u);
  EXPECT_FALSE(delayedRan);
  // Counting the queue's frame as N, the zero wait resumed at N + 1 and the loop went on to N +
  // 29. This step is N + 30, where the half-second routine and the delayed call both fall due.
  world.Step(1.0f / 60);
  ASSERT_EQ(resumedAt.size(), 2u);
  EXPECT_EQ(resumedAt[1], ranAt + 30);
  EXPECT_TRUE(delayedRan);
}
