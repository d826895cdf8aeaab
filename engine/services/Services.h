// Services: the platform SDKs the advertising subsystem talks to, as interfaces: the ad
// mediation network, the second ad network with its consent form, analytics, attribution
// and the remote configuration service. One set per World, reached with Services::Of(world).
// Until something is installed each service is inert (accepts every call, never completes),
// so a scene with the ad manager runs anywhere. The app installs the desktop stand-ins; tests
// install the scriptable fakes of tests/support.
//
// Threading: implementations deliver every completion and event on the main thread, by
// posting it to the World's queue (World::Post), so it runs at the start of a later frame.
// Depends on: core (World, Event).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Event.h"

namespace eng {
class World;
}

namespace eng::services {

// ---------------------------------------------------------------------------------------------
// Settings (settings.json in the data directory). Account keys and unit ids are never built in
// and never logged; an empty one leaves its network off.
struct ServiceSettings {
  // Mediation network.
  std::string mediationSdkKey;
  std::string mediationRewardedUnitId;
  float mediationLoadLatency = 1.0f;  // seconds of real time until a load completes
  float mediationFill = 1.0f;         // chance that a load delivers an ad
  double mediationRevenue = 0.01;     // value of each revenue event, in USD
  // Second network.
  std::string orbitAppId;
  std::string orbitRewardedUnitId;
  std::string orbitBannerUnitId;
  std::string orbitInterstitialUnitId;
  std::string orbitAppOpenUnitId;
  float orbitLoadLatency = 1.0f;
  float orbitFill = 1.0f;
  long long orbitPaidValue = 10000;  // micros of the currency
  std::string orbitPaidCurrency = "USD";
  // The stand-in video: seconds until the reward.
  float videoSeconds = 5.0f;
  // Consent form of the second network.
  bool consentShowForm = false;      // desktop: the form is required and shows as an overlay
  int consentDebugGeography = 1;     // the value the consent flow sends (1: the EEA)
  std::string consentTestDeviceId;   // a hashed test-device id; empty sends none
  bool consentReset = false;         // debug: forget the stored answer, so the form shows again
  // Remote configuration.
  std::string remoteConfigUrl;
  float remoteConfigConnectTimeout = 5.0f;  // seconds
  float remoteConfigReadTimeout = 5.0f;     // seconds
};

// ---------------------------------------------------------------------------------------------
// Mediation network.
struct MediationAdInfo {
  std::string adUnitIdentifier;
  std::string adFormat;
  std::string networkName;
  double revenue = 0;
};
struct MediationErrorInfo {
  int code = 0;
  std::string codeName;  // the enumeration name of the error code, as logged
  std::string message;
};
struct MediationReward {
  std::string label;
  int amount = 0;
};
struct MediationSdkConfiguration {};

class MediationNetwork {
 public:
  virtual ~MediationNetwork() = default;
  virtual void SetHasUserConsent(bool consent) = 0;
  virtual void SetSdkKey(const std::string& key) = 0;
  virtual void InitializeSdk() = 0;
  virtual bool IsRewardedAdReady(const std::string& unitId) = 0;
  virtual void LoadRewardedAd(const std::string& unitId) = 0;
  virtual void ShowRewardedAd(const std::string& unitId) = 0;

  // Raised on the main thread. The first argument of the rewarded events is the unit id.
  Event<const MediationSdkConfiguration&> OnSdkInitializedEvent;
  Event<const std::string&, const MediationAdInfo&> OnRewardedAdLoadedEvent;
  Event<const std::string&, const MediationErrorInfo&> OnRewardedAdLoadFailedEvent;
  Event<const std::string&, const MediationErrorInfo&, const MediationAdInfo&> OnRewardedAdDisplayFailedEvent;
  Event<const std::string&, const MediationAdInfo&> OnRewardedAdClickedEvent;
  Event<const std::string&, const MediationAdInfo&> OnRewardedAdHiddenEvent;
  Event<const std::string&, const MediationReward&, const MediationAdInfo&> OnRewardedAdReceivedRewardEvent;
  Event<const std::string&, const MediationAdInfo&> OnRewardedAdRevenuePaidEvent;
};

// ---------------------------------------------------------------------------------------------
// Second network.
enum class AdapterState { NotReady = 0, Ready = 1 };
struct AdapterStatus {
  AdapterState initializationState = AdapterState::NotReady;
  std::string description;
};
// The adapter status map, in the network's own order: adapter class name → status.
struct InitializationStatus {
  std::vector<std::pair<std::string, AdapterStatus>> adapterStatusMap;
};
struct AdError {
  std::string message;
};
struct LoadAdError {
  std::string message;
};
struct AdValue {
  std::string currencyCode;
  long long value = 0;
};
struct AdRequest {};
struct OrbitReward {
  std::string type;
  double amount = 0;
};

// A loaded rewarded ad of the second network.
class RewardedAd {
 public:
  virtual ~RewardedAd() = default;
  virtual bool CanShowAd() const = 0;
  // Shows the ad; `onReward` runs (on the main thread) when the viewer earns the reward.
  virtual void Show(std::function<void(const OrbitReward&)> onReward) = 0;
  virtual void Destroy() = 0;

  Event<> OnAdFullScreenContentOpened;
  Event<> OnAdFullScreenContentClosed;
  Event<> OnAdImpressionRecorded;
  Event<> OnAdClicked;
  Event<const AdError&> OnAdFullScreenContentFailed;
  Event<const AdValue&> OnAdPaid;
};

class OrbitNetwork {
 public:
  virtual ~OrbitNetwork() = default;
  virtual void Initialize(std::function<void(const InitializationStatus&)> completion) = 0;
  // The completion gets the ad, or none and an error, or neither.
  virtual void LoadRewardedAd(const std::string& unitId, const AdRequest& request,
                              std::function<void(std::shared_ptr<RewardedAd>, const LoadAdError*)> completion) = 0;
};

// ---------------------------------------------------------------------------------------------
// Consent form of the second network.
struct FormError {
  int errorCode = 0;
  std::string message;
};
enum class ConsentStatus { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };
enum class DebugGeography { Disabled = 0, EEA = 1, NotEEA = 2, RegulatedUSState = 3, Other = 4 };
struct ConsentDebugSettings {
  DebugGeography debugGeography = DebugGeography::Disabled;
  std::vector<std::string> testDeviceHashedIds;
};
struct ConsentRequestParameters {
  bool tagForUnderAgeOfConsent = false;
  ConsentDebugSettings consentDebugSettings;
};

class ConsentForm {
 public:
  virtual ~ConsentForm() = default;
  // The completion gets a form error, or none once the form was dismissed.
  virtual void Show(std::function<void(const FormError*)> completion) = 0;
};

class ConsentSdk {
 public:
  virtual ~ConsentSdk() = default;
  virtual void RequestConsentInfoUpdate(const ConsentRequestParameters& parameters,
                                        std::function<void(const FormError*)> completion) = 0;
  virtual bool IsConsentFormAvailable() const = 0;
  virtual ConsentStatus GetConsentStatus() const = 0;
  virtual void LoadConsentForm(std::function<void(std::shared_ptr<ConsentForm>, const FormError*)> completion) = 0;
};

// ---------------------------------------------------------------------------------------------
// Analytics and attribution.
struct AnalyticsParameter {
  std::string name;
  std::variant<std::string, double, long long> value;
};

class Analytics {
 public:
  virtual ~Analytics() = default;
  virtual void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) = 0;
};

struct AdRevenueReport {
  std::string networkName;
  int mediationNetworkType = 0;
  double revenue = 0;
  std::string currency;
  std::vector<std::pair<std::string, std::string>> extras;  // in the order given
};

class Attribution {
 public:
  virtual ~Attribution() = default;
  virtual void TrackAdRevenue(const AdRevenueReport& report) = 0;
};

// ---------------------------------------------------------------------------------------------
// Remote configuration.
enum class ConfigOrigin { Default = 0, Cached = 1, Remote = 2 };

struct ConfigResponse {
  int origin = 0;         // a ConfigOrigin value
  int requestStatus = 0;  // 0 success, 1 failed, 2 pending
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct UserAttributes {};
struct AppAttributes {};

// The fetched application configuration: typed reads with a default for an absent key, or one
// of another type (or a number beyond the float range), which also logs a warning naming the key.
// Moving it moves the tree and costs nothing; a copy copies the tree.
class AppConfig {
 public:
  AppConfig();
  ~AppConfig();
  AppConfig(const AppConfig& other);
  AppConfig& operator=(const AppConfig& other);
  AppConfig(AppConfig&& other) noexcept;
  AppConfig& operator=(AppConfig&& other) noexcept;

  // Replaces the values with a JSON object's members; false (and nothing changes) for text
  // that is not a JSON object, or one nested deeper than 64 levels, with the reason in `error`.
  bool SetFromJson(std::string_view text, std::string* error = nullptr);
  void Clear();
  bool HasKey(const std::string& key) const;
  bool GetBool(const std::string& key, bool defaultValue) const;
  float GetFloat(const std::string& key, float defaultValue) const;
  std::string GetString(const std::string& key, const std::string& defaultValue) const;

 private:
  struct Values;
  const nlohmann::json* Find(const std::string& key) const;
  std::unique_ptr<Values> values;
};

class RemoteConfig {
 public:
  virtual ~RemoteConfig() = default;
  // The services initialisation: the completion gets an error message, or none on success.
  virtual void InitializeServices(std::function<void(const std::string* error)> completion) = 0;
  virtual void FetchConfigs(const UserAttributes& user, const AppAttributes& app) = 0;
  // The values of the last completed fetch.
  virtual const AppConfig& appConfig() const = 0;

  // Raised on the main thread for every completed fetch.
  Event<const ConfigResponse&> FetchCompleted;
};

// ---------------------------------------------------------------------------------------------
class Services {
 public:
  static Services& Of(World& world);

  MediationNetwork& mediation();
  OrbitNetwork& orbit();
  ConsentSdk& consent();
  Analytics& analytics();
  Attribution& attribution();
  RemoteConfig& remoteConfig();

  void Install(std::unique_ptr<MediationNetwork> service) { mediationService = std::move(service); }
  void Install(std::unique_ptr<OrbitNetwork> service) { orbitService = std::move(service); }
  void Install(std::unique_ptr<ConsentSdk> service) { consentService = std::move(service); }
  void Install(std::unique_ptr<Analytics> service) { analyticsService = std::move(service); }
  void Install(std::unique_ptr<Attribution> service) { attributionService = std::move(service); }
  void Install(std::unique_ptr<RemoteConfig> service) { remoteConfigService = std::move(service); }

  const ServiceSettings& settings() const { return serviceSettings; }
  void SetSettings(ServiceSettings settings) { serviceSettings = std::move(settings); }

 private:
  ServiceSettings serviceSettings;
  std::unique_ptr<MediationNetwork> mediationService;
  std::unique_ptr<OrbitNetwork> orbitService;
  std::unique_ptr<ConsentSdk> consentService;
  std::unique_ptr<Analytics> analyticsService;
  std::unique_ptr<Attribution> attributionService;
  std::unique_ptr<RemoteConfig> remoteConfigService;
};

}  // namespace eng::services
