/*
 * Checks the conversions between a day number held in a double, calendar fields and day-first
 * texts. Day 0 is 30 December 1899, and the fraction is the time of day. Most tests walk a table
 * and name the failing row with SCOPED_TRACE; two go there and back, fields through a double and a
 * double through its text. The tests share no state and can run in any order.
 */
#include "base/ole_datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace ostrevia {
namespace {

// One millisecond as a fraction of a day, so `45000.0 + n * kMs` is n milliseconds after midnight
// of day 45000.
constexpr double kMs = 1.0 / 86400000.0;

struct DecodeCase {
  double value;
  DateTimeFields fields;
};

TEST(OleDateTime, DecodesCalendarFields) {
  const DecodeCase cases[] = {
      {0.0, {1899, 12, 30, 0, 0, 0, 0}},
      {1.0, {1899, 12, 31, 0, 0, 0, 0}},
      {2.0, {1900, 1, 1, 0, 0, 0, 0}},
      {60.0, {1900, 2, 28, 0, 0, 0, 0}},  // 1900 is no leap year
      {61.0, {1900, 3, 1, 0, 0, 0, 0}},
      {36526.5, {2000, 1, 1, 12, 0, 0, 0}},
      {36585.0, {2000, 2, 29, 0, 0, 0, 0}},
      {45000.25, {2023, 3, 15, 6, 0, 0, 0}},
      {2958465.0, {9999, 12, 31, 0, 0, 0, 0}},
      {-693593.0, {1, 1, 1, 0, 0, 0, 0}},
      // Negative values: the whole part counts days back, the fraction is still the time of day.
      {-1.0, {1899, 12, 29, 0, 0, 0, 0}},
      {-1.25, {1899, 12, 29, 6, 0, 0, 0}},
      {-0.75, {1899, 12, 30, 18, 0, 0, 0}},
      // Rounding to the millisecond happens before the split.
      {45000.0 + 86399999.6 * kMs, {2023, 3, 16, 0, 0, 0, 0}},
      {45000.0 + 86399999.4 * kMs, {2023, 3, 15, 23, 59, 59, 999}},
      {45000.0 + 45296789.0 * kMs, {2023, 3, 15, 12, 34, 56, 789}},
  };
  // Rounding first lets a time carry into the date: 86399999.6 ms becomes 86400000, a whole day,
  // so 15 March turns into 16 March at 00:00 instead of an hour of 24.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const DateTimeFields f = DecodeDateTime(c.value);
    EXPECT_EQ(f.year, c.fields.year);
    EXPECT_EQ(f.month, c.fields.month);
    EXPECT_EQ(f.day, c.fields.day);
    EXPECT_EQ(f.hour, c.fields.hour);
    EXPECT_EQ(f.minute, c.fields.minute);
    EXPECT_EQ(f.second, c.fields.second);
    EXPECT_EQ(f.millisecond, c.fields.millisecond);
  }
}

// 23:59:59.999 is the time where an error of one millisecond would change the day. Near year 9999
// neighbouring doubles are about 0.04 ms apart, so rounding to the millisecond still recovers it.
TEST(OleDateTime, EncodeAndDecodeAgreeAcrossTheCalendar) {
  for (int year : {1, 1600, 1899, 1900, 2000, 2023, 2024, 9999}) {
    for (int month = 1; month <= 12; ++month) {
      // The last day comes from DaysInMonth, so February ends on 28 in 1900 and on 29 in 2000 and
      // 2024.
      for (int day : {1, 15, DaysInMonth(year, month)}) {
        const DateTimeFields in{year, month, day, 23, 59, 59, 999};
        const auto value = EncodeDateTime(in);
        // This must stop the test, because the optional is dereferenced next.
        ASSERT_TRUE(value.has_value());
        const DateTimeFields out = DecodeDateTime(*value);
        ASSERT_EQ(out.year, year);
        ASSERT_EQ(out.month, month);
        ASSERT_EQ(out.day, day);
        ASSERT_EQ(out.hour, 23);
        ASSERT_EQ(out.second, 59);
        ASSERT_EQ(out.millisecond, 999);
      }
    }
  }
  // Before day 0 the time is subtracted from the day: day -1 at 06:00 is -1 - 0.25, not -0.75,
  // which means 18:00 on 30 December.
  EXPECT_DOUBLE_EQ(*EncodeDateTime({1899, 12, 29, 6, 0, 0, 0}), -1.25);
  EXPECT_DOUBLE_EQ(EncodeTime(0, 10, 0, 0), 10.0 / (24 * 60));
}

TEST(OleDateTime, RejectsFieldsOutOfRange) {
  // Only one field is wrong in each row, so a row fails if that field's check is lost.
  const DateTimeFields bad[] = {
      {2023, 2, 29, 0, 0, 0, 0}, {2023, 13, 1, 0, 0, 0, 0}, {2023, 0, 1, 0, 0, 0, 0},
      {2023, 4, 31, 0, 0, 0, 0}, {0, 1, 1, 0, 0, 0, 0},     {10000, 1, 1, 0, 0, 0, 0},
      {2023, 1, 1, 24, 0, 0, 0}, {2023, 1, 1, 0, 60, 0, 0}, {2023, 1, 1, 0, 0, 60, 0},
      {2023, 1, 1, 0, 0, 0, 1000},
  };
  for (const auto& f : bad) {
    SCOPED_TRACE(testing::Message() << f.day << "/" << f.month << "/" << f.year << " " << f.hour << ":"
                                    << f.minute << ":" << f.second << "." << f.millisecond);
    EXPECT_FALSE(EncodeDateTime(f).has_value());
  }
  // 2024 divides by 4 and is a leap year; 1900 divides by 100 but not by 400 and is not.
  EXPECT_TRUE(EncodeDate(2024, 2, 29).has_value());
  EXPECT_FALSE(EncodeDate(1900, 2, 29).has_value());
}

TEST(OleDateTime, FormatsTexts) {
  struct Case {
    double value;
    const char* date;
    const char* time;
    const char* dateTime;
  };
  const Case cases[] = {
      {36526.0, "01/01/2000", "00:00:00", "01/01/2000"},
      {36526.5, "01/01/2000", "12:00:00", "01/01/2000 12:00:00"},
      {45000.0 + 45296789.0 * kMs, "15/03/2023", "12:34:56", "15/03/2023 12:34:56"},
      {45000.0 + 86399999.6 * kMs, "16/03/2023", "00:00:00", "16/03/2023"},
      {45000.0 + 400.0 * kMs, "15/03/2023", "00:00:00", "15/03/2023 00:00:00"},
      {-1.25, "29/12/1899", "06:00:00", "29/12/1899 06:00:00"},
      {-693593.0, "01/01/0001", "00:00:00", "01/01/0001"},
  };
  // The time is left out only when it is zero after rounding to the millisecond. 400 ms past
  // midnight still prints "00:00:00", since the text cuts milliseconds off rather than rounding
  // them to seconds.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(DateToText(c.value), c.date);
    EXPECT_EQ(TimeToText(c.value), c.time);
    EXPECT_EQ(DateTimeToText(c.value), c.dateTime);
  }
}

TEST(OleDateTime, ParsesTexts) {
  struct Case {
    // A pointer to the parser under test lets three parsers share one table.
    std::optional<double> (*parse)(std::string_view);
    const char* text;
    std::optional<double> expected;
  };
  const double noon2000 = 36526.5;
  const Case cases[] = {
      {TextToDate, "01/01/2000", 36526.0},
      {TextToDate, "1/1/2000", 36526.0},
      {TextToDate, " 29/02/2024 ", 45351.0},
      {TextToDate, "29/02/2023", std::nullopt},
      {TextToDate, "31/04/2023", std::nullopt},
      {TextToDate, "01/13/2023", std::nullopt},
      {TextToDate, "01/01/23", std::nullopt},
      {TextToDate, "01-01-2000", std::nullopt},
      {TextToDate, "01/01/2000x", std::nullopt},
      {TextToDate, "", std::nullopt},
      {TextToTime, "12:00:00", 0.5},
      {TextToTime, "06:00", 0.25},
      {TextToTime, "00:00:00.500", 500.0 * kMs},
      {TextToTime, "24:00:00", std::nullopt},
      {TextToTime, "12:60:00", std::nullopt},
      {TextToTime, "12:00:61", std::nullopt},
      {TextToTime, "12", std::nullopt},
      {TextToDateTime, "01/01/2000 12:00:00", noon2000},
      {TextToDateTime, "01/01/2000", 36526.0},
      {TextToDateTime, "29/12/1899 06:00:00", -1.25},
      {TextToDateTime, "01/01/200012:00:00", std::nullopt},
      {TextToDateTime, "29/02/2023 12:00:00", std::nullopt},
      {TextToDateTime, "01/01/2000 25:00:00", std::nullopt},
      {TextToDateTime, "12:00:00", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = c.parse(c.text);
    // A mismatch stops here, so `c.expected` holds a value whenever `got` does below.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      // 1e-9 of a day is about 0.09 ms, well below the finest unit the texts can carry.
      EXPECT_NEAR(*got, *c.expected, 1e-9);
    }
  }
}

TEST(OleDateTime, TextsRoundTrip) {
  // These are whole seconds, because the text drops milliseconds and could not give them back.
  for (double value : {0.0, 1.5, 36526.0, 45000.0 + 45296000.0 * kMs, -1.25, 2958465.0 + 0.75}) {
    SCOPED_TRACE(value);
    const auto back = TextToDateTime(DateTimeToText(value));
    ASSERT_TRUE(back.has_value());
    EXPECT_NEAR(*back, value, 1e-9);
  }
}

TEST(OleDateTime, NowIsADateOfThisEra) {
  const DateTimeFields f = DecodeDateTime(Now());
  EXPECT_GE(f.year, 2020);
  EXPECT_LE(f.year, 9999);
}

}  // namespace
}  // namespace ostrevia
