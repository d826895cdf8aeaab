// Tests for the wall clock's DateTime: the invariant "MM/dd/yyyy HH:mm:ss" text both ways
// (whatever the process locale), what does not read back, calendar arithmetic, and a device
// clock replaced by a test's own.
#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

#include "engine/device/Device.h"
#include "engine/device/WallClock.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::DateTime;

// value() throws when FromParts yields nothing, so a date that does not exist fails the test at
// once; use this only for parts known to be valid.
DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return DateTime::FromParts(y, mo, d, h, mi, s).value();
}

TEST(DateTime, WritesAndReadsTheInvariantGeneralForm) {
  struct Case {
    DateTime time;
    const char* text;
  };
  const Case cases[] = {
      {.time = DateTime::MinValue(), .text = "01/01/0001 00:00:00"},
      {.time = At(2024, 2, 29, 23, 59, 59), .text = "02/29/2024 23:59:59"},
      {.time = At(1999, 12, 31, 0, 0, 1), .text = "12/31/1999 00:00:01"},
      {.time = At(9999, 12, 31, 23, 59, 59), .text = "12/31/9999 23:59:59"},
  };
  // A locale with other date habits and a decimal comma must change nothing.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied because the pointer setlocale returns may be overwritten by the calls in the loop
  // below.
  std::string saved = previous ? previous : "C";
  for (const char* locale : {"C", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
    // setlocale returns null and changes nothing when a locale is not installed, so that one is
    // skipped; "C" exists everywhere, so the cases run at least once.
    if (!std::setlocale(LC_ALL, locale)) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(locale) + " " + c.text);
      EXPECT_EQ(c.time.ToInvariantString(), c.text);
      EXPECT_EQ(DateTime::ParseInvariant(c.text), c.time);
    }
  }
  // The locale is process-wide; left changed, it would leak into tests that run later.
  std::setlocale(LC_ALL, saved.c_str());
  // The fraction of a second is not written: what reads back is up to a second earlier.
  DateTime fine = DateTime::FromParts(2024, 6, 1, 12, 0, 5, 750000).value();
  EXPECT_EQ(fine.ToInvariantString(), "06/01/2024 12:00:05");
  EXPECT_EQ(DateTime::ParseInvariant(fine.ToInvariantString()), At(2024, 6, 1, 12, 0, 5));
}

TEST(DateTime, TextOfAnotherFormOrOutOfRangeDoesNotRead) {
  // Besides wrong layouts, these hold well-formed text with one part out of range: month 13, 29
  // February in the non-leap 2023, 31 April, hour 24, minute 60 and year 0.
  for (const char* text :
       {"", "garbage", "6/1/2024 12:00:05", "06/01/2024 12:00", "06/01/2024 12:00:05 PM",
        "01.06.2024 12:00:05", "2024-06-01 12:00:05", "13/01/2024 00:00:00", "02/29/2023 00:00:00",
        "04/31/2024 00:00:00", "06/01/2024 24:00:00", "06/01/2024 12:60:00", "06/01/0000 00:00:00",
        "06/01/2024 12:00:0x", " 06/01/2024 12:00:05"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(DateTime::ParseInvariant(text), std::nullopt);
  }
}

TEST(DateTime, MovesAcrossDaysAndYearsAndStaysInRange) {
  DateTime newYearsEve = At(2023, 12, 31, 23, 59, 50);
  // Ten of the 15 seconds reach midnight, and the other five land in the new year.
  EXPECT_EQ(newYearsEve.AddSeconds(15).ToInvariantString(), "01/01/2024 00:00:05");
  EXPECT_EQ(newYearsEve.AddSeconds(-86400).ToInvariantString(), "12/30/2023 23:59:50");
  // The result is signed: positive when the argument is later, negative when it is earlier.
  EXPECT_DOUBLE_EQ(newYearsEve.SecondsUntil(At(2024, 1, 1)), 10);
  EXPECT_DOUBLE_EQ(At(2024, 1, 1).SecondsUntil(newYearsEve), -10);
  EXPECT_LT(DateTime::MinValue(), newYearsEve);
  // A sum past either end of the range stops at that end instead of wrapping or failing.
  EXPECT_EQ(DateTime::MinValue().AddSeconds(-5), DateTime::MinValue());
  EXPECT_EQ(At(9999, 12, 31, 23, 59, 59).AddSeconds(10).ToInvariantString(), "12/31/9999 23:59:59");
  // 2024 is a leap year, so the second before 1 March falls on the 29th.
  EXPECT_EQ(At(2024, 3, 1).AddSeconds(-1).ToInvariantString(), "02/29/2024 23:59:59");
}

TEST(DeviceClock, IsTheSystemsUntilATestInstallsItsOwn) {
  // Declared before the world, so the directory is destroyed after it.
  test::TempDir dir;
  auto world = test::MakeWorld(dir.Path());
  eng::Device& device = eng::Device::Of(*world);
  DateTime system = device.Now();
  EXPECT_GT(system.Year(), 2000) << system.ToInvariantString();

  auto clock = test::FakeClock::Install(*world, At(2024, 6, 1, 12));
  EXPECT_EQ(device.Now(), At(2024, 6, 1, 12));
  // A negative step turns the clock back: 12:00 less 3600 seconds is 11:00.
  clock->Advance(-3600);
  EXPECT_EQ(device.Now().ToInvariantString(), "06/01/2024 11:00:00");
  device.SetClock(nullptr);
  EXPECT_GT(device.Now().Year(), 2000);
}

}  // namespace
