#pragma once
// What one charted pen publishes at a monitoring update: its topic and its JSON payload.
//
// Topic: <prefix>/<station>/<device label>/<parameter name>; in the station, label and name every
// "/", "+", "#" and control character becomes "_" (so that no part splits or wildcards the topic).
// The station's status topic is <prefix>/<station>/status.
//
// Payload: {"time":..., "station":..., "device":..., "parameter":..., "tag":..., "unit":...,
// "value":..., "alarm":..., "seq":...}: time is the device's reading time, ISO 8601 with milliseconds
// and the local offset ("2026-12-30T12:50:53.250-03:00"); value is rounded to the pen's decimals as the
// value panel shows it, null for an invalid reading; alarm is "lo", "hi" or null.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrevia {

struct PublishReading {
  double Time = 0;  // the device's reading, an OLE date-time in local time
  std::string Station, Device, Parameter, Tag, Unit;
  std::optional<double> Value;  // nullopt: invalid reading
  int Decimals = 0;
  std::string Alarm;  // "lo", "hi" or empty
  uint64_t Seq = 0;
};

// One topic level: "/", "+", "#" and control characters become "_".
std::string PublishTopicLevel(std::string_view text);
std::string PublishTopic(std::string_view prefix, std::string_view station, std::string_view device,
                         std::string_view parameter);
std::string PublishStatusTopic(std::string_view prefix, std::string_view station);

// "lo" for a " Lo " mark shown, "hi" for " Hi ", empty otherwise.
std::string PublishAlarm(std::string_view markText, bool markVisible);

// ISO 8601 local time with milliseconds and the offset the local time zone had then.
std::string PublishTimeText(double oleDateTime);
std::string PublishPayload(const PublishReading& reading);

}  // namespace ostrevia
