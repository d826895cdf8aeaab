// Tests for the fetched application configuration's typed reads: a present value of the right
// type is returned, an absent key gives the default silently, and a value of the wrong type or
// beyond the float range gives the default with one warning naming the key (never the value).
#include <gtest/gtest.h>

#include <limits>
#include <type_traits>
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
      {.name = "bool",
       .body = R"({"k": false})",
       .read = Read::Bool,
       .expected = "false",
       .problem = nullptr},
      {.name = "absent bool", .body = R"({})", .read = Read::Bool, .expected = "true", .problem = nullptr},
      {.name = "bool as text",
       .body = R"({"k": "false"})",
       .read = Read::Bool,
       .expected = "true",
       .problem = "is not a bool"},
      {.name = "bool as number",
       .body = R"({"k": 0})",
       .read = Read::Bool,
       .expected = "true",
       .problem = "is not a bool"},
      {.name = "bool as null",
       .body = R"({"k": null})",
       .read = Read::Bool,
       .expected = "true",
       .problem = "is not a bool"},
      {.name = "float",
       .body = R"({"k": 30.5})",
       .read = Read::Float,
       .expected = std::to_string(30.5f),
       .problem = nullptr},
      {.name = "float from an integer",
       .body = R"({"k": -12})",
       .read = Read::Float,
       .expected = std::to_string(-12.0f),
       .problem = nullptr},
      {.name = "largest float",
       .body = R"({"k": 3.4028234663852886e38})",
       .read = Read::Float,
       .expected = maxFloat,
       .problem = nullptr},
      {.name = "absent float",
       .body = R"({})",
       .read = Read::Float,
       .expected = std::to_string(45.0f),
       .problem = nullptr},
      {.name = "float as text",
       .body = R"({"k": "30"})",
       .read = Read::Float,
       .expected = std::to_string(45.0f),
       .problem = "is not a number"},
      {.name = "float as bool",
       .body = R"({"k": true})",
       .read = Read::Float,
       .expected = std::to_string(45.0f),
       .problem = "is not a number"},
      {.name = "huge",
       .body = R"({"k": 1e300})",
       .read = Read::Float,
       .expected = std::to_string(45.0f),
       .problem = "is out of the float range"},
      {.name = "huge negative",
       .body = R"({"k": -1e39})",
       .read = Read::Float,
       .expected = std::to_string(45.0f),
       .problem = "is out of the float range"},
      {.name = "string",
       .body = R"({"k": "https://x.test/"})",
       .read = Read::String,
       .expected = "https://x.test/",
       .problem = nullptr},
      {.name = "absent string",
       .body = R"({})",
       .read = Read::String,
       .expected = "fallback",
       .problem = nullptr},
      {.name = "string as number",
       .body = R"({"k": 7})",
       .read = Read::String,
       .expected = "fallback",
       .problem = "is not a string"},
      {.name = "string as object",
       .body = R"({"k": {"a": "SECRET"}})",
       .read = Read::String,
       .expected = "fallback",
       .problem = "is not a string"},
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

// A deeply nested answer (a few hundred thousand levels fit under the 1 MiB cap) is refused
// while it is parsed, so no later copy, dump or walk of the tree can run out of stack; and the
// completion moves the configuration instead of copying it.
TEST(AppConfigTest, DeepNestingIsRefusedWhileParsingAndTheConfigMoves) {
  static_assert(std::is_nothrow_move_constructible_v<AppConfig> && std::is_nothrow_move_assignable_v<AppConfig>);
  struct Case {
    const char* name;
    std::string body;
    bool accepted;
  };
  auto nested = [](size_t levels) {
    return "{\"k\": " + std::string(levels, '[') + std::string(levels, ']') + "}";
  };
  const Case cases[] = {
      {.name = "300000 levels", .body = nested(300000), .accepted = false},
      {.name = "objects 300000 deep", .body = [] {
         std::string text;
         for (int i = 0; i < 300000; ++i) text += "{\"a\":";
         return text + "1" + std::string(300000, '}');
       }(), .accepted = false},
      {.name = "just past the limit", .body = nested(64), .accepted = false},
      {.name = "at the limit", .body = nested(63), .accepted = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppConfig config;
    ASSERT_TRUE(config.SetFromJson(R"({"privacyLink": "https://kept.example/"})"));
    std::string error;
    EXPECT_EQ(config.SetFromJson(c.body, &error), c.accepted);
    if (c.accepted) {
      EXPECT_TRUE(config.HasKey("k"));
      AppConfig copy = config;  // a tree within the limit is safe to copy
      EXPECT_TRUE(copy.HasKey("k"));
    } else {
      EXPECT_EQ(error, "nested deeper than 64 levels");
      EXPECT_EQ(config.GetString("privacyLink", ""), "https://kept.example/") << "a refused answer changes nothing";
    }
  }
  AppConfig source;
  ASSERT_TRUE(source.SetFromJson(R"({"privacyLink": "https://p.example/"})"));
  AppConfig target = std::move(source);
  EXPECT_EQ(target.GetString("privacyLink", ""), "https://p.example/");
  EXPECT_FALSE(source.HasKey("privacyLink"));  // NOLINT: a moved-from config reads as empty
  EXPECT_EQ(source.GetString("privacyLink", "none"), "none");
}

}  // namespace
