#include "base/ole_datetime.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace ostrevia {
namespace {

constexpr int64_t kMsPerDay = 86400000;
// Beyond this many days either side the value is no date the program can show.
constexpr double kMaxDays = 3.0e6;

// Days from 1 March of year 0 to the given date, proleptic Gregorian calendar.
constexpr int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

// Day number of 30/12/1899, day 0 of the date-times.
constexpr int64_t kEpochShift = DaysFromCivil(1899, 12, 30);

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Splits a value into whole days and milliseconds of the day the way the platform does: the value is
// rounded to milliseconds first, the day count truncates toward zero, the time is the absolute remainder.
void SplitValue(double value, int64_t& days, int64_t& msOfDay) {
  if (!std::isfinite(value) || std::fabs(value) > kMaxDays) {
    days = 0;
    msOfDay = 0;
    return;
  }
  const int64_t ms = static_cast<int64_t>(std::nearbyint(value * static_cast<double>(kMsPerDay)));
  days = ms / kMsPerDay;
  msOfDay = (ms < 0 ? -ms : ms) % kMsPerDay;
}

// A small cursor over a text for the parsers.
struct Scanner {
  std::string_view text;
  size_t pos = 0;

  void SkipBlanks() {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  }
  bool AtEnd() const { return pos >= text.size(); }
  bool Take(char c) {
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  // Reads minDigits..maxDigits decimal digits.
  bool Number(int minDigits, int maxDigits, int& out) {
    int count = 0;
    int value = 0;
    while (pos < text.size() && count < maxDigits && std::isdigit(static_cast<unsigned char>(text[pos]))) {
      value = value * 10 + (text[pos] - '0');
      ++pos;
      ++count;
    }
    if (count < minDigits) return false;
    out = value;
    return true;
  }
};

bool ScanDate(Scanner& s, double& out) {
  int d = 0, m = 0, y = 0;
  if (!s.Number(1, 2, d) || !s.Take('/') || !s.Number(1, 2, m) || !s.Take('/') || !s.Number(4, 4, y)) return false;
  const auto date = EncodeDate(y, m, d);
  if (!date) return false;
  out = *date;
  return true;
}

// "hh:nn", "hh:nn:ss" or "hh:nn:ss.zzz"; gives the fraction of a day.
bool ScanTime(Scanner& s, double& out) {
  int h = 0, n = 0, sec = 0, ms = 0;
  if (!s.Number(1, 2, h) || !s.Take(':') || !s.Number(1, 2, n)) return false;
  if (s.Take(':')) {
    if (!s.Number(1, 2, sec)) return false;
    if (s.Take('.') && !s.Number(1, 3, ms)) return false;
  }
  if (h > 23 || n > 59 || sec > 59) return false;
  out = EncodeTime(h, n, sec, ms);
  return true;
}

double Combine(double date, double time) { return date < 0 ? date - time : date + time; }

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<double> EncodeDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return std::nullopt;
  return static_cast<double>(DaysFromCivil(year, month, day) - kEpochShift);
}

double EncodeTime(int hour, int minute, int second, int millisecond) {
  const int64_t ms = static_cast<int64_t>(hour) * 3600000 + static_cast<int64_t>(minute) * 60000 +
                     static_cast<int64_t>(second) * 1000 + millisecond;
  return static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

std::optional<double> EncodeDateTime(const DateTimeFields& f) {
  if (f.hour < 0 || f.hour > 23 || f.minute < 0 || f.minute > 59 || f.second < 0 || f.second > 59 ||
      f.millisecond < 0 || f.millisecond > 999)
    return std::nullopt;
  const auto date = EncodeDate(f.year, f.month, f.day);
  if (!date) return std::nullopt;
  return Combine(*date, EncodeTime(f.hour, f.minute, f.second, f.millisecond));
}

DateTimeFields DecodeDateTime(double value) {
  int64_t days = 0, ms = 0;
  SplitValue(value, days, ms);
  DateTimeFields f;
  CivilFromDays(days + kEpochShift, f.year, f.month, f.day);
  f.hour = static_cast<int>(ms / 3600000);
  f.minute = static_cast<int>(ms / 60000 % 60);
  f.second = static_cast<int>(ms / 1000 % 60);
  f.millisecond = static_cast<int>(ms % 1000);
  return f;
}

std::string DateToText(double value) {
  const DateTimeFields f = DecodeDateTime(value);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", f.day, f.month, f.year);
  return buf;
}

std::string TimeToText(double value) {
  const DateTimeFields f = DecodeDateTime(value);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", f.hour, f.minute, f.second);
  return buf;
}

std::string DateTimeToText(double value) {
  const DateTimeFields f = DecodeDateTime(value);
  if (f.hour == 0 && f.minute == 0 && f.second == 0 && f.millisecond == 0) return DateToText(value);
  return DateToText(value) + " " + TimeToText(value);
}

std::optional<double> TextToDate(std::string_view text) {
  Scanner s{text};
  double date = 0;
  s.SkipBlanks();
  if (!ScanDate(s, date)) return std::nullopt;
  s.SkipBlanks();
  if (!s.AtEnd()) return std::nullopt;
  return date;
}

std::optional<double> TextToTime(std::string_view text) {
  Scanner s{text};
  double time = 0;
  s.SkipBlanks();
  if (!ScanTime(s, time)) return std::nullopt;
  s.SkipBlanks();
  if (!s.AtEnd()) return std::nullopt;
  return time;
}

std::optional<double> TextToDateTime(std::string_view text) {
  Scanner s{text};
  double date = 0, time = 0;
  s.SkipBlanks();
  if (!ScanDate(s, date)) return std::nullopt;
  const size_t afterDate = s.pos;
  s.SkipBlanks();
  if (!s.AtEnd()) {
    if (s.pos == afterDate || !ScanTime(s, time)) return std::nullopt;
    s.SkipBlanks();
    if (!s.AtEnd()) return std::nullopt;
  }
  return Combine(date, time);
}

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const time_t seconds = ts.tv_sec;
  tm local{};
  localtime_r(&seconds, &local);
  DateTimeFields f;
  f.year = local.tm_year + 1900;
  f.month = local.tm_mon + 1;
  f.day = local.tm_mday;
  f.hour = local.tm_hour;
  f.minute = local.tm_min;
  f.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second shows as :59
  f.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  return EncodeDateTime(f).value_or(0.0);
}

double TruncateToSecond(double t) {
  if (!std::isfinite(t)) return t;
  const double ms = std::nearbyint(t * 86400000.0);
  if (ms >= 0) return std::floor(ms / 1000.0) * 1000.0 / 86400000.0;
  // Before day 0 the fraction still counts the time of the day forward from midnight.
  const double days = std::trunc(ms / 86400000.0);
  const double msOfDay = -(ms - days * 86400000.0);
  return days - std::floor(msOfDay / 1000.0) * 1000.0 / 86400000.0;
}

}  // namespace ostrevia
