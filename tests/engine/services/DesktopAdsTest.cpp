// The desktop stand-ins of the ad networks and the consent form: load latency and fill, the
// rewarded video's overlay from show to reward and close, offline and unconfigured loads, the
// second network's adapter map and can-show, and the consent form's two cases and its memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/device/Device.h"
#include "engine/services/DesktopAds.h"
#include "engine/services/Services.h"
#include "tests/support/TestWorld.h"

namespace {

using namespace eng::services;

ServiceSettings DesktopSettings() {
  ServiceSettings s;
  s.mediationSdkKey = "desktop-test-key";
  s.mediationRewardedUnitId = "desktop-rewarded";
  s.mediationLoadLatency = 0.5f;
  s.mediationRevenue = 0.02;
  s.orbitAppId = "desktop-app";
  s.orbitRewardedUnitId = "desktop-orbit-rewarded";
  s.orbitLoadLatency = 0.5f;
  s.orbitPaidValue = 12345;
  s.orbitPaidCurrency = "EUR";
  s.videoSeconds = 2;
  return s;
}

// A World with the desktop ad services, reachable, and the app's frame loop: while the overlay
// is up the World is not stepped and the overlay runs on the frame time instead.
class DesktopAds : public ::testing::Test {
 protected:
  void SetUp() override { Make(DesktopSettings()); }

  void Make(const ServiceSettings& settings, uint64_t seed = 1, const std::filesystem::path& dataDir = {}) {
    eng::WorldConfig config;
    config.seed = seed;
    world = eng::CreateWorld(config);
    eng::Device::Of(*world).SetInternetReachability(eng::Reachability::LocalNetwork);
    Services& services = Services::Of(*world);
    services.SetSettings(settings);
    services.Install(MakeDesktopMediation(*world));
    services.Install(MakeDesktopOrbit(*world));
    services.Install(MakeDesktopConsent(*world, dataDir));
    mediation().SetSdkKey(settings.mediationSdkKey);  // as the ad manager does
    HookMediation();
  }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      if (overlay().Active())
        overlay().Advance(test::kFrame);
      else
        world->Step(test::kFrame);
    }
  }
  void Seconds(float seconds) { Frames(static_cast<int>(seconds / test::kFrame + 0.5f)); }

  Overlay& overlay() { return Overlay::Of(*world); }
  MediationNetwork& mediation() { return Services::Of(*world).mediation(); }
  OrbitNetwork& orbit() { return Services::Of(*world).orbit(); }
  ConsentSdk& consent() { return Services::Of(*world).consent(); }

  void HookMediation() {
    MediationNetwork& m = mediation();
    m.OnRewardedAdLoadedEvent.Add([this](const std::string&, const MediationAdInfo&) { Note("loaded"); });
    m.OnRewardedAdLoadFailedEvent.Add([this](const std::string&, const MediationErrorInfo& e) {
      Note("failed " + e.codeName);
      lastError = e.message;
    });
    m.OnRewardedAdDisplayFailedEvent.Add(
        [this](const std::string&, const MediationErrorInfo& e, const MediationAdInfo&) {
          Note("display failed " + e.codeName);
        });
    m.OnRewardedAdHiddenEvent.Add([this](const std::string&, const MediationAdInfo&) { Note("hidden"); });
    m.OnRewardedAdReceivedRewardEvent.Add(
        [this](const std::string&, const MediationReward&, const MediationAdInfo&) { Note("reward"); });
    m.OnRewardedAdRevenuePaidEvent.Add([this](const std::string& unit, const MediationAdInfo& info) {
      Note("revenue " + unit + " " + info.adUnitIdentifier + " " + std::to_string(info.revenue));
    });
  }
  void Note(const std::string& what) { journal.push_back(what); }

  // Loads the mediation ad and waits for it.
  void LoadMediation() {
    mediation().LoadRewardedAd("desktop-rewarded");
    Seconds(0.6f);
    ASSERT_TRUE(mediation().IsRewardedAdReady("desktop-rewarded"));
    journal.clear();
  }

  std::shared_ptr<RewardedAd> LoadOrbit(const std::string& unit = "desktop-orbit-rewarded") {
    std::shared_ptr<RewardedAd> ad;
    orbit().LoadRewardedAd(unit, AdRequest{}, [&](std::shared_ptr<RewardedAd> a, const LoadAdError* e) {
      ad = std::move(a);
      Note(e ? "load error: " + e->message : "ad");
    });
    Seconds(0.6f);
    return ad;
  }
  void HookOrbitAd(RewardedAd& ad) {
    ad.OnAdFullScreenContentOpened.Add([this] { Note("opened"); });
    ad.OnAdImpressionRecorded.Add([this] { Note("impression"); });
    ad.OnAdPaid.Add(
        [this](const AdValue& v) { Note("paid " + v.currencyCode + " " + std::to_string(v.value)); });
    ad.OnAdFullScreenContentClosed.Add([this] { Note("closed"); });
    ad.OnAdFullScreenContentFailed.Add([this](const AdError& e) { Note("show failed: " + e.message); });
  }

  std::unique_ptr<eng::World> world;
  std::vector<std::string> journal;
  std::string lastError;
};

TEST_F(DesktopAds, MediationLoadCompletesAfterTheLatencyOnRealTime) {
  mediation().LoadRewardedAd("desktop-rewarded");
  mediation().LoadRewardedAd("desktop-rewarded");  // joins the load under way
  world->time().timeScale = 0;                     // a paused game still loads its ads
  Seconds(0.45f);
  EXPECT_TRUE(journal.empty());
  EXPECT_FALSE(mediation().IsRewardedAdReady("desktop-rewarded"));
  Seconds(0.1f);
  EXPECT_EQ(journal, std::vector<std::string>{"loaded"});
  EXPECT_TRUE(mediation().IsRewardedAdReady("desktop-rewarded"));
  EXPECT_FALSE(mediation().IsRewardedAdReady("another-unit"));
}

TEST_F(DesktopAds, FillIsRolledFromTheWorldsSeedAndRepeats) {
  auto outcomes = [this](uint64_t seed, float fill) {
    ServiceSettings s = DesktopSettings();
    s.mediationFill = fill;
    s.mediationLoadLatency = 0;
    Make(s, seed);
    std::string result;
    mediation().OnRewardedAdLoadedEvent.Add(
        [&](const std::string&, const MediationAdInfo&) { result += 'L'; });
    mediation().OnRewardedAdLoadFailedEvent.Add(
        [&](const std::string&, const MediationErrorInfo&) { result += 'F'; });
    for (int i = 0; i < 40; ++i) {
      mediation().LoadRewardedAd("desktop-rewarded");
      Frames(3);
      if (mediation().IsRewardedAdReady("desktop-rewarded")) {
        mediation().ShowRewardedAd("desktop-rewarded");
        overlay().Press(Overlay::kCloseButton);
        Frames(1);
      }
    }
    return result;
  };
  const std::string half = outcomes(7, 0.5f);
  ASSERT_EQ(half.size(), 40u);
  EXPECT_EQ(outcomes(7, 0.5f), half);
  EXPECT_NE(half.find('L'), std::string::npos);
  EXPECT_NE(half.find('F'), std::string::npos);
  EXPECT_EQ(outcomes(7, 0.0f), std::string(40, 'F'));
  EXPECT_EQ(outcomes(7, 1.0f), std::string(40, 'L'));
}

TEST_F(DesktopAds, LoadsWithoutKeyUnitOrNetworkFailWithAClearError) {
  struct Case {
    const char* what;
    std::string key, unit;
    bool online;
    std::string code, errorNames;
  };
  const Case cases[] = {
      {.what = "no key",
       .key = "",
       .unit = "desktop-rewarded",
       .online = true,
       .code = "InvalidConfiguration",
       .errorNames = "mediationSdkKey"},
      {.what = "no unit",
       .key = "desktop-test-key",
       .unit = "",
       .online = true,
       .code = "InvalidConfiguration",
       .errorNames = "mediationRewardedUnitId"},
      {.what = "offline",
       .key = "desktop-test-key",
       .unit = "desktop-rewarded",
       .online = false,
       .code = "NoNetwork",
       .errorNames = "offline"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServiceSettings s = DesktopSettings();
    s.mediationSdkKey = c.key;
    Make(s);
    if (!c.online) eng::Device::Of(*world).SetInternetReachability(eng::Reachability::NotReachable);
    journal.clear();
    mediation().LoadRewardedAd(c.unit);
    Seconds(0.6f);
    EXPECT_EQ(journal, std::vector<std::string>{"failed " + c.code});
    EXPECT_NE(lastError.find(c.errorNames), std::string::npos) << lastError;
    EXPECT_FALSE(mediation().IsRewardedAdReady(c.unit));
  }

  // The initialisation itself answers even without a key.
  ServiceSettings s = DesktopSettings();
  s.mediationSdkKey.clear();
  Make(s);
  int initialised = 0;
  mediation().OnSdkInitializedEvent.Add([&](const MediationSdkConfiguration&) { ++initialised; });
  mediation().InitializeSdk();
  Frames(1);
  EXPECT_EQ(initialised, 1);
}

TEST_F(DesktopAds, MediationVideoRewardsWhenTheCountdownEndsThenHides) {
  LoadMediation();
  mediation().ShowRewardedAd("desktop-rewarded");
  ASSERT_TRUE(overlay().Active());
  EXPECT_EQ(overlay().Title(), "Rewarded video");
  EXPECT_FLOAT_EQ(overlay().SecondsLeft(), 2);
  ASSERT_EQ(overlay().Buttons().size(), 1u);
  EXPECT_EQ(overlay().Buttons()[0].name, "Close");
  EXPECT_FALSE(mediation().IsRewardedAdReady("desktop-rewarded"));

  const uint64_t frameAtShow = world->time().frameCount();
  Seconds(1.9f);
  EXPECT_TRUE(overlay().Active());
  EXPECT_NEAR(overlay().SecondsLeft(), 0.1f, 0.02f);
  EXPECT_EQ(world->time().frameCount(), frameAtShow) << "the World ran under the overlay";
  EXPECT_TRUE(journal.empty()) << "events reached the game while the video played";

  Seconds(0.1f);
  EXPECT_FALSE(overlay().Active());
  Frames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"revenue desktop-rewarded desktop-rewarded 0.020000", "reward",
                                               "hidden"}));
  // A new load then shows again.
  LoadMediation();
  mediation().ShowRewardedAd("desktop-rewarded");
  EXPECT_TRUE(overlay().Active());
}

TEST_F(DesktopAds, ClosingTheVideoEarlyGivesNoReward) {
  LoadMediation();
  mediation().ShowRewardedAd("desktop-rewarded");
  Seconds(1);
  EXPECT_FALSE(overlay().Press("Accept"));
  EXPECT_TRUE(overlay().Active());
  EXPECT_TRUE(overlay().Press(Overlay::kCloseButton));
  EXPECT_FALSE(overlay().Active());
  EXPECT_FALSE(overlay().Press(Overlay::kCloseButton));
  Seconds(3);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"revenue desktop-rewarded desktop-rewarded 0.020000", "hidden"}));
}

TEST_F(DesktopAds, ShowWithoutAnAdOrOverAnotherFailsToDisplay) {
  mediation().ShowRewardedAd("desktop-rewarded");
  EXPECT_FALSE(overlay().Active());
  Frames(1);
  EXPECT_EQ(journal, std::vector<std::string>{"display failed AdNotReady"});

  LoadMediation();
  std::shared_ptr<RewardedAd> orbitAd = LoadOrbit();
  ASSERT_TRUE(orbitAd);
  HookOrbitAd(*orbitAd);
  journal.clear();
  orbitAd->Show(nullptr);
  ASSERT_TRUE(overlay().Active());
  mediation().ShowRewardedAd("desktop-rewarded");
  overlay().Press(Overlay::kCloseButton);
  Frames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"opened", "impression", "paid EUR 12345",
                                               "display failed FullScreenBusy", "closed"}));
  // The ad that could not show is still there.
  EXPECT_TRUE(mediation().IsRewardedAdReady("desktop-rewarded"));
}

TEST_F(DesktopAds, OrbitReportsItsAdapterReadyAndRewardsOnce) {
  std::vector<std::pair<std::string, AdapterStatus>> adapters;
  orbit().Initialize([&](const InitializationStatus& s) { adapters = s.adapterStatusMap; });
  EXPECT_TRUE(adapters.empty()) << "the completion must come from the main-thread queue";
  Frames(1);
  ASSERT_EQ(adapters.size(), 1u);
  EXPECT_NE(adapters[0].first.find("OrbitAds"), std::string::npos) << adapters[0].first;
  EXPECT_EQ(adapters[0].second.initializationState, AdapterState::Ready);

  std::shared_ptr<RewardedAd> ad = LoadOrbit();
  ASSERT_TRUE(ad);
  HookOrbitAd(*ad);
  EXPECT_TRUE(ad->CanShowAd());
  int rewards = 0;
  ad->Show([&](const OrbitReward&) {
    ++rewards;
    Note("reward");
  });
  EXPECT_FALSE(ad->CanShowAd());
  EXPECT_TRUE(overlay().Active());
  Seconds(2);
  EXPECT_FALSE(overlay().Active());
  Frames(1);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"ad", "opened", "impression", "paid EUR 12345", "reward", "closed"}));

  // A shown ad does not show again; the network says why and no overlay opens.
  journal.clear();
  ad->Show([&](const OrbitReward&) { ++rewards; });
  EXPECT_FALSE(overlay().Active());
  Frames(1);
  EXPECT_EQ(journal, std::vector<std::string>{"show failed: the ad was already shown"});
  EXPECT_EQ(rewards, 1);

  // Closed early: closed only.
  std::shared_ptr<RewardedAd> second = LoadOrbit();
  ASSERT_TRUE(second);
  HookOrbitAd(*second);
  journal.clear();
  second->Show([&](const OrbitReward&) { ++rewards; });
  second.reset();  // the overlay keeps the ad it shows
  overlay().Press(Overlay::kCloseButton);
  Frames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"opened", "impression", "paid EUR 12345", "closed"}));
  EXPECT_EQ(rewards, 1);
}

TEST_F(DesktopAds, OrbitLoadsFailOfflineOrUnconfigured) {
  EXPECT_FALSE(LoadOrbit(""));
  EXPECT_EQ(journal.back(),
            "load error: no rewarded ad unit id given (orbitRewardedUnitId in settings.json)");

  eng::Device::Of(*world).SetInternetReachability(eng::Reachability::NotReachable);
  EXPECT_FALSE(LoadOrbit());
  EXPECT_EQ(journal.back(), "load error: the device is offline");

  ServiceSettings s = DesktopSettings();
  s.orbitAppId.clear();
  Make(s);
  EXPECT_FALSE(LoadOrbit());
  EXPECT_EQ(journal.back(), "load error: no application id set (orbitAppId in settings.json)");

  s = DesktopSettings();
  s.orbitFill = 0;
  Make(s);
  EXPECT_FALSE(LoadOrbit());
  EXPECT_EQ(journal.back(), "load error: no ad to show (no fill)");
}

TEST_F(DesktopAds, ConsentIsNotRequiredUnlessTheSettingsAskForTheForm) {
  auto update = [this] {
    std::string answer = "none";
    consent().RequestConsentInfoUpdate(ConsentRequestParameters{},
                                       [&](const FormError* e) { answer = e ? e->message : "ok"; });
    Frames(1);
    return answer;
  };
  EXPECT_EQ(consent().GetConsentStatus(), ConsentStatus::Unknown);
  EXPECT_EQ(update(), "ok");
  EXPECT_EQ(consent().GetConsentStatus(), ConsentStatus::NotRequired);
  EXPECT_FALSE(consent().IsConsentFormAvailable());
  std::string loadError;
  consent().LoadConsentForm([&](std::shared_ptr<ConsentForm> f, const FormError* e) {
    EXPECT_FALSE(f);
    loadError = e ? e->message : "";
  });
  Frames(1);
  EXPECT_FALSE(loadError.empty());

  ServiceSettings s = DesktopSettings();
  s.consentShowForm = true;
  Make(s);
  EXPECT_EQ(update(), "ok");
  EXPECT_EQ(consent().GetConsentStatus(), ConsentStatus::Required);
  ASSERT_TRUE(consent().IsConsentFormAvailable());
  std::shared_ptr<ConsentForm> form;
  consent().LoadConsentForm([&](std::shared_ptr<ConsentForm> f, const FormError* e) {
    EXPECT_FALSE(e);
    form = std::move(f);
  });
  Frames(1);
  ASSERT_TRUE(form);
  std::string shown = "not yet";
  form->Show([&](const FormError* e) { shown = e ? e->message : "dismissed"; });
  ASSERT_TRUE(overlay().Active());
  EXPECT_FALSE(overlay().HasCountdown());
  EXPECT_FALSE(overlay().Message().empty());
  ASSERT_EQ(overlay().Buttons().size(), 1u);
  EXPECT_EQ(overlay().Buttons()[0].name, "Accept");
  Seconds(10);  // a form waits for its answer
  EXPECT_TRUE(overlay().Active());
  EXPECT_TRUE(overlay().Press(Overlay::kAcceptButton));
  Frames(1);
  EXPECT_EQ(shown, "dismissed");
  EXPECT_EQ(consent().GetConsentStatus(), ConsentStatus::Obtained);
  // Asking again in the same run keeps the answer.
  EXPECT_EQ(update(), "ok");
  EXPECT_EQ(consent().GetConsentStatus(), ConsentStatus::Obtained);
}

// A real consent form remembers its answer: kept in the data directory, asked again only when
// the debug setting resets it.
TEST_F(DesktopAds, AnAcceptedFormIsRememberedAcrossRunsUntilResetByTheDebugSetting) {
  test::TempDir data;
  ServiceSettings s = DesktopSettings();
  s.consentShowForm = true;
  auto statusAfterUpdate = [this] {
    consent().RequestConsentInfoUpdate(ConsentRequestParameters{}, nullptr);
    Frames(1);
    return consent().GetConsentStatus();
  };
  Make(s, 1, data.Path());
  ASSERT_EQ(statusAfterUpdate(), ConsentStatus::Required);
  std::shared_ptr<ConsentForm> form;
  consent().LoadConsentForm([&](std::shared_ptr<ConsentForm> f, const FormError*) { form = std::move(f); });
  Frames(1);
  ASSERT_TRUE(form);
  form->Show(nullptr);
  ASSERT_TRUE(overlay().Press(Overlay::kAcceptButton));
  Frames(1);
  EXPECT_TRUE(std::filesystem::exists(data.Path() / "consent.json"));

  Make(s, 1, data.Path());  // the next run
  EXPECT_EQ(statusAfterUpdate(), ConsentStatus::Obtained) << "no form to show";

  s.consentReset = true;
  eng::LogCapture logs;
  Make(s, 1, data.Path());
  EXPECT_TRUE(logs.Contains(eng::LogLevel::Info, "consentReset"));
  EXPECT_EQ(statusAfterUpdate(), ConsentStatus::Required);
  EXPECT_FALSE(std::filesystem::exists(data.Path() / "consent.json"));

  // A damaged record asks again, with a warning naming the file; what is no record at all (nested
  // past the JSON limits, too large, a FIFO or a directory in its place) neither blocks nor
  // exhausts anything.
  s.consentReset = false;
  const std::filesystem::path record = data.Path() / "consent.json";
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"not json", [&] { data.Write("consent.json", "{not json"); }},
      {"deep", [&] { data.Write("consent.json", std::string(200000, '[')); }},
      {"large", [&] { data.Write("consent.json", "{\"obtained\": true, \"x\": \"" + std::string(8192, 'x') + "\"}"); }},
      {"fifo", [&] { ASSERT_EQ(mkfifo(record.c_str(), 0600), 0); }},
      {"directory", [&] { std::filesystem::create_directory(record); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(record);
    c.make();
    logs.Clear();
    Make(s, 1, data.Path());
    EXPECT_EQ(statusAfterUpdate(), ConsentStatus::Required);
    EXPECT_TRUE(logs.Contains(eng::LogLevel::Warning, "consent.json"));
  }
}

}  // namespace
