// The ad manager against the scriptable ad fakes: start-up (screen, cursor, singleton, memory
// gate, consent, settings), the mediation rewarded video (grants, retries, failures,
// revenue), the second network's load and show cycle, the focus handler and RefreshInternet.
// Each SDK completion is posted by the fakes and reaches the manager at the next frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "ads/Ads_Manager.h"
#include "ads/RemoteConfigurationSetting.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/prefs/Prefs.h"
#include "engine/services/Services.h"
#include "tests/support/FakeAds.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::LogLevel;
using Json = nlohmann::json;
using Status = Ads_Manager::AdLoadingStatus;
namespace svc = eng::services;

// A game component that pays for a video: counts its grants and where and when they ran.
class Granter : public eng::Component {
 public:
  // Takes its readings inside the call, so a test can step further frames and still compare the
  // thread, frame and time scale the grant itself saw.
  void Grant() {
    ++grants;
    grantThread = std::this_thread::get_id();
    grantFrame = world().time().frameCount();
    grantTimeScale = world().time().timeScale;
  }
  int grants = 0;
  std::thread::id grantThread;
  uint64_t grantFrame = 0;
  float grantTimeScale = -1;
};

// Start may run several times in one test. Each run replaces the world and the harness, so call
// counts begin again from zero, while the captured log carries on until a test calls log.Clear().
// adsStatus, rAdStatus and instance are static members of Ads_Manager, so read them only after the
// Start they belong to.
class AdsManager : public ::testing::Test {
 protected:
  // The manager on a persistent-style object with the remote configuration beside it, a
  // no-internet panel and a player paying for videos. `prepare` runs before the scene is
  // created (device, settings, preferences).
  void Start(Json managerFields = Json::object(), const std::function<void()>& prepare = {}) {
    world = test::MakeWorld(dir.Path());
    // The harness is in place before prepare runs, because prepare may read the current settings
    // and change a single one, as the missing-key cases do.
    ads = std::make_unique<test::AdsHarness>(*world);
    if (prepare) prepare();
    Json manager = managerFields;
    // Written after the caller's fields are copied, so the type and the two references hold
    // whatever a test passes in.
    manager["type"] = "Ads_Manager";
    manager["remoteSetting"] = "/Ads";
    manager["noInterntPanal"] = "/NoInternet";
    Json scene = {{"objects",
                   {{{"name", "Ads"}, {"components", {manager, {{"type", "RemoteConfigurationSetting"}}}}},
                    {{"name", "NoInternet"}},
                    {{"name", "Player"}}}}};
    // A fatal assertion returns only from the function it stands in and needs that function to
    // return void, so Start hands back nothing and the manager is fetched through Manager().
    ASSERT_TRUE(test::LoadSceneText(*world, scene.dump()));
    manager_ = world->FindByPath("/Ads")->GetComponent<Ads_Manager>();
    granter = world->FindByPath("/Player")->AddComponent<Granter>();
  }
  Ads_Manager* Manager() const { return manager_; }
  void Frames(int n = 1) { world->StepFrames(n, test::kFrame); }
  void Request(Granter* who = nullptr) {
    Manager()->ShowRewardedVideo(Ads_Manager::RewardUserDelegate(who ? who : granter, &Granter::Grant));
  }
  void SetReachable(bool online) {
    eng::Device::Of(*world).SetInternetReachability(online ? eng::Reachability::LocalNetwork
                                                           : eng::Reachability::NotReachable);
  }
  // Counts lines whose whole text equals the argument, at any level. A longer line that merely
  // contains the text does not count, so the expected strings must match to the last character.
  size_t Lines(const std::string& text) const {
    size_t n = 0;
    for (const auto& l : log.Lines()) n += l.text == text;
    return n;
  }
  bool Logged(const std::string& text) const { return Lines(text) > 0; }
  // Counts calls since the last Start; log.Clear() does not reset it. Tests therefore compare with
  // a running total or with a count taken just before the step under test.
  int MediationCalls(const char* name) const { return ads->mediation.calls.Count(name); }
  int OrbitLoads() const { return ads->orbit.calls.Count("LoadRewardedAd"); }
  // Second network up with its rewarded unit, chosen for rewarded videos, and (unless told
  // otherwise) an ad loaded.
  void StartOrbit(bool loadAd = true, const std::function<void()>& prepare = {}) {
    // The order matters: the first frame lets the manager start, LoadAllAds starts the second
    // network, and the frame after the completion delivers the ready report, which asks for the
    // first load. With loadAd false the fixture stops there, with that load still running unless
    // the memory gate blocked it.
    Start({{"isorbitRewarded", true}}, prepare);
    Frames();
    Manager()->LoadAllAds();
    ads->orbit.CompleteInitialization();
    Frames();
    if (loadAd && ads->orbit.CompleteLoad()) Frames();
  }

  eng::LogCapture log;
  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  std::unique_ptr<test::AdsHarness> ads;
  Granter* granter = nullptr;

 private:
  Ads_Manager* manager_ = nullptr;
};

// ---- start-up ----------------------------------------------------------------------------------

TEST_F(AdsManager, CreationKeepsTheScreenAwakeFreesTheCursorAndGatesOnMemory) {
  struct Case {
    int memoryMB;
    Ads_Manager::AdType status;
    const char* line;
  };
  // The two cases sit on either side of the limit: 1024 MB still counts as too little and 1025 MB
  // is the first size that gets ads.
  const Case cases[] = {
      {1024, Ads_Manager::AdType::NoAds,
       "QZ >> System Memory is less than or equal to 1024, Not Showing Ads"},
      {1025, Ads_Manager::AdType::Ads, "QZ >> System Memory is greater than 1024, Showing Ads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.memoryMB);
    log.Clear();
    Start(Json::object(), [&] {
      // Starts from the opposite of what is expected, so a free and visible cursor can only come
      // from the manager's creation.
      eng::Input::Of(*world).SetCursorLocked(true);
      eng::Input::Of(*world).SetCursorVisible(false);
      eng::Device::Of(*world).SetSystemMemoryMB(c.memoryMB);
    });
    EXPECT_EQ(Ads_Manager::adsStatus, c.status);
    EXPECT_EQ(Lines(c.line), 1u);
    EXPECT_EQ(eng::Device::Of(*world).sleepTimeout, eng::Device::kSleepNever);
    EXPECT_FALSE(eng::Input::Of(*world).IsCursorLocked());
    EXPECT_TRUE(eng::Input::Of(*world).IsCursorVisible());
    EXPECT_EQ(Ads_Manager::instance.Get(), Manager());
    EXPECT_TRUE(Manager()->object().IsPersistent());
    EXPECT_EQ(MediationCalls("InitializeSdk"), 0) << "the SDK starts on the first frame";
    Frames();
    // Checked for both memory sizes: the gate sets adsStatus but does not keep the mediation SDK
    // from starting on the first frame.
    EXPECT_EQ(Lines("Initial Vela Max"), 1u);
    EXPECT_EQ(ads->mediation.sdkKey, test::AdsHarness::kSdkKey);
    EXPECT_EQ(MediationCalls("InitializeSdk"), 1);
  }
}

TEST_F(AdsManager, ConsentDeclaredIsThePlayersStoredAnswer) {
  struct Case {
    const char* name;
    int stored;  // < 0: no key
    bool consent;
  };
  // A missing key and a stored 0 must both be declared as no consent; only a stored 1 counts as a
  // yes.
  const Case cases[] = {{"never asked", -1, false}, {"declined", 0, false}, {"accepted", 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(Json::object(), [&] {
      if (c.stored >= 0) eng::Prefs::Of(*world).SetInt("ConsentAd", c.stored);
    });
    Frames();
    // Stops here when nothing was declared, since the next line reads the optional's value.
    ASSERT_TRUE(ads->mediation.consent.has_value());
    EXPECT_EQ(*ads->mediation.consent, c.consent);
  }
}

TEST_F(AdsManager, ConsentGivenDuringTheRunIsDeclaredBeforeTheNextLoadAndShow) {
  Start();
  ads->ReadyMediation();
  ASSERT_EQ(ads->mediation.consent, false);
  // The consent declared last before the latest call `name`.
  auto consentBefore = [&](const char* name) -> std::string {
    // Walks the call list from the newest entry back to the latest call of that name, then further
    // back to the nearest consent declaration. With consent false, load, consent true, show,
    // asking about the show gives "true" and asking about the load gives "false". If either search
    // runs off the list the answer is "none".
    const auto& calls = ads->mediation.calls.All();
    auto it = std::find_if(calls.rbegin(), calls.rend(), [&](const auto& c) { return c.name == name; });
    it = std::find_if(it, calls.rend(), [](const auto& c) { return c.name == "SetHasUserConsent"; });
    return it == calls.rend() ? "none" : it->arg;
  };
  // Changed after ReadyMediation has already declared false, so the expectations below hold only
  // if the manager reads the preference again before it calls the SDK.
  eng::Prefs::Of(*world).SetInt("ConsentAd", 1);  // the consent panel's Accept
  Request();
  ASSERT_EQ(MediationCalls("ShowRewardedAd"), 1);
  EXPECT_EQ(consentBefore("ShowRewardedAd"), "true");
  // Taken after the show, so the one extra load can be put down to the dismissal that EarnReward
  // plays out.
  int loads = MediationCalls("LoadRewardedAd");
  ASSERT_TRUE(ads->EarnReward());
  ASSERT_EQ(MediationCalls("LoadRewardedAd"), loads + 1) << "the dismissal's load";
  EXPECT_EQ(consentBefore("LoadRewardedAd"), "true");
}

TEST_F(AdsManager, MissingKeyOrUnitLeavesItsNetworkOffWithOneWarningWithoutValues) {
  struct Case {
    const char* name;
    std::function<void(svc::ServiceSettings&)> clear;
    const char* missing;
    bool mediationOn;
    bool orbitOn;
  };
  // Each case empties one setting and leaves the others filled, so the warning must name that
  // setting and the other network must go on working. A missing application id is the exception to
  // switching off: it is warned about, yet the second network is still started.
  const Case cases[] = {
      {.name = "no SDK key",
       .clear = [](svc::ServiceSettings& s) { s.mediationSdkKey.clear(); },
       .missing = "mediationSdkKey",
       .mediationOn = false,
       .orbitOn = true},
      {.name = "no mediation unit",
       .clear = [](svc::ServiceSettings& s) { s.mediationRewardedUnitId.clear(); },
       .missing = "mediationRewardedUnitId",
       .mediationOn = false,
       .orbitOn = true},
      {.name = "no second-network unit",
       .clear = [](svc::ServiceSettings& s) { s.orbitRewardedUnitId.clear(); },
       .missing = "orbitRewardedUnitId",
       .mediationOn = true,
       .orbitOn = false},
      // The network itself refuses the loads.
      {.name = "no second-network app id",
       .clear = [](svc::ServiceSettings& s) { s.orbitAppId.clear(); },
       .missing = "orbitAppId",
       .mediationOn = true,
       .orbitOn = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    Start(Json::object(), [&] {
      // Edits a copy and puts the whole set back, so everything but the cleared value stays as the
      // harness left it.
      svc::ServiceSettings s = svc::Services::Of(*world).settings();
      c.clear(s);
      svc::Services::Of(*world).SetSettings(s);
    });
    Frames();
    // Goes through start, fetch and request so that each place that could notice the missing value
    // has run; there must still be one warning in total, not one per attempt.
    Manager()->LoadAllAds();
    Request();
    Frames();
    std::vector<std::string> warnings;
    for (const auto& l : log.Lines())
      if (l.level == LogLevel::Warning) warnings.push_back(l.text);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(c.missing), std::string::npos) << warnings[0];
    // Looks at lines of every level, not just the warning: a log line may name a setting but must
    // not contain its value.
    for (const auto& l : log.Lines())
      for (const char* value : {test::AdsHarness::kSdkKey, test::AdsHarness::kRewardedUnit,
                                test::AdsHarness::kOrbitRewardedUnit, test::AdsHarness::kOrbitAppId})
        EXPECT_EQ(l.text.find(value), std::string::npos) << "a setting's value in the log: " << l.text;
    EXPECT_EQ(MediationCalls("InitializeSdk") > 0, c.mediationOn);
    // The SDK's initialisation is not completed in this test, so a load seen here does not depend
    // on the ready report: a request that finds no ad loads one itself.
    EXPECT_EQ(MediationCalls("LoadRewardedAd") > 0, c.mediationOn) << "the request's load";
    EXPECT_EQ(ads->orbit.calls.Count("Initialize") > 0, c.orbitOn);
  }
}

TEST_F(AdsManager, SceneIdsWinOverTheSettingsAndEmptyOnesAreFilled) {
  Start({{"VelaRewarded", "scene-unit"},
         {"ORBIT_ID", {{"ORBIT_REWARDED_AD_ID", "scene-orbit-unit"}}},
         {"isorbitRewarded", true}});
  // The scene gives only the rewarded unit inside ORBIT_ID, so ids are filled one by one: the
  // empty application id comes from the settings while the scene's unit stays.
  EXPECT_EQ(Manager()->ORBIT_ID.ORBIT_APP_ID, test::AdsHarness::kOrbitAppId);
  ads->ReadyMediation();
  EXPECT_EQ(ads->mediation.calls.Of("LoadRewardedAd").at(0).arg, "scene-unit");
  Manager()->LoadAllAds();
  ads->orbit.CompleteInitialization();
  Frames();
  ASSERT_EQ(OrbitLoads(), 1);
  EXPECT_EQ(ads->orbit.calls.Of("LoadRewardedAd")[0].arg, "scene-orbit-unit");

  // An application id from the scene needs none in the settings.
  log.Clear();
  Start({{"ORBIT_ID", {{"ORBIT_APP_ID", "scene-app"}}}}, [&] {
    svc::ServiceSettings s = svc::Services::Of(*world).settings();
    s.orbitAppId.clear();
    svc::Services::Of(*world).SetSettings(s);
  });
  EXPECT_EQ(Manager()->ORBIT_ID.ORBIT_APP_ID, "scene-app");
  for (const auto& l : log.Lines()) EXPECT_NE(l.level, LogLevel::Warning) << l.text;
}

TEST_F(AdsManager, ALaterDuplicateDestroysItsOwnObject) {
  Start();
  Frames(2);
  Ads_Manager* first = Manager();
  const std::string gate = "QZ >> System Memory is greater than 1024, Showing Ads";
  ASSERT_EQ(Lines(gate), 1u);
  // The second scene brings its own Ads_Manager while the first one lives on a persistent object,
  // which is how a duplicate arises when scenes change.
  ASSERT_TRUE(test::LoadSceneText(
      *world, R"({"objects": [{"name": "Ads2", "components": [{"type": "Ads_Manager"}]}]})", "Next"));
  EXPECT_EQ(Lines(gate), 2u) << "the gate runs for the duplicate too";
  // Steps enough frames for the destruction to take effect and for a first-frame SDK start to show
  // up, had the duplicate made one.
  Frames(2);
  EXPECT_EQ(world->FindByPath("/Ads2"), nullptr);
  EXPECT_EQ(Ads_Manager::instance.Get(), first);
  EXPECT_EQ(world->FindByPath("/Ads")->GetComponent<Ads_Manager>(), first) << "kept across the load";
  EXPECT_EQ(MediationCalls("InitializeSdk"), 1) << "the duplicate starts no SDK";
}

// ---- mediation rewarded video ------------------------------------------------------------------

TEST_F(AdsManager, OneGrantPerEarnedRewardOnTheMainThreadAtTheNextFrame) {
  Start();
  Frames();
  // Started twice, and the SDK reports its initialisation twice: every event is still handled
  // once.
  Manager()->InitializeVelaMax();
  // Two starts and two reports tell the possible mistakes apart: with one handler there are two
  // InitSuccess lines, while a handler added by each start would give four.
  ads->mediation.CompleteInitialization();
  ads->mediation.CompleteInitialization();
  Frames();
  EXPECT_EQ(Lines("InitSuccess"), 2u) << "one handler per report";
  EXPECT_EQ(Lines("Initial Reward Vela"), 2u);
  // Only one of the two loads begun at hook-up completes here. A second "Rewarded ad loaded" line
  // would therefore mean that the rewarded events had been hooked again by the second report.
  ASSERT_TRUE(ads->mediation.CompleteLoad());
  Frames();
  EXPECT_EQ(Lines("Rewarded ad loaded"), 1u) << "the rewarded events are hooked once";

  world->time().timeScale = 0;  // asked for from the pause menu
  Request();
  ASSERT_TRUE(ads->mediation.showingUnit.has_value());
  // The SDK reports from its own thread, twice for the one show.
  std::thread sdk([&] {
    ads->mediation.Reward();
    ads->mediation.Reward();
    ads->mediation.Hide();
  });
  // Joined before anything is checked, so all three events are already posted and a count of zero
  // shows they wait for the frame rather than that they are late.
  sdk.join();
  EXPECT_EQ(granter->grants, 0) << "nothing before the next frame";
  // Read before the step. Posted SDK events are handled before the frame counter moves on, so a
  // grant made at the start of the next frame still sees this number.
  uint64_t frame = world->time().frameCount();
  Frames();
  EXPECT_EQ(granter->grants, 1);
  EXPECT_EQ(granter->grantThread, std::this_thread::get_id());
  EXPECT_EQ(granter->grantFrame, frame) << "at the start of the very next frame";
  EXPECT_EQ(granter->grantTimeScale, 1) << "the game is resumed before the grant runs";
  // Both reports are handled and logged, yet only one grant is paid: the first report uses up the
  // pending request and the second finds none.
  EXPECT_EQ(Lines("Rewarded ad received reward"), 2u);
  EXPECT_EQ(world->time().timeScale, 1) << "the video resumes a paused game";
  EXPECT_EQ(Lines("Rewarded ad dismissed"), 1u);
  EXPECT_EQ(MediationCalls("LoadRewardedAd"), 3) << "two at hook-up, one after the close";

  // The next video pays the next grant only.
  ads->mediation.CompleteLoad();
  Frames();
  Request();
  ASSERT_TRUE(ads->EarnReward());
  EXPECT_EQ(granter->grants, 2);
}

TEST_F(AdsManager, NoGrantWhenTheRequestingComponentIsGone) {
  Start();
  ads->ReadyMediation();
  eng::Object* shop = world->CreateObject("Shop");
  Granter* gone = shop->AddComponent<Granter>();
  Request(gone);
  world->Destroy(shop);
  // Lets the destruction take effect before the reward arrives, so the delegate's target is really
  // gone when the manager comes to pay it.
  Frames();
  ASSERT_TRUE(ads->EarnReward());
  EXPECT_EQ(Lines("Rewarded ad received reward"), 1u);
  EXPECT_EQ(world->time().timeScale, 1);

  // Nothing stale is paid later either.
  ads->mediation.CompleteLoad();
  Frames();
  Request();
  ASSERT_TRUE(ads->EarnReward());
  EXPECT_EQ(granter->grants, 1);
}

TEST_F(AdsManager, MediationRequestShowsWhenReadyLoadsWhenNotAndIsSilentOffline) {
  Start();
  Frames();
  ads->mediation.CompleteInitialization();
  Frames();
  ASSERT_EQ(MediationCalls("LoadRewardedAd"), 1);

  // Offline: nothing logged, loaded or granted.
  SetReachable(false);
  log.Clear();
  Request();
  Frames();
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(MediationCalls("LoadRewardedAd"), 1);
  // Not even the readiness question reaches the SDK, so the connection test must come before every
  // call into it.
  EXPECT_EQ(MediationCalls("IsRewardedAdReady"), 0);

  // Online with no ad: the first request is dropped and loads.
  SetReachable(true);
  // A separate payee for the dropped request. If the manager kept that request until an ad
  // arrived, the count on this component would show it at the end.
  Granter* first = world->CreateObject("First")->AddComponent<Granter>();
  Request(first);
  EXPECT_TRUE(Logged("Reward Vela Show Call"));
  EXPECT_TRUE(Logged("Reward Vela Not Loaded"));
  EXPECT_EQ(MediationCalls("LoadRewardedAd"), 2);
  EXPECT_EQ(MediationCalls("ShowRewardedAd"), 0);

  // Once loaded, a second request shows and only it is paid.
  ads->mediation.CompleteLoad();
  Frames();
  Request();
  EXPECT_TRUE(Logged("Reward Vela Will Display"));
  ASSERT_EQ(MediationCalls("ShowRewardedAd"), 1);
  EXPECT_EQ(ads->mediation.calls.Of("ShowRewardedAd")[0].arg, test::AdsHarness::kRewardedUnit);
  ASSERT_TRUE(ads->EarnReward());
  EXPECT_EQ(granter->grants, 1);
  EXPECT_EQ(first->grants, 0);
}

TEST_F(AdsManager, DisplayFailureClickAndDismissal) {
  Start();
  ads->ReadyMediation();
  // Paused on purpose: an earned reward sets the time scale to 1, whereas a video that failed to
  // appear must leave the pause alone.
  world->time().timeScale = 0;
  Request();
  int loads = MediationCalls("LoadRewardedAd");
  ads->mediation.FailDisplay("AdDisplayFailed");
  Frames();
  EXPECT_TRUE(Logged("Rewarded ad failed to display with error code: AdDisplayFailed"));
  EXPECT_EQ(MediationCalls("LoadRewardedAd"), loads + 1);
  EXPECT_EQ(world->time().timeScale, 0) << "left as it was";
  EXPECT_EQ(granter->grants, 0);

  world->time().timeScale = 1;
  ads->mediation.CompleteLoad();
  Frames();
  Request();
  // The listener is paused again before the click and before the close, so each handler has to
  // lift the pause by itself and neither can pass on the other's work.
  eng::AudioSystem::Of(*world).SetPaused(true);
  ads->mediation.Click();
  Frames();
  EXPECT_TRUE(Logged("Rewarded ad clicked"));
  EXPECT_FALSE(eng::AudioSystem::Of(*world).IsPaused());
  // Closed without the reward: no grant, a new load.
  eng::AudioSystem::Of(*world).SetPaused(true);
  loads = MediationCalls("LoadRewardedAd");
  ads->mediation.Hide();
  Frames();
  EXPECT_TRUE(Logged("Rewarded ad dismissed"));
  EXPECT_FALSE(eng::AudioSystem::Of(*world).IsPaused());
  EXPECT_EQ(MediationCalls("LoadRewardedAd"), loads + 1);
  EXPECT_EQ(granter->grants, 0);
}

TEST_F(AdsManager, FailedLoadsRetryAfterGrowingDelaysResetByALoad) {
  Start();
  Frames();
  ads->mediation.CompleteInitialization();
  Frames();
  // Fails the pending load and returns the scaled seconds until the retry's load (-1: none
  // within `limit`).
  auto failAndWait = [&](double limit) {
    int loads = MediationCalls("LoadRewardedAd");
    eng::AudioSystem::Of(*world).SetPaused(true);
    EXPECT_TRUE(ads->mediation.FailLoad("NoFill"));
    // Taken before the frame is stepped, because the failure is handled before time advances.
    // Reading it afterwards would make each measured delay one frame too short.
    double failedAt = world->time().time();  // the failure is handled at the next frame's start
    Frames();
    EXPECT_FALSE(eng::AudioSystem::Of(*world).IsPaused());
    while (MediationCalls("LoadRewardedAd") == loads && world->time().time() - failedAt < limit) Frames();
    if (MediationCalls("LoadRewardedAd") == loads) return -1.0;
    // Uses the time stored with the load call itself rather than the clock after the loop, which
    // has already moved past the frame in which the load ran.
    return ads->mediation.calls.Of("LoadRewardedAd").back().time - failedAt;
  };
  // The retry runs in the first frame at or past its due time; frame times add up in floats.
  auto expectDelay = [](double actual, double expected) {
    EXPECT_GE(actual, expected - 1e-4);
    EXPECT_LT(actual, expected + 2 * test::kFrame);
  };
  // The delay doubles with each failure in a row, from 2 s up to 64 s, and the repeated last value
  // shows that it stops growing there. The limit of 100 s passed below lies above the longest
  // delay, so no case is cut short.
  for (double expected : {2, 4, 8, 16, 32, 64, 64}) {
    SCOPED_TRACE(expected);
    expectDelay(failAndWait(100), expected);
  }
  EXPECT_EQ(Lines("Rewarded ad failed to load with error code: NoFill"), 7u);

  // Completes the load begun by the seventh retry. Without the reset this success brings, the next
  // failure would again wait 64 s instead of 2.
  ads->mediation.CompleteLoad();
  Frames();
  // The completed load leaves nothing pending and FailLoad needs a load to fail, so one is queued
  // by hand instead of playing a whole video.
  ads->mediation.pendingLoads.push_back(test::AdsHarness::kRewardedUnit);  // a load from a later close
  {
    SCOPED_TRACE("a successful load resets the delay");
    expectDelay(failAndWait(100), 2);
  }

  // A retry that finds the device offline ends the chain.
  SetReachable(false);
  // This is the second failure since the reset, so its retry falls due after 4 s, well inside the
  // limit of 10. The result of -1 thus means the retry ran and loaded nothing, not that it was
  // still waiting.
  EXPECT_EQ(failAndWait(10), -1.0);
  Frames(600);
  EXPECT_EQ(ads->mediation.pendingLoads.size(), 0u);
}

TEST_F(AdsManager, RetryWaitCountsScaledTime) {
  struct Case {
    float timeScale;
    int frames;  // real frames from the failure to the retry's load; -1: none within 600
  };
  // A 2 s delay at half speed takes 4 s of real time, which is 240 frames of a sixtieth of a
  // second. At time scale 0 the delay does not advance at all. The paused case must stay last,
  // because the code after the loop resumes its world.
  for (const Case& c : {Case{0.5f, 240}, Case{0, -1}}) {
    SCOPED_TRACE(c.timeScale);
    Start();
    Frames();
    ads->mediation.CompleteInitialization();
    Frames();
    world->time().timeScale = c.timeScale;
    ASSERT_TRUE(ads->mediation.FailLoad());
    Frames();  // the failure is handled and the 2 s retry scheduled
    int frames = 0;
    // The one load already counted is the one made at hook-up, so the loop ends when the retry
    // adds a second or after 600 frames.
    while (MediationCalls("LoadRewardedAd") == 1 && frames < 600) {
      Frames();
      ++frames;
    }
    if (c.frames < 0) {
      EXPECT_EQ(MediationCalls("LoadRewardedAd"), 1) << "a paused game retries nothing";
    } else {
      EXPECT_NEAR(frames, c.frames, 2);
    }
  }
  // Resumed, the paused retry comes once its 2 s have passed.
  world->time().timeScale = 1;
  // The delay needs 120 frames at full speed; the five extra allow for rounding in the summed
  // frame times.
  Frames(125);
  EXPECT_EQ(MediationCalls("LoadRewardedAd"), 2);
}

TEST_F(AdsManager, RevenueReportSendsTheImpressionEventAndTheAttributionCall) {
  Start();
  ads->ReadyMediation();
  // The unit in the info differs from the one passed beside it, so the checks below show that both
  // reports take the name from the info.
  svc::MediationAdInfo info{"unit-from-info", "REWARDED", "SomeNetwork", 0.0125};
  ads->mediation.PayRevenue("argument-unit", info);
  Frames();
  ASSERT_EQ(ads->analytics.events.size(), 1u);
  const auto& event = ads->analytics.events[0];
  EXPECT_EQ(event.name, "ad_impression");
  using Value = std::variant<std::string, double, long long>;
  const std::vector<std::pair<std::string, Value>> expected = {
      {"ad_platform", std::string("Vela")},
      {"ad_source", std::string("SomeNetwork")},
      {"ad_unit_name", std::string("unit-from-info")},
      {"ad_format", std::string("REWARDED")},
      {"value", 0.0125},
      {"currency", std::string("USD")},
  };
  // Sizes are compared first, then entries by position, so the order of the parameters is fixed as
  // well. Values are compared as variants, which are equal only if they hold the same type: a
  // revenue sent as text would fail.
  ASSERT_EQ(event.parameters.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(event.parameters[i].name, expected[i].first);
    EXPECT_EQ(event.parameters[i].value, expected[i].second);
  }
  ASSERT_EQ(ads->attribution.reports.size(), 1u);
  const svc::AdRevenueReport& report = ads->attribution.reports[0];
  EXPECT_EQ(report.networkName, "SomeNetwork");
  EXPECT_EQ(report.mediationNetworkType, 3);
  EXPECT_EQ(report.revenue, 0.0125);
  EXPECT_EQ(report.currency, "USD");
  using Extras = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(report.extras, (Extras{{"ad_unit", "unit-from-info"}, {"ad_type", "REWARDED"}}));
}

// ---- start-up offline, RefreshInternet, focus ------------------------------------------------

TEST_F(AdsManager, InitialisedOfflineHooksNothingUntilRefreshInternetOnline) {
  Start();
  // Goes offline before the first frame. The SDK's start and its success report still go through,
  // but the rewarded events are not hooked and nothing is loaded.
  SetReachable(false);
  Frames();
  ads->mediation.CompleteInitialization();
  Frames();
  EXPECT_TRUE(Logged("InitSuccess"));
  EXPECT_FALSE(Logged("Initial Reward Vela"));
  EXPECT_EQ(MediationCalls("LoadRewardedAd"), 0);

  // Offline, the retry does nothing at all.
  world->time().timeScale = 0;
  Manager()->RefreshInternet();
  EXPECT_EQ(world->time().timeScale, 0);
  EXPECT_TRUE(world->FindByPath("/NoInternet")->ActiveSelf());

  // Online again but not hooked: a video that could never pay is not shown.
  SetReachable(true);
  // Makes the SDK claim an ad is ready without any load, so the refusal that follows must come
  // from the missing hook-up and not from a missing ad.
  ads->mediation.readyUnits.insert(test::AdsHarness::kRewardedUnit);
  Request();
  EXPECT_TRUE(Logged("Reward Vela Not Loaded"));
  EXPECT_EQ(MediationCalls("ShowRewardedAd"), 0);

  struct Case {
    bool adInitialization;
    int sdkStarts;
    int orbitStarts;
  };
  // With the switch set: the SDK started again and the second network twice.
  for (const Case& c : {Case{false, 1, 0}, Case{true, 2, 2}}) {
    SCOPED_TRACE(c.adInitialization);
    world->time().timeScale = 0;
    world->FindByPath("/NoInternet")->SetActive(true);
    Manager()->remoteSetting->adInitializattion = c.adInitialization;
    Manager()->RefreshInternet();
    EXPECT_EQ(world->time().timeScale, 1);
    EXPECT_FALSE(world->FindByPath("/NoInternet")->ActiveSelf());
    EXPECT_EQ(MediationCalls("InitializeSdk"), c.sdkStarts);
    EXPECT_EQ(ads->orbit.calls.Count("Initialize"), c.orbitStarts);
  }
  // This report arrives online, so unlike the first one it hooks the rewarded events, which
  // changes what the next RefreshInternet does.
  ads->mediation.CompleteInitialization();
  Frames();
  EXPECT_TRUE(Logged("Initial Reward Vela"));
  // Once hooked, RefreshInternet only starts the second network again.
  Manager()->RefreshInternet();
  // Still 2: the SDK is not started once hooked, although the switch remains set. The second
  // network gains one start here, against the two of the refresh before it.
  EXPECT_EQ(MediationCalls("InitializeSdk"), 2);
  EXPECT_EQ(ads->orbit.calls.Count("Initialize"), 3);
}

TEST_F(AdsManager, RegainingFocusUnpausesTheListenerAndLosingItChangesNothing) {
  Start();
  Frames();
  eng::AudioSystem::Of(*world).SetPaused(true);
  world->SetFocus(false);
  EXPECT_TRUE(eng::AudioSystem::Of(*world).IsPaused());
  world->SetFocus(true);
  EXPECT_FALSE(eng::AudioSystem::Of(*world).IsPaused());
  world->SetFocus(true);
  EXPECT_FALSE(eng::AudioSystem::Of(*world).IsPaused());
}

// ---- second network ----------------------------------------------------------------------------

TEST_F(AdsManager, SecondNetworkStartsOnlyOnItsOwnAdapter) {
  Start({{"isorbitRewarded", true}});
  Frames();
  svc::InitializationStatus status;
  // A ready adapter of another name must not count, and the network's own adapter is listed but
  // not ready. Neither entry may send the consent or allow a load.
  status.adapterStatusMap = {{"OtherAdapter", {svc::AdapterState::Ready, "Ready"}},
                             {"OrbitAds", {svc::AdapterState::NotReady, "Timeout"}}};
  Manager()->LoadAllAds();
  ads->orbit.CompleteInitialization(status);
  Frames();
  EXPECT_TRUE(Logged("QZ >> Orbit:Initialized"));
  EXPECT_TRUE(Logged("QZ >> Adapter: OtherAdapter is initialized."));
  EXPECT_TRUE(Logged("QZ >> Adapter: Timeout not ready.Name=OrbitAds"));
  EXPECT_FALSE(Logged("QZ >> Orbit consent is send"));
  log.Clear();
  Request();
  EXPECT_TRUE(log.Lines().empty()) << "not initialised: silent";
  EXPECT_EQ(OrbitLoads(), 0);

  // Started twice (first frame and fetch): both ready reports count, one load runs.
  Manager()->LoadAllAds();
  Manager()->LoadAllAds();
  // The result is the number of starts completed by this call, one for each LoadAllAds above.
  EXPECT_EQ(ads->orbit.CompleteInitialization(), 2);
  Frames();
  EXPECT_EQ(Lines("QZ >> Adapter: OrbitAds is initialized."), 2u);
  EXPECT_EQ(Lines("QZ >> Orbit consent is send"), 2u);
  // Both ready reports ask for a load, but the second finds the status at Loading and is turned
  // away.
  EXPECT_EQ(Lines("QZ >> Orbit:rad:LoadRequest"), 1u);
  EXPECT_EQ(OrbitLoads(), 1);
  EXPECT_EQ(ads->orbit.calls.Of("LoadRewardedAd")[0].arg, test::AdsHarness::kOrbitRewardedUnit);
  EXPECT_EQ(Ads_Manager::rAdStatus, Status::Loading);
}

TEST_F(AdsManager, SecondNetworkLoadOutcomesAndNoDoubleLoadWhileLoading) {
  struct Case {
    const char* name;
    std::function<bool(test::FakeOrbit&)> complete;
    Status status;
    const char* line;
  };
  // The third case delivers neither an ad nor an error and must end like a failure, at
  // NoInventory, or the status would stay at Loading and hold back each later request.
  const Case cases[] = {
      {.name = "ad",
       .complete = [](test::FakeOrbit& o) { return o.CompleteLoad() != nullptr; },
       .status = Status::Loaded,
       .line = "QZ >> Orbit: Rewarded Ad loaded."},
      {.name = "error",
       .complete = [](test::FakeOrbit& o) { return o.FailLoad("No fill."); },
       .status = Status::NoInventory,
       .line = "QZ >> Orbit: Rewarded Ad failed to load with error: No fill."},
      {.name = "neither",
       .complete = [](test::FakeOrbit& o) { return o.CompleteLoadEmpty(); },
       .status = Status::NoInventory,
       .line = "QZ >> Orbit: Rewarded Ad failed to load."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    StartOrbit(false);
    ASSERT_EQ(Ads_Manager::rAdStatus, Status::Loading);
    Request();
    Request();
    EXPECT_EQ(Lines("QZ >> Orbit:Rewarded Not Ready"), 2u);
    EXPECT_EQ(OrbitLoads(), 1) << "a running load is not doubled";
    ASSERT_TRUE(c.complete(ads->orbit));
    Frames();
    EXPECT_EQ(Ads_Manager::rAdStatus, c.status);
    EXPECT_TRUE(Logged(c.line));
    log.Clear();
    // The same request now takes one of two paths: a loaded ad is shown without another load,
    // while NoInventory leads to a new load, bringing the total to 2 and the status back to
    // Loading.
    Request();
    if (c.status == Status::Loaded) {
      EXPECT_TRUE(Logged("QZ >> Orbit:Rewarded Show"));
      EXPECT_EQ(OrbitLoads(), 1);
    } else {
      EXPECT_TRUE(Logged("QZ >> Orbit:Rewarded Not Ready")) << "the next request loads again";
      EXPECT_EQ(OrbitLoads(), 2);
      EXPECT_EQ(Ads_Manager::rAdStatus, Status::Loading);
    }
  }
}

TEST_F(AdsManager, SecondNetworkShowPaysOnceAndLeavesTheTimeScale) {
  StartOrbit();
  ASSERT_EQ(Ads_Manager::rAdStatus, Status::Loaded);
  auto ad = ads->orbit.ads.back();
  world->time().timeScale = 0;
  Request();
  ASSERT_TRUE(ad->showing);
  ad->Open();
  ad->RecordImpression();
  ad->Click();
  Frames();
  // The status leaves Loaded while the video is still on screen, so it tells whether an ad can be
  // shown next, not whether one exists.
  EXPECT_EQ(Ads_Manager::rAdStatus, Status::NotLoaded);
  EXPECT_TRUE(Logged("QZ >> Orbit: Rewarded Ad opening."));
  EXPECT_TRUE(Logged("QZ >> Orbit: Rewarded Ad recorded an impression."));
  EXPECT_TRUE(Logged("QZ >> Orbit: Rewarded Ad recorded a click."));
  ad->Reward();
  ad->Reward();  // a network that reports twice
  EXPECT_EQ(granter->grants, 0);
  Frames();
  EXPECT_EQ(granter->grants, 1);
  // Two lines but one grant, as with the mediation: the pending request is used up by the first
  // report.
  EXPECT_EQ(Lines("QZ >> Orbit:Reward Given"), 2u);
  EXPECT_EQ(granter->grantTimeScale, 0) << "the second network leaves it alone";
  EXPECT_EQ(world->time().timeScale, 0);

  ad->Close();
  Frames();
  EXPECT_TRUE(Logged("QZ >> Orbit: Rewarded Ad closed."));
  EXPECT_EQ(OrbitLoads(), 2) << "the close loads the next ad";
  EXPECT_EQ(Ads_Manager::rAdStatus, Status::Loading);
  EXPECT_TRUE(Logged("QZ >> Orbit: Rewarded Ad Destroyed."));
  EXPECT_TRUE(ad->destroyed);

  // The destroyed ad pays in USD and its successor in EUR, so the two log lines cannot be mistaken
  // for each other.
  ad->Pay({"USD", 12345});
  Frames();
  EXPECT_FALSE(Logged("Rewarded ad received a paid event. (currency: USD, value: 12345"))
      << "a destroyed ad is no longer listened to";
  auto next = ads->orbit.CompleteLoad();
  Frames();
  next->Pay({"EUR", 12345});
  Frames();
  EXPECT_TRUE(Logged("Rewarded ad received a paid event. (currency: EUR, value: 12345"));
  // Revenue from the second network is only logged; the analytics event and the attribution call
  // belong to the mediation's report.
  EXPECT_TRUE(ads->analytics.events.empty());
  EXPECT_TRUE(ads->attribution.reports.empty());
}

TEST_F(AdsManager, SecondNetworkVideoOnScreenSurvivesARestartOfTheNetwork) {
  StartOrbit();
  auto ad = ads->orbit.ads.back();
  Request();
  ASSERT_TRUE(ad->showing);
  // The network is started again (the fetch's LoadAllAds) right after the show, and again
  // once the video has opened; each ready report asks for a load.
  for (bool opened : {false, true}) {
    // Both moments are needed. Once the video is open the status reads NotLoaded, which otherwise
    // lets a load through, so the status alone cannot protect the ad on screen. A load at that
    // point would replace the ad and the player would lose the reward.
    SCOPED_TRACE(opened);
    if (opened) ad->Open();
    Manager()->LoadAllAds();
    ads->orbit.CompleteInitialization();
    Frames();
    EXPECT_FALSE(ad->destroyed);
    EXPECT_TRUE(ad->showing);
    EXPECT_EQ(OrbitLoads(), 1);
  }
  ASSERT_TRUE(ads->EarnReward());
  EXPECT_EQ(granter->grants, 1);
  EXPECT_TRUE(Logged("QZ >> Orbit: Rewarded Ad closed."));
  EXPECT_EQ(OrbitLoads(), 2) << "the close loads the next ad";
  EXPECT_EQ(Ads_Manager::rAdStatus, Status::Loading);
  EXPECT_TRUE(ad->destroyed);
}

TEST_F(AdsManager, MemoryGateBlocksTheSecondNetwork) {
  for (int memory : {1024, 1025}) {
    SCOPED_TRACE(memory);
    StartOrbit(false, [&] { eng::Device::Of(*world).SetSystemMemoryMB(memory); });
    // Drops the lines written during start-up, so an empty log afterwards speaks for the request
    // alone.
    log.Clear();
    Request();
    bool blocked = memory <= 1024;
    // At 1024 MB neither the ready report nor the request loads. At 1025 MB the single load is the
    // ready report's, and the request only logs that no ad is ready yet.
    EXPECT_EQ(OrbitLoads(), blocked ? 0 : 1);
    EXPECT_EQ(log.Lines().empty(), blocked) << "blocked requests are silent";
  }
}

TEST_F(AdsManager, SpentOrFailedSecondNetworkAdIsReplacedNotShownAgain) {
  StartOrbit();
  auto first = ads->orbit.ads.back();
  Request();
  ASSERT_TRUE(first->Reward());
  Frames();
  ASSERT_EQ(granter->grants, 1);
  // Closed while offline: the close's load does nothing.
  SetReachable(false);
  first->Close();
  Frames();
  EXPECT_EQ(OrbitLoads(), 1);
  SetReachable(true);

  // The spent ad is not shown again: the request loads a fresh one, which then pays.
  log.Clear();
  Request();
  EXPECT_TRUE(Logged("QZ >> Orbit:Rewarded Not Ready"));
  // The first ad keeps its single show: an ad that has been on screen counts as spent even when
  // its close could not load a successor.
  EXPECT_EQ(first->showCount, 1);
  ASSERT_EQ(OrbitLoads(), 2);
  auto second = ads->orbit.CompleteLoad();
  Frames();
  int grants = granter->grants;
  Request();
  ASSERT_TRUE(ads->EarnReward());
  EXPECT_EQ(granter->grants, grants + 1);

  // A show that fails drops the ad and loads another.
  auto third = ads->orbit.CompleteLoad();
  Frames();
  ASSERT_TRUE(third);
  Request();
  ASSERT_EQ(third->showCount, 1);
  third->FailShow("The ad has expired.");
  Frames();
  EXPECT_TRUE(Logged("QZ >> Orbit: Rewarded Ad failed to show with error: The ad has expired."));
  EXPECT_TRUE(third->destroyed);
  // Counted from the start: the ready report, the request after the offline close, the close of
  // the second ad and now the failed show of the third.
  EXPECT_EQ(OrbitLoads(), 4);
  ads->orbit.CompleteLoad();
  Frames();
  grants = granter->grants;
  Request();
  ASSERT_TRUE(ads->EarnReward());
  EXPECT_EQ(granter->grants, grants + 1);

  // Failing while offline: the ad is gone and nothing is loaded, and the status says so.
  auto fifth = ads->orbit.CompleteLoad();
  Frames();
  ASSERT_EQ(Ads_Manager::rAdStatus, Status::Loaded);
  Request();
  // The connection drops between the show and its failure, so the failed ad is discarded but no
  // load follows. The status must then read NotLoaded, since Loaded would promise an ad that is
  // gone and Loading would block the next request.
  SetReachable(false);
  fifth->FailShow("The ad has expired.");
  Frames();
  EXPECT_TRUE(fifth->destroyed);
  EXPECT_EQ(OrbitLoads(), 5);
  EXPECT_EQ(Ads_Manager::rAdStatus, Status::NotLoaded);
  SetReachable(true);
  log.Clear();
  Request();
  EXPECT_TRUE(Logged("QZ >> Orbit:Rewarded Not Ready"));
  // The sixth load shows that the manager recovers by itself: back online, an ordinary request is
  // enough to start the cycle again.
  EXPECT_EQ(OrbitLoads(), 6);
}

}  // namespace
