#pragma once
// The two constant reference lines every monitoring window can draw. One record, shared by all
// windows, the recorder thread (slots 9 and 10 of a history) and the .mon reader and writer. The
// record locks itself, so the user-interface and recorder threads may use it at the same time.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>

namespace ostrevia {

// Colour of the constant-line series of a new window (0x00BBGGRR).
inline constexpr uint32_t kConstantLineColour = 12615808;

struct ConstantLine {
  int32_t Value = 0;
  std::string Tag, Unit;
  std::string Name;  // an empty name disables the line when a pen set-up is applied
  uint32_t Colour = kConstantLineColour;
  bool Changed = false;  // value or colour changed since the windows last redrew the line
  bool Enabled = false;  // the line is drawn
};

// What one window does with its series of a line at the end of a chart update.
struct ConstantRedraw {
  bool Draw = false;        // the series is visible: append (first sample time, value) and (now, value)
  bool ClearFirst = false;  // empty the series before appending: the value or colour changed
  int32_t Value = 0;
};

class TConstantLines {
 public:
  static constexpr int kLines = 2;

  // line is 0 for the first line, 1 for the second; other numbers read a default line and write nothing.
  int32_t GetValue(int line) const;
  void SetValue(int line, int32_t value);  // also sets changed
  uint32_t GetColour(int line) const;
  void SetColour(int line, uint32_t colour);  // also sets changed
  std::string GetTag(int line) const;
  void SetTag(int line, std::string tag);
  std::string GetUnit(int line) const;
  void SetUnit(int line, std::string unit);
  std::string GetName(int line) const;
  void SetName(int line, std::string name);
  bool GetChanged(int line) const;
  void SetChanged(int line, bool changed);
  bool GetEnabled(int line) const;
  void SetEnabled(int line, bool enabled);

  // Both lines as one consistent copy (the recorder takes its slots 9 and 10 from it).
  ConstantLine Line(int line) const;
  std::array<ConstantLine, kLines> Lines() const;

  // A window's redraw of a line (SetConstConf): with its series visible the line is drawn, emptied
  // first when it changed, its changed flag is consumed and it becomes enabled; with the series
  // hidden it becomes disabled. The flags therefore follow the window that redrew last.
  ConstantRedraw TakeRedraw(int line, bool seriesVisible);

  // The pen set-up's constants group when applied: with the group on, a line with a name is enabled
  // with the given value, tag, unit and name (and marked changed), a line without a name is disabled;
  // with the group off both are disabled. Colour is not touched. Returns the series visibility.
  struct Fields {
    std::string Name, Tag, Unit;
    int32_t Value = 0;
  };
  std::array<bool, kLines> ApplyPenSetup(bool constantsOn, const std::array<Fields, kLines>& fields);

 private:
  static bool Valid(int line) { return line >= 0 && line < kLines; }
  mutable std::mutex mutex_;
  std::array<ConstantLine, kLines> lines_;
};

}  // namespace ostrevia
