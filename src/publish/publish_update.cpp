#include "publish/publish_update.h"

#include <set>
#include <utility>

#include "monitor/pen_rules.h"

namespace ostrevia {

std::vector<PublishReading> PublishReadingsOf(const MonitorWindow& w, const WindowUpdate& u) {
  std::vector<PublishReading> readings;
  if (!u.Ran || !u.HadData) return readings;
  std::set<std::pair<std::string, std::string>> seen;
  for (int k = 0; k < kMonitorPens; ++k) {
    const MonitorPen& pen = w.Pens[k];
    const PenUpdate& p = u.Pens[k];
    if (!p.Charted || !pen.PenDevice) continue;
    if (!seen.insert({pen.DeviceName, pen.ParameterName}).second) continue;
    PublishReading r;
    // A failed read keeps the time of the device's last good reading: an invalid one is timed by the
    // update that found it, so that it never stands at the time of a good one.
    r.Time = p.Reading.Valid && p.ReadingTime != 0 ? p.ReadingTime : u.Time;
    r.Device = pen.DeviceName;
    r.Parameter = pen.ParameterName;
    r.Tag = pen.TagLabel;
    r.Unit = pen.UnitLabel;
    if (p.Reading.Valid) r.Value = p.Reading.Value;
    r.Decimals = pen.Decimals;
    r.Alarm = PublishAlarm(pen.Mark.Text, pen.Mark.Visible);
    readings.push_back(std::move(r));
  }
  return readings;
}

std::vector<PublishReading> FreshReadings::Of(const MonitorWindow& w, const WindowUpdate& u) {
  std::set<std::pair<std::string, std::string>> seen, fresh;
  for (int k = 0; k < kMonitorPens; ++k) {
    const MonitorPen& pen = w.Pens[k];
    const PenUpdate& p = u.Pens[k];
    if (!u.Ran || !u.HadData || !p.Charted || !pen.PenDevice) continue;
    const std::pair<std::string, std::string> key{pen.DeviceName, pen.ParameterName};
    if (!seen.insert(key).second) continue;
    const Seen now{p.ReadingTime, p.Reading.Valid};
    const auto it = last_.find({&w, key.first, key.second});
    // A device without reading times cannot tell a reading from the one before: each counts as new.
    if (it != last_.end() && now.ReadingTime != 0 && it->second.ReadingTime == now.ReadingTime &&
        it->second.Valid == now.Valid)
      continue;
    last_[{&w, key.first, key.second}] = now;
    fresh.insert(key);
  }
  std::vector<PublishReading> readings = PublishReadingsOf(w, u);
  std::erase_if(readings, [&](const PublishReading& r) { return !fresh.count({r.Device, r.Parameter}); });
  return readings;
}

}  // namespace ostrevia
