/*
 * Checks the texts sent out for a reading: its topic, alarm mark, timestamp and JSON payload. Most
 * tests run a table of inputs against the exact text or fragment expected. Timestamps depend on
 * the process-wide time zone, so the tests that compare them use a fixture that sets TZ and puts
 * it back afterwards.
 */
#include "publish/publish_message.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "base/json_text.h"
#include "base/ole_datetime.h"
#include "monitor/pen_rules.h"

namespace ostrevia {
namespace {

// Slashes in the prefix separate levels and a trailing one is dropped, but in the station, device
// and parameter a slash becomes "_": "a/b" and "s/t" give "a/b/s_t". Wildcards and control
// characters are replaced one for one, accented letters stay, and an empty prefix adds no leading
// slash.
TEST(PublishTopic, LevelsLoseWhatWouldSplitOrWildcardTheTopic) {
  struct Case {
    const char* prefix;
    const char* station;
    const char* device;
    const char* parameter;
    const char* topic;
  } cases[] = {
      {"plant", "line1", "Logger 3", "Temp", "plant/line1/Logger 3/Temp"},
      {"plant/", "line1", "a/b", "x+y#z", "plant/line1/a_b/x_y_z"},
      {"", "st", "dev\tice", "p\x01q\x7f", "st/dev_ice/p_q_"},
      {"a/b", "s/t", "Célula", "Pressão", "a/b/s_t/Célula/Pressão"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.topic);
    EXPECT_EQ(PublishTopic(c.prefix, c.station, c.device, c.parameter), c.topic);
  }
  EXPECT_EQ(PublishStatusTopic("plant/", "a#b"), "plant/a_b/status");
  EXPECT_EQ(PublishStatusTopic("", "st"), "st/status");
}

TEST(PublishAlarm, TheMarkTheWindowShows) {
  EXPECT_EQ(PublishAlarm(kLoMark, true), "lo");
  EXPECT_EQ(PublishAlarm(kHiMark, true), "hi");
  // With false as the second argument even a high mark gives no alarm.
  EXPECT_EQ(PublishAlarm(kHiMark, false), "");
  EXPECT_EQ(PublishAlarm("", true), "");
}

class LocalZone : public ::testing::Test {
 protected:
  void SetZone(const char* zone) {
    setenv("TZ", zone, 1);
    // The C library takes up a changed TZ for certain only after tzset().
    tzset();
  }
  void TearDown() override {
    if (saved_) setenv("TZ", saved_->c_str(), 1); else unsetenv("TZ");
    tzset();
  }
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  // Empty means TZ was not set at all, so TearDown() unsets it rather than setting it to an empty
  // text.
  std::optional<std::string> saved_;
};

// In a TZ rule the sign is reversed: "<-03>3" lies three hours behind UTC and prints "-03:00".
TEST_F(LocalZone, TimeIsIso8601WithMillisecondsAndTheOffsetOfThatDay) {
  struct Case {
    const char* zone;
    DateTimeFields fields;
    const char* text;
  } cases[] = {
      {"UTC0", {2026, 12, 30, 12, 50, 53, 250}, "2026-12-30T12:50:53.250+00:00"},
      {"<-03>3", {2026, 1, 2, 0, 0, 0, 7}, "2026-01-02T00:00:00.007-03:00"},
      // Central Europe: winter and summer offsets differ.
      {"CET-1CEST,M3.5.0,M10.5.0/3", {2026, 1, 15, 8, 0, 0, 0}, "2026-01-15T08:00:00.000+01:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", {2026, 7, 15, 8, 0, 0, 999}, "2026-07-15T08:00:00.999+02:00"},
      {"<+0530>-5:30", {2026, 3, 1, 23, 59, 59, 500}, "2026-03-01T23:59:59.500+05:30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SetZone(c.zone);
    EXPECT_EQ(PublishTimeText(*EncodeDateTime(c.fields)), c.text);
  }
}

TEST_F(LocalZone, PayloadCarriesTheReadingAsTheWindowShowsIt) {
  SetZone("UTC0");
  PublishReading r;
  r.Time = *EncodeDateTime({2026, 12, 30, 10, 0, 1, 500});
  r.Station = "line \"1\"";
  r.Device = "Logger";
  r.Parameter = "Temp";
  r.Tag = "TT-01";
  r.Unit = "°C";
  r.Value = 21.456;
  r.Decimals = 1;
  r.Alarm = "hi";
  r.Seq = 42;
  EXPECT_EQ(PublishPayload(r),
            "{\"time\":\"2026-12-30T10:00:01.500+00:00\",\"station\":\"line \\\"1\\\"\",\"device\":\"Logger\","
            "\"parameter\":\"Temp\",\"tag\":\"TT-01\",\"unit\":\"°C\",\"value\":21.5,\"alarm\":\"hi\",\"seq\":42}");

  // A missing value and an infinite one both become null, since JSON has no infinity. Asking for 7
  // decimals yields three: 2.5 gives 2.500.
  struct Case {
    std::optional<double> value;
    int decimals;
    const char* text;
  } values[] = {
      {std::nullopt, 2, "\"value\":null"}, {-0.06, 1, "\"value\":-0.1"}, {1234.4, 0, "\"value\":1234"},
      {3.0, 3, "\"value\":3.000"},       {2.5, 7, "\"value\":2.500"}, {1.0 / 0.0, 1, "\"value\":null"},
  };
  r.Alarm.clear();
  for (const auto& v : values) {
    SCOPED_TRACE(v.text);
    r.Value = v.value;
    r.Decimals = v.decimals;
    const std::string payload = PublishPayload(r);
    EXPECT_NE(payload.find(v.text), std::string::npos) << payload;
    EXPECT_NE(payload.find("\"alarm\":null"), std::string::npos);
  }
}

// A unit of blanks alone becomes an empty string, but nothing is trimmed otherwise: " V" keeps its
// blank.
TEST(PublishPayload, AUnitOfBlanksOnlyIsNoUnit) {
  struct Case {
    const char* unit;
    const char* text;
  } cases[] = {{"", "\"unit\":\"\""}, {" ", "\"unit\":\"\""}, {"   ", "\"unit\":\"\""}, {" V", "\"unit\":\" V\""},
               {"°C", "\"unit\":\"°C\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    PublishReading r;
    r.Unit = c.unit;
    const std::string payload = PublishPayload(r);
    EXPECT_NE(payload.find(c.text), std::string::npos) << payload;
  }
}

TEST(JsonString, EscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(JsonString("a\"b\\c\nd\x01"), "\"a\\\"b\\\\c\\nd\\u0001\"");
}

}  // namespace
}  // namespace ostrevia
