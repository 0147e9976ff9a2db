/*
 * Turns a reading into the two strings that are published, its topic and its JSON payload. The
 * functions keep no state and depend only on their arguments, except that PublishTimeText also
 * consults the process's time zone.
 */
#include "publish/publish_message.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "base/json_text.h"
#include "base/ole_datetime.h"
#include "monitor/pen_rules.h"

namespace ostrevia {

// Works byte by byte, which leaves UTF-8 letters whole, as their bytes are all 0x80 or above.
// Different names can become one level: "a/b" and "a+b" both give "a_b".
std::string PublishTopicLevel(std::string_view text) {
  std::string level(text);
  for (char& c : level) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '+' || c == '#' || u < 0x20 || u == 0x7f) c = '_';
  }
  return level;
}

std::string PublishTopic(std::string_view prefix, std::string_view station, std::string_view device,
                         std::string_view parameter) {
  // Trailing slashes go so that no empty level arises: "fabrica//" gives "fabrica/" before the
  // station, and an empty prefix gives no leading slash.
  std::string topic(prefix);
  while (!topic.empty() && topic.back() == '/') topic.pop_back();
  if (!topic.empty()) topic += '/';
  return topic + PublishTopicLevel(station) + '/' + PublishTopicLevel(device) + '/' +
         PublishTopicLevel(parameter);
}

std::string PublishStatusTopic(std::string_view prefix, std::string_view station) {
  std::string topic(prefix);
  while (!topic.empty() && topic.back() == '/') topic.pop_back();
  if (!topic.empty()) topic += '/';
  return topic + PublishTopicLevel(station) + "/status";
}

std::string PublishAlarm(std::string_view markText, bool markVisible) {
  // A hidden mark is no alarm, whatever text it still holds.
  if (!markVisible) return {};
  if (markText == kLoMark) return "lo";
  if (markText == kHiMark) return "hi";
  return {};
}

std::string PublishTimeText(double oleDateTime) {
  const DateTimeFields f = DecodeDateTime(oleDateTime);
  std::tm local{};
  local.tm_year = f.year - 1900;
  local.tm_mon = f.month - 1;
  local.tm_mday = f.day;
  local.tm_hour = f.hour;
  local.tm_min = f.minute;
  local.tm_sec = f.second;
  // Lets mktime work out whether daylight saving time held on that date.
  local.tm_isdst = -1;
  const std::time_t t = std::mktime(&local);
  long offset = 0;
  // When mktime cannot place the time, the offset is written as +00:00.
  if (t != static_cast<std::time_t>(-1)) offset = local.tm_gmtoff;
  const char sign = offset < 0 ? '-' : '+';
  // The sign is written apart, so the division needs a positive number: -12600 s gives 210
  // minutes, written "-03:30".
  const long minutes = std::labs(offset) / 60;
  char text[48];
  // Written from f, not from local, whose fields mktime may have shifted, as for an hour skipped
  // by a clock change.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld", f.year, f.month,
                f.day, f.hour, f.minute, f.second, f.millisecond, sign, minutes / 60, minutes % 60);
  return text;
}

namespace {

// The value as the window's panel writes it (0 to 3 decimals), a JSON number; null when invalid.
std::string ValueText(const std::optional<double>& value, int decimals) {
  // JSON has no form for NaN or infinity, so they count as invalid too.
  if (!value || !std::isfinite(*value)) return "null";
  return FormatPenValue(*value, decimals);
}

}  // namespace

std::string PublishPayload(const PublishReading& r) {
  std::string p = "{\"time\":" + JsonString(PublishTimeText(r.Time));
  p += ",\"station\":" + JsonString(r.Station);
  p += ",\"device\":" + JsonString(r.Device);
  p += ",\"parameter\":" + JsonString(r.Parameter);
  p += ",\"tag\":" + JsonString(r.Tag);
  // No unit: a unit of blanks only (the .mon file writes an empty field as one blank) is none.
  const bool noUnit = r.Unit.find_first_not_of(' ') == std::string::npos;
  p += ",\"unit\":" + JsonString(noUnit ? std::string() : r.Unit);
  p += ",\"value\":" + ValueText(r.Value, r.Decimals);
  p += ",\"alarm\":" + (r.Alarm.empty() ? std::string("null") : JsonString(r.Alarm));
  p += ",\"seq\":" + std::to_string(r.Seq) + '}';
  return p;
}

}  // namespace ostrevia
