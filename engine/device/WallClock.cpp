// WallClock: calendar arithmetic for DateTime, its invariant text form, and the system clock.
// Depends on: <chrono>, <ctime> (localtime_r).
#include "engine/device/WallClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace eng {

namespace {

// A DateTime is a single count of microseconds since 01/01/0001. Dividing by kMicrosPerDay gives
// the day number and the remainder gives the time of day. Plain / and % are enough because no
// DateTime is built with a negative count.
constexpr int64_t kMicrosPerSecond = 1000000;
constexpr int64_t kMicrosPerDay = 86400 * kMicrosPerSecond;

bool IsLeap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1..12, since it indexes the table directly; FromParts checks it before calling.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days from 01/01/0001 to the given date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int year, int month, int day) {
  int64_t y = year - 1;
  // Only the years already completed add leap days here; the current year's own comes in through
  // DaysInMonth. For 03/01/2024, 2023 full years give 738885 days, January and February add 60, so
  // the result is 738945.
  int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  return days + day - 1;
}

struct Civil {
  int year, month, day;
};

// Inverse of DaysFromCivil, for `days` of zero or more. 738945 splits into five 400-year blocks,
// no century, five 4-year cycles and three years, which gives 2024 with 60 days left: March 1.
Civil CivilFromDays(int64_t days) {
  // 400 years hold 146097 days; then whole centuries, 4-year cycles and years.
  int64_t n400 = days / 146097;
  days %= 146097;
  // The last century of a 400-year block and the last year of a 4-year cycle are one day longer
  // than the divisor. Without the cap at 3, 12/31/0400 (day 146096) would yield a fourth century
  // and come out as year 401.
  int64_t n100 = std::min<int64_t>(days / 36524, 3);
  days -= n100 * 36524;
  int64_t n4 = days / 1461;
  days %= 1461;
  int64_t n1 = std::min<int64_t>(days / 365, 3);
  days -= n1 * 365;
  int year = static_cast<int>(n400 * 400 + n100 * 100 + n4 * 4 + n1 + 1);
  int month = 1;
  while (days >= DaysInMonth(year, month)) days -= DaysInMonth(year, month++);
  return {year, month, static_cast<int>(days) + 1};
}

// Reads exactly `width` ASCII digits at `pos`.
bool Digits(std::string_view text, size_t pos, size_t width, int& out) {
  if (pos + width > text.size()) return false;
  int v = 0;
  for (size_t i = pos; i < pos + width; ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  // Written only on success, so a failed read leaves `out` untouched.
  out = v;
  return true;
}

// Fills from the right and pads with zeros, so 7 at width 2 becomes "07". `width` may not exceed
// the four bytes of `buf`, and higher digits that do not fit are dropped.
void PutDigits(std::string& out, int value, int width) {
  char buf[4];
  for (int i = width - 1; i >= 0; --i) {
    buf[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(buf, static_cast<size_t>(width));
}

}  // namespace

DateTime DateTime::MaxValue() {
  return DateTime(DaysFromCivil(9999, 12, 31) * kMicrosPerDay + kMicrosPerDay - 1);
}

std::optional<DateTime> DateTime::FromParts(int year, int month, int day, int hour, int minute, int second,
                                            int microsecond) {
  // The month must be checked before DaysInMonth uses it as an index. The day then depends on the
  // year: 02/29 passes for 2024 and gives nothing for 2023.
  if (year < 1 || year > 9999 || month < 1 || month > 12) return std::nullopt;
  if (day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
  if (microsecond < 0 || microsecond >= kMicrosPerSecond) return std::nullopt;
  int64_t seconds = (static_cast<int64_t>(hour) * 60 + minute) * 60 + second;
  return DateTime(DaysFromCivil(year, month, day) * kMicrosPerDay + seconds * kMicrosPerSecond + microsecond);
}

std::optional<DateTime> DateTime::ParseInvariant(std::string_view text) {
  // MM/dd/yyyy HH:mm:ss
  if (text.size() != 19 || text[2] != '/' || text[5] != '/' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':')
    return std::nullopt;
  int month, day, year, hour, minute, second;
  if (!Digits(text, 0, 2, month) || !Digits(text, 3, 2, day) || !Digits(text, 6, 4, year) ||
      !Digits(text, 11, 2, hour) || !Digits(text, 14, 2, minute) || !Digits(text, 17, 2, second))
    return std::nullopt;
  // Digits checks only the shape; ranges such as month 13 are rejected here. Microseconds default
  // to 0, so a time written by ToInvariantString reads back at its whole second.
  return FromParts(year, month, day, hour, minute, second);
}

int DateTime::Year() const {
  return CivilFromDays(micros / kMicrosPerDay).year;
}
int DateTime::Month() const {
  return CivilFromDays(micros / kMicrosPerDay).month;
}
int DateTime::Day() const {
  return CivilFromDays(micros / kMicrosPerDay).day;
}
int DateTime::Hour() const {
  // Evaluated left to right: the remainder within the day first, then whole hours.
  return static_cast<int>(micros % kMicrosPerDay / (3600 * kMicrosPerSecond));
}
int DateTime::Minute() const {
  return static_cast<int>(micros % (3600 * kMicrosPerSecond) / (60 * kMicrosPerSecond));
}
int DateTime::Second() const {
  return static_cast<int>(micros % (60 * kMicrosPerSecond) / kMicrosPerSecond);
}
int DateTime::Microsecond() const {
  return static_cast<int>(micros % kMicrosPerSecond);
}

std::string DateTime::ToInvariantString() const {
  Civil c = CivilFromDays(micros / kMicrosPerDay);
  std::string out;
  out.reserve(19);
  PutDigits(out, c.month, 2);
  out += '/';
  PutDigits(out, c.day, 2);
  out += '/';
  PutDigits(out, c.year, 4);
  out += ' ';
  PutDigits(out, Hour(), 2);
  out += ':';
  PutDigits(out, Minute(), 2);
  out += ':';
  PutDigits(out, Second(), 2);
  return out;
}

DateTime DateTime::AddSeconds(double seconds) const {
  const double limit = static_cast<double>(MaxValue().micros);
  double moved = static_cast<double>(micros) + std::round(seconds * kMicrosPerSecond);
  // Both bounds are tested while the value is still a double, because casting one outside
  // int64_t's range is undefined.
  if (!(moved > 0)) return MinValue();  // also catches NaN
  if (moved >= limit) return MaxValue();
  return DateTime(static_cast<int64_t>(moved));
}

double DateTime::SecondsUntil(DateTime other) const {
  return static_cast<double>(other.micros - micros) / kMicrosPerSecond;
}

DateTime SystemWallClock::Now() const {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  // The broken-down local time holds whole seconds only, so the fraction is taken from the clock's
  // own count. Before 1970 that count is negative and so is its remainder, hence the shift back
  // into 0..999999.
  auto micro = duration_cast<microseconds>(now.time_since_epoch()).count() % kMicrosPerSecond;
  if (micro < 0) micro += kMicrosPerSecond;
  // A leap second (60) is shown as the last second of its minute.
  auto parts = DateTime::FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                   local.tm_min, std::min(local.tm_sec, 59), static_cast<int>(micro));
  // MinValue stands in when the parts are rejected, for example when localtime_r fails and leaves
  // the zeroed day of month.
  return parts ? *parts : DateTime::MinValue();
}

}  // namespace eng
