// WallClock: the device's local date and time, for what the game measures against the calendar
// rather than against play time (reward cooldowns that run on while the game is closed). The
// Device holds one (Device::Of(world).Clock()); tests replace it with a clock they set and move
// forward and back.
//
// DateTime is a local date and time without a time zone, to the microsecond, from 01/01/0001
// 00:00:00 (MinValue, earlier than any real time) to 12/31/9999 23:59:59. Its text form is the
// invariant culture's general one, "MM/dd/yyyy HH:mm:ss" (whole seconds, 24-hour clock), built
// and read digit by digit: the process locale never takes part, so a change of language or
// region cannot change or spoil a stored time.
// Depends on: the standard library and the C library's local time conversion.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

class DateTime {
 public:
  // 01/01/0001 00:00:00.
  static constexpr DateTime MinValue() { return DateTime(0); }
  // 12/31/9999 23:59:59.999999.
  static DateTime MaxValue();
  // A valid date and time (year 1..9999, a real day of its month, 0..23, 0..59, 0..59), or
  // nothing.
  static std::optional<DateTime> FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                                           int second = 0, int microsecond = 0);
  // Exactly "MM/dd/yyyy HH:mm:ss" with every field in range; anything else reads as nothing.
  static std::optional<DateTime> ParseInvariant(std::string_view text);

  constexpr DateTime() = default;

  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;
  int Microsecond() const;

  // "MM/dd/yyyy HH:mm:ss"; the fraction of the second is dropped.
  std::string ToInvariantString() const;
  // Moved by `seconds` (negative: back), held within MinValue..MaxValue.
  DateTime AddSeconds(double seconds) const;
  // `other` − this, in seconds.
  double SecondsUntil(DateTime other) const;

  auto operator<=>(const DateTime&) const = default;

 private:
  explicit constexpr DateTime(int64_t inMicros) : micros(inMicros) {}
  int64_t micros = 0;  // since MinValue
};

class WallClock {
 public:
  virtual ~WallClock() = default;
  // The local date and time now, read anew at each call.
  virtual DateTime Now() const = 0;
};

// The system's clock in the process's local time zone.
class SystemWallClock : public WallClock {
 public:
  DateTime Now() const override;
};

}  // namespace eng
