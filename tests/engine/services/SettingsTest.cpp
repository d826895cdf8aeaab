// Tests for settings.json: values read over the defaults, and a missing, unreadable, non-JSON
// or partly wrong file giving the defaults for what is bad, with a line naming file and key
// but never a value.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/services/Settings.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::LogCapture;
using eng::LogLevel;
using eng::services::LoadServiceSettings;
using eng::services::ServiceSettings;

// Each row pairs one settings.json with the outcome that loading it must give, and the loop in the
// first test treats all rows alike: write the file, load it, run the row's check, then compare the
// log with the row's warnings. The number of log lines must equal the number of fragments, so a
// row with no warnings also proves that the load was silent.
struct SettingsCase {
  const char* name;
  // No value and an empty string are different cases here: the first must load silently, while an
  // empty file must warn that it is not valid JSON.
  std::optional<std::string> file;    // none: no settings.json
  std::vector<std::string> warnings;  // fragments of the one expected warning per entry (after the file name)
  std::function<void(const ServiceSettings&)> check;
};

// Compares with a freshly built ServiceSettings, so most rows need not repeat the default numbers.
// It leaves out orbitAppId, orbitPaidCurrency and consentTestDeviceId, and the wrong-typed row
// depends on that: it loads a good orbitAppId and still calls this function.
void ExpectDefaults(const ServiceSettings& s) {
  const ServiceSettings d;
  EXPECT_EQ(s.mediationSdkKey, d.mediationSdkKey);
  EXPECT_EQ(s.remoteConfigUrl, d.remoteConfigUrl);
  EXPECT_FLOAT_EQ(s.videoSeconds, d.videoSeconds);
  EXPECT_EQ(s.consentShowForm, d.consentShowForm);
  EXPECT_EQ(s.consentDebugGeography, d.consentDebugGeography);
  EXPECT_EQ(s.orbitPaidValue, d.orbitPaidValue);
  EXPECT_FLOAT_EQ(s.remoteConfigReadTimeout, d.remoteConfigReadTimeout);
  EXPECT_FLOAT_EQ(s.remoteConfigConnectTimeout, d.remoteConfigConnectTimeout);
  EXPECT_FLOAT_EQ(s.mediationLoadLatency, d.mediationLoadLatency);
  EXPECT_FLOAT_EQ(s.orbitLoadLatency, d.orbitLoadLatency);
  EXPECT_FLOAT_EQ(s.mediationFill, d.mediationFill);
  EXPECT_FLOAT_EQ(s.orbitFill, d.orbitFill);
  EXPECT_DOUBLE_EQ(s.mediationRevenue, d.mediationRevenue);
}

TEST(SettingsTest, LoadsOverDefaultsAndLogsWhatIsBad) {
  const std::vector<SettingsCase> cases = {
      {.name = "missing file", .file = std::nullopt, .warnings = {}, .check = ExpectDefaults},
      {.name = "every type read",
       .file = R"({"mediationSdkKey": "SECRET-key-1", "mediationFill": 0.5, "mediationRevenue": 0.25,
           "orbitPaidValue": 123456789012, "orbitPaidCurrency": "EUR", "videoSeconds": 2,
           "consentShowForm": true, "consentDebugGeography": 2, "consentTestDeviceId": "SECRET-device",
           "remoteConfigUrl": "https://config.example/skorva?key=SECRET-q",
           "remoteConfigConnectTimeout": 0.3, "remoteConfigReadTimeout": 1.5, "someOtherKey": 1})",
       .warnings = {},
       .check =
           [](const ServiceSettings& s) {
             // This row also holds a key that ServiceSettings does not use, someOtherKey, and
             // expects no warning, so unknown keys are ignored silently.
             EXPECT_EQ(s.mediationSdkKey, "SECRET-key-1");
             EXPECT_FLOAT_EQ(s.mediationFill, 0.5f);
             EXPECT_DOUBLE_EQ(s.mediationRevenue, 0.25);
             // 123456789012 is far above the 32-bit maximum of 2147483647, so this fails if the
             // value passes through a 32-bit integer on its way in.
             EXPECT_EQ(s.orbitPaidValue, 123456789012LL);
             EXPECT_EQ(s.orbitPaidCurrency, "EUR");
             EXPECT_FLOAT_EQ(s.videoSeconds, 2.0f);  // a whole number is a number
             EXPECT_TRUE(s.consentShowForm);
             EXPECT_EQ(s.consentDebugGeography, 2);
             EXPECT_EQ(s.consentTestDeviceId, "SECRET-device");
             EXPECT_EQ(s.remoteConfigUrl, "https://config.example/skorva?key=SECRET-q");
             EXPECT_FLOAT_EQ(s.remoteConfigConnectTimeout, 0.3f);
             EXPECT_FLOAT_EQ(s.remoteConfigReadTimeout, 1.5f);
             EXPECT_EQ(s.orbitAppId, "");  // absent keys keep their defaults
             EXPECT_FLOAT_EQ(s.orbitFill, 1.0f);
           }},
      {.name = "not JSON",
       .file = R"({"mediationSdkKey": "SECRET-key-1",)",
       .warnings = {"not valid JSON"},
       .check = ExpectDefaults},
      {.name = "empty file", .file = "", .warnings = {"not valid JSON"}, .check = ExpectDefaults},
      {.name = "not an object",
       .file = R"(["SECRET-key-1"])",
       .warnings = {"not a JSON object"},
       .check = ExpectDefaults},
      {.name = "wrong-typed keys",
       .file = R"({"mediationSdkKey": 42, "videoSeconds": "SECRET-long", "consentShowForm": "yes",
           "consentDebugGeography": 1.5, "orbitPaidValue": 99999999999999999999, "orbitAppId": "app-1",
           "remoteConfigUrl": ["SECRET-list"], "mediationFill": null})",
       .warnings = {"\"mediationSdkKey\" is not a string", "\"videoSeconds\" is not a number",
                    "\"consentShowForm\" is not true or false",
                    "\"consentDebugGeography\" is not a whole number",
                    "\"orbitPaidValue\" is not a whole number", "\"remoteConfigUrl\" is not a string",
                    "\"mediationFill\" is not a number"},
       .check =
           [](const ServiceSettings& s) {
             // The bad orbitPaidValue in this row, 99999999999999999999, is above the 64-bit
             // maximum of 9223372036854775807, and must be refused rather than wrapped or cut off.
             ExpectDefaults(s);
             // A null is a value of the wrong type, not an absent key: it earns a warning and the
             // field stays at 1.
             EXPECT_FLOAT_EQ(s.mediationFill, 1.0f);
             EXPECT_EQ(s.orbitAppId, "app-1");  // the good key next to bad ones still counts
           }},
      {.name = "int out of range",
       .file = R"({"consentDebugGeography": 3000000000})",
       .warnings = {"\"consentDebugGeography\" is not a whole number"},
       .check = ExpectDefaults},
      // Values that parse but make no sense: nothing would ever load or time out, or a double
      // past the float range would be narrowed (undefined).
      {.name = "numbers out of their ranges",
       .file = R"({"mediationLoadLatency": 1e9, "orbitLoadLatency": -1, "mediationFill": 1.5, "orbitFill": -0.1,
           "mediationRevenue": 1e300, "orbitPaidValue": -5, "videoSeconds": 1e300,
           "remoteConfigConnectTimeout": 0, "remoteConfigReadTimeout": 86400})",
       .warnings = {"\"mediationLoadLatency\" is out of its range (0 to 60)",
                    "\"orbitLoadLatency\" is out of its range (0 to 60)",
                    "\"mediationFill\" is out of its range (0 to 1)", "\"orbitFill\" is out of its range (0 to 1)",
                    "\"mediationRevenue\" is out of its range (0 to 1000)",
                    "\"orbitPaidValue\" is out of its range (0 to 1e+12)", "\"videoSeconds\" is out of its range",
                    "\"remoteConfigConnectTimeout\" is out of its range (0.001 to 60)",
                    "\"remoteConfigReadTimeout\" is out of its range (0.001 to 60)"},
       .check = ExpectDefaults},
      {.name = "the ends of the ranges are in",
       .file = R"({"mediationLoadLatency": 60, "orbitLoadLatency": 0, "mediationFill": 0, "orbitFill": 1,
           "videoSeconds": -2, "remoteConfigConnectTimeout": 60, "remoteConfigReadTimeout": 0.001})",
       .warnings = {},
       .check =
           [](const ServiceSettings& s) {
             // Exact comparison works for 60, 0, 1 and -2 because a float holds them exactly.
             // 0.001 has no exact float, hence the tolerant comparison for the read timeout.
             EXPECT_EQ(s.mediationLoadLatency, 60.0f);
             EXPECT_EQ(s.orbitLoadLatency, 0.0f);
             EXPECT_EQ(s.mediationFill, 0.0f);
             EXPECT_EQ(s.videoSeconds, -2.0f);  // 0 or less plays one frame
             EXPECT_EQ(s.remoteConfigConnectTimeout, 60.0f);
             EXPECT_FLOAT_EQ(s.remoteConfigReadTimeout, 0.001f);
           }},
      {.name = "nested past the limit",
       .file = "{\"mediationSdkKey\": \"SECRET-key-1\", \"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
       .warnings = {"nested deeper than 64 levels"},
       .check = ExpectDefaults},
  };

  for (const SettingsCase& c : cases) {
    // Adds the row's name to any failure in the loop body, including those raised inside
    // ExpectDefaults, which does not know its row.
    SCOPED_TRACE(c.name);
    // A new folder for each row keeps one row's file from being found by the next; the
    // missing-file row would mean nothing otherwise.
    test::TempDir dir;
    // Tests whether the optional holds a value, so the empty string is still written out as an
    // empty file.
    if (c.file) dir.Write("settings.json", *c.file);
    const std::string fileName = (dir.Path() / "settings.json").string();
    // Has to exist before the load, or the warnings would be logged with nothing there to capture
    // them.
    LogCapture log;
    ServiceSettings s = LoadServiceSettings(dir.Path());
    c.check(s);
    // Together with the search below this rules out extra lines: the wrong-typed row has seven bad
    // keys and must log exactly seven lines. It does not stop the test, so a wrong count still
    // gets the missing fragments named.
    EXPECT_EQ(log.Lines().size(), c.warnings.size());
    for (const std::string& fragment : c.warnings) {
      bool found = false;
      // The order of the warnings is left free. A line counts if it is a warning, begins with the
      // full path of the file and holds the fragment somewhere after it.
      for (const auto& line : log.Lines())
        found |= line.level == LogLevel::Warning && line.text.find(fileName) == 0 &&
                 line.text.find(fragment) != std::string::npos;
      EXPECT_TRUE(found) << fragment;
    }
    // The values in the rows that must stay out of the log carry the marker SECRET, so one search
    // over all lines catches a leak of a key, a device id, a URL or a piece of broken JSON.
    for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find("SECRET"), std::string::npos) << line.text;
  }
}

TEST(SettingsTest, UnreadableFileAndNoDataDirGiveDefaults) {
  {
    // The block ends this capture before the next one begins, which keeps the two line counts
    // apart.
    LogCapture log;
    // An empty path stands for having no data folder, and that is a normal state: defaults, and
    // nothing in the log.
    ExpectDefaults(LoadServiceSettings({}));
    EXPECT_TRUE(log.Lines().empty());
  }
  test::TempDir dir;
  // The name exists but cannot be read as a file, which sets this apart from a missing file: that
  // one is silent, this one must warn.
  std::filesystem::create_directories(dir.Path() / "settings.json");  // a folder where the file should be
  LogCapture log;
  ExpectDefaults(LoadServiceSettings(dir.Path()));
  // Stops the test on a wrong count, because the failure message below reads Lines()[0], which an
  // empty log does not have.
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, (dir.Path() / "settings.json").string() + ": cannot be read"))
      << log.Lines()[0].text;
}

}  // namespace
