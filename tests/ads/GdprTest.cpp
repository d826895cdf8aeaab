// The second network's consent-form flow against the scriptable consent SDK: the request it
// sends, the form loaded when available and shown only while consent is required, the reload
// after each show, and errors logged at error level that end the flow.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ads/GDPR.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/services/Services.h"
#include "tests/support/FakeAds.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::LogLevel;
using Consent = eng::services::ConsentStatus;
namespace svc = eng::services;

// Each call to Start replaces the world and the fake SDK, so one test can run several cases in a
// loop. The log capture and the temporary directory belong to the fixture and outlive those
// worlds.
class Gdpr : public ::testing::Test {
 protected:
  // Runs no frame, so a test can still script the SDK before the component acts. The settings are
  // changed before the scene is loaded, and the assertion at the end leaves only this helper, not
  // the test that called it.
  void Start(const std::function<void(svc::ServiceSettings&)>& settings = {}) {
    world = test::MakeWorld(dir.Path());
    ads = std::make_unique<test::AdsHarness>(*world);
    if (settings) {
      // Edits a copy of the current settings and writes it back whole, so the fields a test leaves
      // alone keep their values.
      svc::ServiceSettings s = svc::Services::Of(*world).settings();
      settings(s);
      svc::Services::Of(*world).SetSettings(s);
    }
    ASSERT_TRUE(test::LoadSceneText(
        *world, R"({"objects": [{"name": "Consent", "components": [{"type": "GDPR"}]}]})"));
  }
  void Frames(int n = 1) { world->StepFrames(n, test::kFrame); }
  test::FakeConsent& Sdk() { return ads->consent; }
  // Counts from zero after each Start, because the fake belongs to the new harness.
  int Loads() { return Sdk().calls.Count("LoadConsentForm"); }

  eng::LogCapture log;
  test::TempDir dir;
  std::unique_ptr<eng::World> world;
  std::unique_ptr<test::AdsHarness> ads;
};

TEST_F(Gdpr, FirstFrameRequestsTheUpdateWithTheDebugSettings) {
  Start([](svc::ServiceSettings& s) { s.consentTestDeviceId = "HASHED-DEVICE"; });
  // Loading the scene must send nothing by itself; the request belongs to the first frame.
  EXPECT_EQ(Sdk().calls.Count("RequestConsentInfoUpdate"), 0);
  Frames();
  ASSERT_EQ(Sdk().requests.size(), 1u);
  const svc::ConsentRequestParameters& request = Sdk().requests[0];
  EXPECT_FALSE(request.tagForUnderAgeOfConsent);
  EXPECT_EQ(request.consentDebugSettings.debugGeography, svc::DebugGeography::EEA);
  EXPECT_EQ(request.consentDebugSettings.testDeviceHashedIds, std::vector<std::string>{"HASHED-DEVICE"});
  Frames(5);
  EXPECT_EQ(Sdk().requests.size(), 1u) << "once";
}

TEST_F(Gdpr, DebugGeographyAndTestDeviceComeFromTheSettings) {
  struct Case {
    int geography;
    svc::DebugGeography sent;
    bool warned;
  };
  // 0 and 3 are passed on without a warning. 7 must be sent as EEA, with a warning that names the
  // setting.
  for (const Case& c :
       {Case{0, svc::DebugGeography::Disabled, false}, Case{3, svc::DebugGeography::RegulatedUSState, false},
        Case{7, svc::DebugGeography::EEA, true}}) {
    SCOPED_TRACE(c.geography);
    // The capture spans all the cases, so a warning left by an earlier one would be counted here.
    log.Clear();
    Start([&](svc::ServiceSettings& s) { s.consentDebugGeography = c.geography; });
    Frames();
    ASSERT_EQ(Sdk().requests.size(), 1u);
    EXPECT_EQ(Sdk().requests[0].consentDebugSettings.debugGeography, c.sent);
    EXPECT_TRUE(Sdk().requests[0].consentDebugSettings.testDeviceHashedIds.empty()) << "no id set, none sent";
    EXPECT_EQ(log.Contains(LogLevel::Warning, "consentDebugGeography"), c.warned);
  }
}

TEST_F(Gdpr, FormShownWhileRequiredAndLoadedAgainAfterEachShow) {
  Start();
  Frames();
  ASSERT_TRUE(Sdk().CompleteUpdate());
  EXPECT_EQ(Loads(), 0) << "completions run at the next frame";
  Frames();
  ASSERT_EQ(Loads(), 1);
  // The test never sets a status before this point, so the first show relies on the fake starting
  // out as required.
  auto form = Sdk().CompleteFormLoad();
  Frames();
  EXPECT_EQ(form->showCount, 1);

  // Still required after the first show: shown again.
  ASSERT_TRUE(form->Dismiss());
  Frames();
  ASSERT_EQ(Loads(), 2);
  auto again = Sdk().CompleteFormLoad();
  Frames();
  EXPECT_EQ(again->showCount, 1);

  // Obtained: the reloaded form is kept but not shown, and the flow ends.
  Sdk().status = Consent::Obtained;
  // The status changes before the dismissal, so the third load completes with consent already
  // obtained. The reload itself doesn't depend on the status: three loads, two shows.
  again->Dismiss();
  Frames();
  ASSERT_EQ(Loads(), 3);
  auto last = Sdk().CompleteFormLoad();
  // Three frames instead of one leave time for a late show or a fourth load to appear.
  Frames(3);
  EXPECT_EQ(last->showCount, 0);
  EXPECT_EQ(Loads(), 3);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(Gdpr, FormLoadedButNotShownUnlessRequired) {
  for (Consent status : {Consent::Unknown, Consent::NotRequired, Consent::Obtained}) {
    SCOPED_TRACE(static_cast<int>(status));
    Start();
    // Set after Start, which creates a new fake, and before the first frame sends the request.
    Sdk().status = status;
    Frames();
    Sdk().CompleteUpdate();
    Frames();
    ASSERT_EQ(Loads(), 1);
    auto form = Sdk().CompleteFormLoad();
    Frames(3);
    EXPECT_EQ(form->showCount, 0);
    EXPECT_EQ(Loads(), 1);
  }
  // No form available: nothing is loaded.
  Start();
  // The status stays at required here, so the missing form alone must prevent the load.
  Sdk().formAvailable = false;
  Frames();
  Sdk().CompleteUpdate();
  Frames(3);
  EXPECT_EQ(Loads(), 0);
}

TEST_F(Gdpr, ErrorsAreLoggedAtErrorLevelAndEndTheFlow) {
  struct Case {
    const char* step;
    std::function<void()> failAt;
  };
  const svc::FormError error{7, "Consent form failure text"};
  // Each entry walks the flow up to its own step and fails it there. The lambdas reach the SDK
  // through the fixture when they are called, so they act on the world of the current case
  // although they were built before any Start.
  const Case cases[] = {
      {"update", [&] { Sdk().FailUpdate(error); }},
      {"form load",
       [&] {
         Sdk().CompleteUpdate();
         Frames();
         Sdk().FailFormLoad(error);
       }},
      {"show",
       [&] {
         Sdk().CompleteUpdate();
         Frames();
         auto form = Sdk().CompleteFormLoad();
         Frames();
         form->FailShow(error);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    log.Clear();
    Start();
    Frames();
    c.failAt();
    // Taken before any frame handles the failure: 0 for the update, 1 for the form load and the
    // show. A retry in the next three frames would raise it.
    int loads = Loads();
    Frames(3);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Consent form failure text"));
    // The text must appear and be the only error, so a failure reported twice also fails the test.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_EQ(Loads(), loads) << "nothing more is asked";
    EXPECT_EQ(Sdk().PendingFormLoads(), 0);
  }
}

}  // namespace
