// Tests for the fetched application configuration's typed reads: a present value of the right
// type is returned, an absent key gives the default silently, and a value of the wrong type or
// beyond the float range gives the default with one warning naming the key (never the value).
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/services/Services.h"

namespace {

using eng::LogCapture;
using eng::LogLevel;
using eng::services::AppConfig;

enum class Read { Bool, Float, String };

struct ReadCase {
  const char* name;
  const char* body;  // a JSON object with the key "k"
  Read read;
  std::string expected;  // the result, as text
  const char* problem;   // what the one warning says of the key, or null for no warning
};

std::string ReadAsText(const AppConfig& config, Read read) {
  switch (read) {
    case Read::Bool:
      return config.GetBool("k", true) ? "true" : "false";
    case Read::Float:
      return std::to_string(config.GetFloat("k", 45.0f));
    case Read::String:
      return config.GetString("k", "fallback");
  }
  return {};
}

TEST(AppConfigTest, WrongTypesAndOutOfRangeNumbersWarnAndGiveTheDefault) {
  const std::string maxFloat = std::to_string(std::numeric_limits<float>::max());
  const std::vector<ReadCase> cases = {
      {"bool", R"({"k": false})", Read::Bool, "false", nullptr},
      {"absent bool", R"({})", Read::Bool, "true", nullptr},
      {"bool as text", R"({"k": "false"})", Read::Bool, "true", "is not a bool"},
      {"bool as number", R"({"k": 0})", Read::Bool, "true", "is not a bool"},
      {"bool as null", R"({"k": null})", Read::Bool, "true", "is not a bool"},
      {"float", R"({"k": 30.5})", Read::Float, std::to_string(30.5f), nullptr},
      {"float from an integer", R"({"k": -12})", Read::Float, std::to_string(-12.0f), nullptr},
      {"largest float", R"({"k": 3.4028234663852886e38})", Read::Float, maxFloat, nullptr},
      {"absent float", R"({})", Read::Float, std::to_string(45.0f), nullptr},
      {"float as text", R"({"k": "30"})", Read::Float, std::to_string(45.0f), "is not a number"},
      {"float as bool", R"({"k": true})", Read::Float, std::to_string(45.0f), "is not a number"},
      {"huge", R"({"k": 1e300})", Read::Float, std::to_string(45.0f), "is out of the float range"},
      {"huge negative", R"({"k": -1e39})", Read::Float, std::to_string(45.0f), "is out of the float range"},
      {"string", R"({"k": "https://x.test/"})", Read::String, "https://x.test/", nullptr},
      {"absent string", R"({})", Read::String, "fallback", nullptr},
      {"string as number", R"({"k": 7})", Read::String, "fallback", "is not a string"},
      {"string as object", R"({"k": {"a": "SECRET"}})", Read::String, "fallback", "is not a string"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    AppConfig config;
    ASSERT_TRUE(config.SetFromJson(c.body));
    LogCapture log;
    EXPECT_EQ(ReadAsText(config, c.read), c.expected);
    if (!c.problem) {
      EXPECT_TRUE(log.Lines().empty());
      continue;
    }
    // The whole line: the key and the problem, no part of the value.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
    EXPECT_EQ(log.Lines()[0].text,
              std::string("Remote configuration: \"k\" ") + c.problem + "; using the default");
  }
}

}  // namespace
