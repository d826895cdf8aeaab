// Tests for the desktop analytics and attribution: one JSON line per call in events.jsonl, in
// call order with parameters in the order given, and nothing written for a memory-only World.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/services/EventLog.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::services::AdRevenueReport;
using eng::services::AnalyticsParameter;
using Json = nlohmann::json;

std::vector<std::string> ReadLines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(EventLogTest, AppendsOneLinePerCallInOrder) {
  test::TempDir dir;
  auto analytics = eng::services::MakeEventLogAnalytics(dir.Path());
  auto attribution = eng::services::MakeEventLogAttribution(dir.Path());

  analytics->LogEvent("ad_impression", {{"ad_platform", std::string("Mediation")},
                                        {"value", 0.01},
                                        {"count", 3LL},
                                        {"ad_format", std::string("REWARDED")}});
  attribution->TrackAdRevenue({"Orbit", 2, 0.5, "USD", {{"unit", "rewarded-1"}, {"placement", "shop"}}});
  analytics->LogEvent("no_parameters", {});
  analytics->LogEvent("bad \xff text", {{"k", std::string("\xc3")}});  // invalid UTF-8 must not throw

  // A second writer on the same folder (the next run) appends rather than replaces.
  eng::services::MakeEventLogAnalytics(dir.Path())->LogEvent("next_run", {});

  const std::vector<std::string> lines = ReadLines(dir.Path() / "events.jsonl");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0],
            R"({"service":"analytics","event":"ad_impression","parameters":)"
            R"([["ad_platform","Mediation"],["value",0.01],["count",3],["ad_format","REWARDED"]]})");
  Json revenue = Json::parse(lines[1]);
  EXPECT_EQ(revenue["service"], "attribution");
  EXPECT_EQ(revenue["networkName"], "Orbit");
  EXPECT_EQ(revenue["mediationNetworkType"], 2);
  EXPECT_DOUBLE_EQ(revenue["revenue"].get<double>(), 0.5);
  EXPECT_EQ(revenue["currency"], "USD");
  EXPECT_EQ(revenue["extras"], Json::parse(R"([["unit","rewarded-1"],["placement","shop"]])"));
  EXPECT_EQ(lines[2], R"({"service":"analytics","event":"no_parameters","parameters":[]})");
  EXPECT_EQ(Json::parse(lines[3])["service"], "analytics");
  EXPECT_EQ(Json::parse(lines[4])["event"], "next_run");
}

TEST(EventLogTest, MemoryOnlyWorldWritesNothing) {
  test::TempDir dir;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());  // a relative "events.jsonl" would land here
  eng::services::MakeEventLogAnalytics({})->LogEvent("e", {{"k", 1.0}});
  eng::services::MakeEventLogAttribution({})->TrackAdRevenue(AdRevenueReport{});
  std::filesystem::current_path(previous);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

}  // namespace
