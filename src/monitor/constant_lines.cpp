/*
 * Keeps the two constant lines behind one mutex, so that threads and windows can share them.
 * Accessors work on one field; Line and Lines hand out copies, so no reference to a locked record
 * escapes. Setting a value or colour raises the changed flag, which TakeRedraw passes to a window
 * with a visible series and lowers again. ApplyPenSetup writes both lines under a single lock.
 */
#include "monitor/constant_lines.h"

#include <utility>

namespace ostrevia {

// The getters go through Line, which locks and copies the whole record. Two getters in a row may
// therefore see different states; call Line once when fields must match.
int32_t TConstantLines::GetValue(int line) const { return Line(line).Value; }
uint32_t TConstantLines::GetColour(int line) const { return Line(line).Colour; }
std::string TConstantLines::GetTag(int line) const { return Line(line).Tag; }
std::string TConstantLines::GetUnit(int line) const { return Line(line).Unit; }
std::string TConstantLines::GetName(int line) const { return Line(line).Name; }
bool TConstantLines::GetChanged(int line) const { return Line(line).Changed; }
bool TConstantLines::GetEnabled(int line) const { return Line(line).Enabled; }

void TConstantLines::SetValue(int line, int32_t value) {
  if (!Valid(line)) return;
  std::lock_guard lock(mutex_);
  lines_[line].Value = value;
  // Raised even when the value is the same, so the next visible redraw empties the series.
  lines_[line].Changed = true;
}

void TConstantLines::SetColour(int line, uint32_t colour) {
  if (!Valid(line)) return;
  std::lock_guard lock(mutex_);
  lines_[line].Colour = colour;
  lines_[line].Changed = true;
}

void TConstantLines::SetTag(int line, std::string tag) {
  if (!Valid(line)) return;
  std::lock_guard lock(mutex_);
  // Texts leave the changed flag alone, since they do not alter the drawn line.
  lines_[line].Tag = std::move(tag);
}

void TConstantLines::SetUnit(int line, std::string unit) {
  if (!Valid(line)) return;
  std::lock_guard lock(mutex_);
  lines_[line].Unit = std::move(unit);
}

void TConstantLines::SetName(int line, std::string name) {
  if (!Valid(line)) return;
  std::lock_guard lock(mutex_);
  lines_[line].Name = std::move(name);
}

void TConstantLines::SetChanged(int line, bool changed) {
  if (!Valid(line)) return;
  std::lock_guard lock(mutex_);
  lines_[line].Changed = changed;
}

void TConstantLines::SetEnabled(int line, bool enabled) {
  if (!Valid(line)) return;
  std::lock_guard lock(mutex_);
  lines_[line].Enabled = enabled;
}

ConstantLine TConstantLines::Line(int line) const {
  // The range test reads no shared data and can come before the lock.
  if (!Valid(line)) return {};
  std::lock_guard lock(mutex_);
  return lines_[line];
}

std::array<ConstantLine, TConstantLines::kLines> TConstantLines::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

ConstantRedraw TConstantLines::TakeRedraw(int line, bool seriesVisible) {
  ConstantRedraw redraw;
  if (!Valid(line)) return redraw;
  std::lock_guard lock(mutex_);
  ConstantLine& l = lines_[line];
  if (seriesVisible) {
    redraw.Draw = true;
    // The flag has to be read before it is lowered below. With a hidden series it stays raised for
    // a later redraw.
    redraw.ClearFirst = l.Changed;
    redraw.Value = l.Value;
    l.Changed = false;
    l.Enabled = true;
  } else {
    l.Enabled = false;
  }
  return redraw;
}

std::array<bool, TConstantLines::kLines> TConstantLines::ApplyPenSetup(bool constantsOn,
                                                                       const std::array<Fields, kLines>& fields) {
  std::array<bool, kLines> visible{};
  std::lock_guard lock(mutex_);
  for (int i = 0; i < kLines; ++i) {
    ConstantLine& l = lines_[i];
    if (constantsOn && !fields[i].Name.empty()) {
      visible[i] = true;
      l.Enabled = true;
      l.Value = fields[i].Value;
      l.Tag = fields[i].Tag;
      l.Unit = fields[i].Unit;
      l.Name = fields[i].Name;
      l.Changed = true;
    } else {
      // The value, texts and changed flag keep their earlier contents.
      l.Enabled = false;
    }
  }
  return visible;
}

}  // namespace ostrevia
