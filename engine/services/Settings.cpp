// Settings: settings.json → ServiceSettings. Each key is read on its own, so one bad value
// costs only that value; the file is never rewritten.
// Depends on: services/Settings, core (Log), nlohmann-json.
#include "engine/services/Settings.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/OutsideData.h"

namespace eng::services {
namespace {

using Json = nlohmann::json;

// Copies single keys of one JSON object into settings fields. A field already holds its default
// when it is passed in and is written only when the value passes the checks, so an absent key
// changes nothing silently and a bad one changes nothing but logs a warning. The type of the field
// picks the overload, since a non-const reference binds to no other arithmetic type.
class Reader {
 public:
  Reader(const Json& object, std::string fileName) : object(object), fileName(std::move(fileName)) {}

  void Read(const char* key, std::string& out) {
    if (const Json* v = Find(key)) {
      if (v->is_string())
        out = v->get<std::string>();
      else
        Bad(key, "is not a string");
    }
  }
  void Read(const char* key, bool& out) {
    if (const Json* v = Find(key)) {
      if (v->is_boolean())
        out = v->get<bool>();
      else
        Bad(key, "is not true or false");
    }
  }
  // Read wide and checked first: narrowing a double beyond the float range is undefined.
  void Read(const char* key, float& out, double low, double high) {
    // Starts from the current value, so when the double overload rejects the key, the default goes
    // to double and back unchanged.
    double wide = out;
    Read(key, wide, low, high);
    out = static_cast<float>(wide);
  }
  void Read(const char* key, double& out, double low, double high) {
    const Json* v = Find(key);
    if (!v) return;
    if (!v->is_number()) return Bad(key, "is not a number");
    const double value = v->get<double>();
    // Written as a negated "inside" test so that a NaN, which fails each comparison, is refused as
    // well. Both ends of the range are allowed.
    if (!(value >= low && value <= high)) return OutOfRange(key, low, high);
    out = value;
  }
  void Read(const char* key, int& out) {
    long long wide = out;
    // The limits passed are those of a 32-bit int, so the cast can't lose anything; 3000000000 is
    // refused and the default stays.
    if (ReadInteger(key, wide, INT32_MIN, INT32_MAX)) out = static_cast<int>(wide);
  }
  // The result can be ignored because ReadInteger writes to the field only on success.
  void Read(const char* key, long long& out, long long low, long long high) { ReadInteger(key, out, low, high); }

 private:
  const Json* Find(const char* key) const {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  }
  // Shared by the int and long long overloads. Returns true only when a value was stored; false
  // covers an absent key as well as a refused one.
  bool ReadInteger(const char* key, long long& out, long long low, long long high) {
    const Json* v = Find(key);
    if (!v) return false;
    // Unsigned values above INT64_MAX and fractions are both wrong here.
    if (!v->is_number_integer() || (v->is_number_unsigned() && v->get<unsigned long long>() > INT64_MAX)) {
      // The test goes by how the number is written: 5.0 is held as a floating-point value and is
      // refused, although it is whole.
      Bad(key, "is not a whole number");
      return false;
    }
    // Fits by now: the check above has turned away unsigned values that would become negative
    // here.
    const long long value = v->get<long long>();
    if (value < low || value > high) {
      // The plain int range is the type's own limit, worded as before.
      if (low == INT32_MIN && high == INT32_MAX)
        Bad(key, "is not a whole number");
      else
        OutOfRange(key, static_cast<double>(low), static_cast<double>(high));
      return false;
    }
    out = value;
    return true;
  }
  void Bad(const char* key, const char* problem) {
    Log::Warning(fileName + ": \"" + key + "\" " + problem + "; using its default");
  }
  void OutOfRange(const char* key, double low, double high) {
    // The stream prints six significant digits by default, so the upper limit of orbitPaidValue
    // appears as 1e+12.
    std::ostringstream range;
    // A lower limit at the bottom of the float range stands for "no lower limit", so the message
    // gives only the upper one: videoSeconds of 700 logs "at most 600".
    if (low <= std::numeric_limits<float>::lowest())
      range << "is out of its range (at most " << high << ")";
    else
      range << "is out of its range (" << low << " to " << high << ")";
    Bad(key, range.str().c_str());
  }

  // A reference, not a copy: the parsed object must outlive the Reader.
  const Json& object;
  std::string fileName;
};

// Ranges of the numeric settings; docs/ARCHITECTURE.md states them.
constexpr double kMaxLatency = 60;        // seconds until a stand-in load answers
constexpr double kMaxRevenue = 1000;      // USD per revenue event
// 1000000 units of 1000000 micros each give 1000000000000, far beyond an int, hence the long long
// overload.
constexpr long long kMaxPaidValue = 1000000000000LL;  // micros (a million units of the currency)
constexpr double kMaxVideoSeconds = 600;
constexpr double kMinTimeout = 0.001;     // seconds; zero would mean no time-out at all
constexpr double kMaxTimeout = 60;

}  // namespace

// Gives usable settings for any text: defaults throughout when it isn't a JSON object, otherwise
// defaults only for the keys that are absent or refused.
ServiceSettings ParseServiceSettings(std::string_view text, const std::string& name) {
  ServiceSettings s;
  std::string error;
  std::optional<Json> parsed = ParseJson(text, JsonLimits{}, error);
  if (!parsed || !parsed->is_object()) {
    // The parser's message exists only when parsing failed; text that parsed to something else
    // gets its own wording.
    Log::Warning(name + (!parsed ? ": " + error : std::string(": not a JSON object")) +
                 "; using the default settings");
    return s;
  }
  // Refers into `parsed`, which lives until the function returns and so outlasts the Reader.
  const Json& object = *parsed;
  // The lowest float, not the lowest double, so a value that passes can still be narrowed: -1 is
  // accepted for videoSeconds, -1e39 is refused.
  const double lowest = std::numeric_limits<float>::lowest();
  Reader r(object, name);
  r.Read("mediationSdkKey", s.mediationSdkKey);
  r.Read("mediationRewardedUnitId", s.mediationRewardedUnitId);
  r.Read("mediationLoadLatency", s.mediationLoadLatency, 0, kMaxLatency);
  // A chance, so 0 and 1 are both valid: no load delivers an ad, or each one does.
  r.Read("mediationFill", s.mediationFill, 0, 1);
  r.Read("mediationRevenue", s.mediationRevenue, 0, kMaxRevenue);
  r.Read("orbitAppId", s.orbitAppId);
  r.Read("orbitRewardedUnitId", s.orbitRewardedUnitId);
  r.Read("orbitBannerUnitId", s.orbitBannerUnitId);
  r.Read("orbitInterstitialUnitId", s.orbitInterstitialUnitId);
  r.Read("orbitAppOpenUnitId", s.orbitAppOpenUnitId);
  r.Read("orbitLoadLatency", s.orbitLoadLatency, 0, kMaxLatency);
  r.Read("orbitFill", s.orbitFill, 0, 1);
  r.Read("orbitPaidValue", s.orbitPaidValue, 0, kMaxPaidValue);
  r.Read("orbitPaidCurrency", s.orbitPaidCurrency);
  // 0 or less plays one frame and rewards.
  r.Read("videoSeconds", s.videoSeconds, lowest, kMaxVideoSeconds);
  r.Read("consentShowForm", s.consentShowForm);
  r.Read("consentDebugGeography", s.consentDebugGeography);
  r.Read("consentTestDeviceId", s.consentTestDeviceId);
  r.Read("consentReset", s.consentReset);
  r.Read("remoteConfigUrl", s.remoteConfigUrl);
  // A 0 in the file is refused with a warning and the 5 s default stays.
  r.Read("remoteConfigConnectTimeout", s.remoteConfigConnectTimeout, kMinTimeout, kMaxTimeout);
  r.Read("remoteConfigReadTimeout", s.remoteConfigReadTimeout, kMinTimeout, kMaxTimeout);
  return s;
}

// A missing file is a normal start and gives the defaults silently; a file that is there but can't
// be read gives them with a warning.
ServiceSettings LoadServiceSettings(const std::filesystem::path& dataDir) {
  // Without this check an empty directory would make the path just "settings.json", looked up in
  // the working directory.
  if (dataDir.empty()) return {};
  const std::filesystem::path path = dataDir / "settings.json";
  // The full path, which opens each warning about this file, including those for single keys.
  const std::string name = path.string();
  std::string text, error;
  switch (ReadRegularFile(path, kMaxSettingsBytes, text, error)) {
    case ReadStatus::Missing:
      return {};
    case ReadStatus::Failed:
      Log::Warning(name + ": cannot be read (" + error + "); using the default settings");
      return {};
    case ReadStatus::Ok:
      break;
  }
  return ParseServiceSettings(text, name);
}

}  // namespace eng::services
