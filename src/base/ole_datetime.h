#pragma once
// OLE Automation date-times: a double counting days since 30 December 1899, the fraction being the
// time of day (negative values count back, the fraction still giving the time). Conversions round to
// the nearest millisecond before splitting, as the original platform did.
#include <optional>
#include <string>
#include <string_view>

namespace ostrevia {

struct DateTimeFields {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// nullopt when a field is out of range (month 13, 30 February, hour 24 ...).
std::optional<double> EncodeDateTime(const DateTimeFields& fields);
std::optional<double> EncodeDate(int year, int month, int day);
double EncodeTime(int hour, int minute, int second, int millisecond);  // fraction of a day
DateTimeFields DecodeDateTime(double value);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// "dd/mm/yyyy" and "hh:nn:ss".
std::string DateToText(double value);
std::string TimeToText(double value);
// The platform's date-time text: "dd/mm/yyyy hh:nn:ss", or the date alone at exactly midnight.
std::string DateTimeToText(double value);
// Parse those texts back; nullopt when the text is not a valid date, time or date-time.
std::optional<double> TextToDate(std::string_view text);
std::optional<double> TextToTime(std::string_view text);
std::optional<double> TextToDateTime(std::string_view text);

// The current local time as an OLE date.
double Now();

// A date-time truncated to whole seconds (rounded to the millisecond first, as the date-time texts are).
double TruncateToSecond(double t);

}  // namespace ostrevia
