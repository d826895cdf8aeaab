// Test support for the advertising subsystem: scriptable fakes of the ad networks, the
// consent form, analytics and attribution, and a harness that installs them into a World and
// drives a rewarded video to its reward.
//
// Every call a fake receives is recorded (name, argument, scaled world time). Nothing ever
// completes by itself: the test says when an initialisation, a load, a show, a reward or a
// consent step completes, and how (fill, failure with its error code name or message, the
// adapter map, the consent status). Each completion or event a fake raises is posted with
// World::Post, so it reaches the game at the start of the next frame, as the desktop
// implementations' do.
// Depends on: engine core (World), engine/services.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/World.h"
#include "engine/services/Services.h"

namespace test {

// The calls a fake received, in order.
class CallLog {
 public:
  struct Call {
    std::string name;
    std::string arg;
    double time = 0;  // scaled world time of the call
  };
  void Record(eng::World& world, std::string name, std::string arg = {});
  int Count(std::string_view name) const;
  std::vector<Call> Of(std::string_view name) const;
  const std::vector<Call>& All() const { return calls; }
  void Clear() { calls.clear(); }

 private:
  std::vector<Call> calls;
};

// ---------------------------------------------------------------------------------------------
class FakeMediation : public eng::services::MediationNetwork {
 public:
  explicit FakeMediation(eng::World& world) : world(world) {}

  void SetHasUserConsent(bool consent) override;
  void SetSdkKey(const std::string& key) override;
  void InitializeSdk() override;
  bool IsRewardedAdReady(const std::string& unitId) override;
  void LoadRewardedAd(const std::string& unitId) override;
  void ShowRewardedAd(const std::string& unitId) override;

  // ---- scripting (each raises its event at the next frame) ----
  // The SDK reports its initialisation.
  void CompleteInitialization();
  // The oldest pending load delivers an ad (the unit becomes ready); false when none is pending.
  bool CompleteLoad();
  // The oldest pending load fails with this error code name.
  bool FailLoad(const std::string& codeName = "NoFill");
  // The video being shown fails to display (it stops showing).
  bool FailDisplay(const std::string& codeName = "AdDisplayFailed");
  bool Click();
  // The viewer earns the reward of the video being shown (it keeps showing until Hide).
  bool Reward(eng::services::MediationReward reward = {"coins", 1});
  // The video being shown is closed.
  bool Hide();
  // A revenue report for `unitId`.
  void PayRevenue(const std::string& unitId, const eng::services::MediationAdInfo& info);

  // ---- state ----
  CallLog calls;
  std::optional<bool> consent;  // the last consent declared
  std::string sdkKey;
  std::set<std::string> readyUnits;
  std::deque<std::string> pendingLoads;  // units, oldest first
  std::optional<std::string> showingUnit;
  bool initializationReported = false;
  // Ad info every event carries (the unit id is filled in per event).
  eng::services::MediationAdInfo adInfo{"", "REWARDED", "FakeNetwork", 0.02};

 private:
  eng::services::MediationAdInfo InfoFor(const std::string& unitId) const;
  eng::World& world;
};

// ---------------------------------------------------------------------------------------------
class FakeRewardedAd : public eng::services::RewardedAd, public std::enable_shared_from_this<FakeRewardedAd> {
 public:
  FakeRewardedAd(eng::World& world, std::string unitId) : unitId(std::move(unitId)), world(world) {}

  bool CanShowAd() const override { return canShow && !destroyed; }
  // Shows the ad once; an ad that cannot show reports the failure at the next frame, as a
  // network does for an ad already shown or too old.
  void Show(std::function<void(const eng::services::OrbitReward&)> onReward) override;
  void Destroy() override;

  // ---- scripting (each raises its event at the next frame) ----
  void Open();
  void RecordImpression();
  void Click();
  // Runs the reward callback of the current show; false when the ad is not showing.
  bool Reward(eng::services::OrbitReward reward = {"coins", 1});
  // Closes the show (the ad stays spent).
  bool Close();
  void FailShow(const std::string& message);
  void Pay(eng::services::AdValue value);
  // The ad expires while held.
  void Expire() { canShow = false; }

  const std::string unitId;
  int showCount = 0;
  bool showing = false;
  bool destroyed = false;

 private:
  bool canShow = true;
  std::function<void(const eng::services::OrbitReward&)> rewardCallback;
  eng::World& world;
};

class FakeOrbit : public eng::services::OrbitNetwork {
 public:
  explicit FakeOrbit(eng::World& world) : world(world) {}

  void Initialize(std::function<void(const eng::services::InitializationStatus&)> completion) override;
  void LoadRewardedAd(
      const std::string& unitId, const eng::services::AdRequest& request,
      std::function<void(std::shared_ptr<eng::services::RewardedAd>, const eng::services::LoadAdError*)>
          completion) override;

  // An adapter map of one ready "OrbitAds" adapter, the network's own.
  static eng::services::InitializationStatus ReadyStatus();

  // ---- scripting (each completion runs at the next frame) ----
  // Completes every pending initialisation with `status`; the number completed.
  int CompleteInitialization(const eng::services::InitializationStatus& status = ReadyStatus());
  // The oldest pending load delivers an ad (returned), fails with `message`, or delivers
  // neither. Null / false when no load is pending.
  std::shared_ptr<FakeRewardedAd> CompleteLoad();
  bool FailLoad(const std::string& message = "No fill.");
  bool CompleteLoadEmpty();

  // The ad being shown, if any.
  std::shared_ptr<FakeRewardedAd> Showing() const;

  CallLog calls;
  int PendingInitializations() const { return static_cast<int>(pendingInits.size()); }
  int PendingLoads() const { return static_cast<int>(pendingLoads.size()); }
  std::vector<std::shared_ptr<FakeRewardedAd>> ads;  // every ad delivered, oldest first

 private:
  struct PendingLoad {
    std::string unitId;
    std::function<void(std::shared_ptr<eng::services::RewardedAd>, const eng::services::LoadAdError*)>
        completion;
  };
  std::optional<PendingLoad> TakeLoad();
  std::vector<std::function<void(const eng::services::InitializationStatus&)>> pendingInits;
  std::deque<PendingLoad> pendingLoads;
  eng::World& world;
};

// ---------------------------------------------------------------------------------------------
class FakeConsentForm : public eng::services::ConsentForm {
 public:
  explicit FakeConsentForm(eng::World& world) : world(world) {}
  void Show(std::function<void(const eng::services::FormError*)> completion) override;

  // The shown form is dismissed (no error) or fails with `error`; false when not showing.
  bool Dismiss();
  bool FailShow(eng::services::FormError error);

  int showCount = 0;
  bool showing = false;

 private:
  std::function<void(const eng::services::FormError*)> pending;
  eng::World& world;
};

class FakeConsent : public eng::services::ConsentSdk {
 public:
  explicit FakeConsent(eng::World& world) : world(world) {}

  void RequestConsentInfoUpdate(const eng::services::ConsentRequestParameters& parameters,
                                std::function<void(const eng::services::FormError*)> completion) override;
  bool IsConsentFormAvailable() const override { return formAvailable; }
  eng::services::ConsentStatus GetConsentStatus() const override { return status; }
  void LoadConsentForm(
      std::function<void(std::shared_ptr<eng::services::ConsentForm>, const eng::services::FormError*)>
          completion) override;

  // ---- scripting (each completion runs at the next frame) ----
  bool CompleteUpdate();
  bool FailUpdate(eng::services::FormError error);
  // The oldest pending form load delivers a form (returned) or fails.
  std::shared_ptr<FakeConsentForm> CompleteFormLoad();
  bool FailFormLoad(eng::services::FormError error);

  CallLog calls;
  std::vector<eng::services::ConsentRequestParameters> requests;
  std::vector<std::shared_ptr<FakeConsentForm>> forms;  // every form delivered
  bool formAvailable = true;
  eng::services::ConsentStatus status = eng::services::ConsentStatus::Required;
  int PendingFormLoads() const { return static_cast<int>(pendingLoads.size()); }

 private:
  std::deque<std::function<void(const eng::services::FormError*)>> pendingUpdates;
  std::deque<
      std::function<void(std::shared_ptr<eng::services::ConsentForm>, const eng::services::FormError*)>>
      pendingLoads;
  eng::World& world;
};

// ---------------------------------------------------------------------------------------------
class FakeAnalytics : public eng::services::Analytics {
 public:
  struct LoggedEvent {
    std::string name;
    std::vector<eng::services::AnalyticsParameter> parameters;
  };
  void LogEvent(const std::string& name,
                const std::vector<eng::services::AnalyticsParameter>& parameters) override {
    events.push_back({name, parameters});
  }
  std::vector<LoggedEvent> events;
};

class FakeAttribution : public eng::services::Attribution {
 public:
  void TrackAdRevenue(const eng::services::AdRevenueReport& report) override { reports.push_back(report); }
  std::vector<eng::services::AdRevenueReport> reports;
};

// ---------------------------------------------------------------------------------------------
// Installs the fakes into `world` and makes the device reachable with 2048 MB of memory.
// Create it before the scene holding the ad manager runs its first frame.
class AdsHarness {
 public:
  explicit AdsHarness(eng::World& world);

  FakeMediation& mediation;
  FakeOrbit& orbit;
  FakeConsent& consent;
  FakeAnalytics& analytics;
  FakeAttribution& attribution;

  // The settings it installs (tests may change them before the manager is created).
  static constexpr const char* kSdkKey = "test-sdk-key";
  static constexpr const char* kRewardedUnit = "test-rewarded-unit";
  static constexpr const char* kOrbitRewardedUnit = "test-orbit-rewarded-unit";
  static constexpr const char* kOrbitAppId = "test-orbit-app-id";

  // Brings the mediation network up (SDK initialised, first rewarded ad loaded), stepping the
  // world as needed, so that the next rewarded request shows at once.
  void ReadyMediation();
  // Completes the video being shown with its reward (reward, then hidden) and steps one
  // frame, so the grant has run. False when no video is showing.
  bool EarnReward();

 private:
  eng::World& world;
};

}  // namespace test
