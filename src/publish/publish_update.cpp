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

}  // namespace ostrevia
