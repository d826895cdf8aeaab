// Settings: settings.json → ServiceSettings. Each key is read on its own, so one bad value
// costs only that value; the file is never rewritten.
// Depends on: services/Settings, core (Log), nlohmann-json.
#include "engine/services/Settings.h"

#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "engine/core/Log.h"

namespace eng::services {
namespace {

using Json = nlohmann::json;

class Reader {
 public:
  Reader(const Json& object, std::string fileName) : object(object), fileName(std::move(fileName)) {}

  void Read(const char* key, std::string& out) { ReadIf(key, out, &Json::is_string, "a string"); }
  void Read(const char* key, bool& out) { ReadIf(key, out, &Json::is_boolean, "true or false"); }
  void Read(const char* key, float& out) { ReadIf(key, out, &Json::is_number, "a number"); }
  void Read(const char* key, double& out) { ReadIf(key, out, &Json::is_number, "a number"); }
  void Read(const char* key, int& out) {
    long long wide = out;
    if (ReadInteger(key, wide, INT32_MIN, INT32_MAX)) out = static_cast<int>(wide);
  }
  void Read(const char* key, long long& out) { ReadInteger(key, out, INT64_MIN, INT64_MAX); }

 private:
  const Json* Find(const char* key) const {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  }
  template <typename T>
  void ReadIf(const char* key, T& out, bool (Json::*accepts)() const noexcept, const char* expected) {
    if (const Json* v = Find(key)) {
      if ((v->*accepts)())
        out = v->template get<T>();
      else
        Bad(key, expected);
    }
  }
  bool ReadInteger(const char* key, long long& out, long long low, long long high) {
    const Json* v = Find(key);
    if (!v) return false;
    // Unsigned values above INT64_MAX and fractions are both wrong here.
    if (v->is_number_integer() && !(v->is_number_unsigned() && v->get<unsigned long long>() > INT64_MAX)) {
      long long value = v->get<long long>();
      if (value >= low && value <= high) {
        out = value;
        return true;
      }
    }
    Bad(key, "a whole number");
    return false;
  }
  void Bad(const char* key, const char* expected) {
    Log::Warning(fileName + ": \"" + key + "\" is not " + expected + "; using its default");
  }

  const Json& object;
  std::string fileName;
};

}  // namespace

ServiceSettings LoadServiceSettings(const std::filesystem::path& dataDir) {
  ServiceSettings s;
  if (dataDir.empty()) return s;
  const std::filesystem::path path = dataDir / "settings.json";
  const std::string name = path.string();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    if (ec) Log::Warning(name + ": cannot be read (" + ec.message() + "); using the default settings");
    return s;
  }
  std::ifstream in;
  if (std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary);
  std::stringstream text;
  if (in) text << in.rdbuf();
  if (!in.is_open() || !in) {
    Log::Warning(name + ": cannot be read; using the default settings");
    return s;
  }
  Json object = Json::parse(text.str(), nullptr, false);
  if (object.is_discarded() || !object.is_object()) {
    Log::Warning(name + (object.is_discarded() ? ": not valid JSON" : ": not a JSON object") +
                 "; using the default settings");
    return s;
  }

  Reader r(object, name);
  r.Read("mediationSdkKey", s.mediationSdkKey);
  r.Read("mediationRewardedUnitId", s.mediationRewardedUnitId);
  r.Read("mediationLoadLatency", s.mediationLoadLatency);
  r.Read("mediationFill", s.mediationFill);
  r.Read("mediationRevenue", s.mediationRevenue);
  r.Read("orbitAppId", s.orbitAppId);
  r.Read("orbitRewardedUnitId", s.orbitRewardedUnitId);
  r.Read("orbitBannerUnitId", s.orbitBannerUnitId);
  r.Read("orbitInterstitialUnitId", s.orbitInterstitialUnitId);
  r.Read("orbitAppOpenUnitId", s.orbitAppOpenUnitId);
  r.Read("orbitLoadLatency", s.orbitLoadLatency);
  r.Read("orbitFill", s.orbitFill);
  r.Read("orbitPaidValue", s.orbitPaidValue);
  r.Read("orbitPaidCurrency", s.orbitPaidCurrency);
  r.Read("videoSeconds", s.videoSeconds);
  r.Read("consentShowForm", s.consentShowForm);
  r.Read("consentDebugGeography", s.consentDebugGeography);
  r.Read("consentTestDeviceId", s.consentTestDeviceId);
  r.Read("consentReset", s.consentReset);
  r.Read("remoteConfigUrl", s.remoteConfigUrl);
  r.Read("remoteConfigConnectTimeout", s.remoteConfigConnectTimeout);
  r.Read("remoteConfigReadTimeout", s.remoteConfigReadTimeout);
  return s;
}

}  // namespace eng::services
