// Services: the per-World holder, the inert stand-ins used until something is installed, and
// the fetched application configuration.
// Depends on: core (World, WorldSystem, Log), services/Services, nlohmann-json.
#include "engine/services/Services.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/OutsideData.h"
#include "engine/core/World.h"

namespace eng::services {
namespace {

// Registered with the World as a system, so the World reaches its set of services through
// GetSystem and AddSystem; it has no behaviour of its own.
class ServicesHolder : public WorldSystem {
 public:
  Services services;
};

// Inert services: every call is accepted and nothing ever completes, as with an SDK that is
// present but never answers.
class InertMediation : public MediationNetwork {
 public:
  // None of these calls raises an event, so a caller that waits for OnSdkInitializedEvent keeps
  // waiting.
  void SetHasUserConsent(bool) override {}
  void SetSdkKey(const std::string&) override {}
  void InitializeSdk() override {}
  // Matches LoadRewardedAd, which loads nothing: a caller that checks readiness before showing
  // never reaches ShowRewardedAd.
  bool IsRewardedAdReady(const std::string&) override { return false; }
  void LoadRewardedAd(const std::string&) override {}
  void ShowRewardedAd(const std::string&) override {}
};

// Both completions are dropped without being run, so code that continues inside them never goes on
// and must not hold up the game for it.
class InertOrbit : public OrbitNetwork {
 public:
  void Initialize(std::function<void(const InitializationStatus&)>) override {}
  void LoadRewardedAd(const std::string&, const AdRequest&,
                      std::function<void(std::shared_ptr<RewardedAd>, const LoadAdError*)>) override {}
};

class InertConsent : public ConsentSdk {
 public:
  void RequestConsentInfoUpdate(const ConsentRequestParameters&, std::function<void(const FormError*)>) override {}
  bool IsConsentFormAvailable() const override { return false; }
  // Unknown fits a status request that is never answered; NotRequired or Obtained would tell the
  // caller something no service has decided.
  ConsentStatus GetConsentStatus() const override { return ConsentStatus::Unknown; }
  void LoadConsentForm(std::function<void(std::shared_ptr<ConsentForm>, const FormError*)>) override {}
};

class InertAnalytics : public Analytics {
 public:
  void LogEvent(const std::string&, const std::vector<AnalyticsParameter>&) override {}
};

class InertAttribution : public Attribution {
 public:
  void TrackAdRevenue(const AdRevenueReport&) override {}
};

// Its config stays empty, so each typed read gives the caller's default without a warning, and
// FetchConfigs raises no FetchCompleted.
class InertRemoteConfig : public RemoteConfig {
 public:
  void InitializeServices(std::function<void(const std::string*)>) override {}
  void FetchConfigs(const UserAttributes&, const AppAttributes&) override {}
  const AppConfig& appConfig() const override { return config; }

 private:
  AppConfig config;
};

// Fills an empty slot on first access, so the accessors can return a reference and callers need no
// null check. The slot owns the object, and a later Install destroys it together with its event
// subscriptions. Install a service before taking a reference to it or subscribing to its events. T
// and Inert are both named at the call because Inert appears in no parameter and can't be deduced.
template <typename T, typename Inert>
T& OrInert(std::unique_ptr<T>& slot) {
  if (!slot) slot = std::make_unique<Inert>();
  return *slot;
}

}  // namespace

// Creates the set on the first request for this World; later calls find the same holder, so what
// one caller installs is what the others get.
Services& Services::Of(World& world) {
  ServicesHolder* holder = world.GetSystem<ServicesHolder>();
  if (!holder) holder = world.AddSystem<ServicesHolder>();
  return holder->services;
}

MediationNetwork& Services::mediation() { return OrInert<MediationNetwork, InertMediation>(mediationService); }
OrbitNetwork& Services::orbit() { return OrInert<OrbitNetwork, InertOrbit>(orbitService); }
ConsentSdk& Services::consent() { return OrInert<ConsentSdk, InertConsent>(consentService); }
Analytics& Services::analytics() { return OrInert<Analytics, InertAnalytics>(analyticsService); }
Attribution& Services::attribution() { return OrInert<Attribution, InertAttribution>(attributionService); }
RemoteConfig& Services::remoteConfig() { return OrInert<RemoteConfig, InertRemoteConfig>(remoteConfigService); }

// ---- AppConfig ----

struct AppConfig::Values {
  // An object from the start and after each change: SetFromJson refuses other kinds of JSON and
  // Clear puts back an empty object.
  nlohmann::json object = nlohmann::json::object();
};

AppConfig::AppConfig() : values(std::make_unique<Values>()) {}
// Defaulted here and not in the header, because unique_ptr can only delete Values where the type
// is complete.
AppConfig::~AppConfig() = default;
// Copies the whole tree, so the two configs share nothing. A moved-from source has a null pointer
// and gives an empty tree.
AppConfig::AppConfig(const AppConfig& other)
    : values(other.values ? std::make_unique<Values>(*other.values) : std::make_unique<Values>()) {}
AppConfig& AppConfig::operator=(const AppConfig& other) {
  // The temporary is an rvalue, so this picks the move assignment and doesn't recurse. The copy is
  // finished before the old tree is released, so an exception while copying leaves this config as
  // it was.
  if (this != &other) *this = AppConfig(other);
  return *this;
}
// A moved-from config holds no tree and reads as empty.
AppConfig::AppConfig(AppConfig&& other) noexcept = default;
AppConfig& AppConfig::operator=(AppConfig&& other) noexcept = default;

// Parses into a local first and touches the stored tree only after both checks pass, so a bad
// answer keeps the earlier values. Success replaces the whole tree: keys missing from the new text
// are gone, not merged.
bool AppConfig::SetFromJson(std::string_view text, std::string* error) {
  std::string problem;
  std::optional<nlohmann::json> parsed = ParseJson(text, JsonLimits{}, problem);
  if (!parsed) {
    if (error) *error = problem;
    return false;
  }
  // Valid JSON can still be an array or a plain value; [1, 2] parses but has no keys to look up.
  if (!parsed->is_object()) {
    if (error) *error = "not a JSON object";
    return false;
  }
  // A moved-from config has lost its Values and needs new ones before it can be filled again.
  if (!values) values = std::make_unique<Values>();
  values->object = std::move(*parsed);
  return true;
}

void AppConfig::Clear() {
  // With no tree the config already reads as empty, so there is nothing to allocate.
  if (values) values->object = nlohmann::json::object();
}

namespace {

// A present key of the wrong type or range is bad remote input: the line names the key and the
// problem, never the value (remote text stays out of the log).
void WarnBadValue(const std::string& key, const char* problem) {
  Log::Warning("Remote configuration: \"" + key + "\" " + problem + "; using the default");
}

}  // namespace

// Returns a pointer into the tree, good only until the config is next set, cleared, assigned or
// destroyed; the getters copy the value out before returning. Null means the key is absent, which
// the getters treat as normal and don't log.
const nlohmann::json* AppConfig::Find(const std::string& key) const {
  if (!values) return nullptr;
  auto it = values->object.find(key);
  return it == values->object.end() ? nullptr : &*it;
}

// Looks at presence only: for {"a": null} this is true, while a typed read of "a" warns and
// returns the default.
bool AppConfig::HasKey(const std::string& key) const { return Find(key) != nullptr; }

bool AppConfig::GetBool(const std::string& key, bool defaultValue) const {
  const nlohmann::json* v = Find(key);
  if (!v) return defaultValue;
  // No conversion takes place: 1 and "true" are refused like any other wrong type.
  if (v->is_boolean()) return v->get<bool>();
  WarnBadValue(key, "is not a bool");
  return defaultValue;
}

float AppConfig::GetFloat(const std::string& key, float defaultValue) const {
  const nlohmann::json* v = Find(key);
  if (!v) return defaultValue;
  // Whole numbers pass too, so 3 reads as 3.0f.
  if (!v->is_number()) {
    WarnBadValue(key, "is not a number");
    return defaultValue;
  }
  // Read wide: narrowing a double beyond the float range is undefined.
  const double value = v->get<double>();
  // For example 1e39 is a finite double but lies above the largest float, about 3.4e38, so the
  // default is returned.
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
    WarnBadValue(key, "is out of the float range");
    return defaultValue;
  }
  return static_cast<float>(value);
}

std::string AppConfig::GetString(const std::string& key, const std::string& defaultValue) const {
  const nlohmann::json* v = Find(key);
  if (!v) return defaultValue;
  if (v->is_string()) return v->get<std::string>();
  WarnBadValue(key, "is not a string");
  return defaultValue;
}

}  // namespace eng::services
