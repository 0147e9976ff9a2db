#pragma once
// What the single-pen dialog (TFormPenConf) edits and what its OK does, without the dialog: one pen's
// enable box, colour, line width and style, sound, Lo and Hi alarms with their limits as typed, and the
// latching of alarms; filled from the pen's settings and series, checked, and written back.
#include <optional>
#include <string>

#include "app/colour.h"

namespace ostrevia {

struct PenEdit {
  bool SeriesVisible = false;  // the pen's series is shown: colour and alarm boxes are enabled
  bool Enabled = false;        // CheckPenEnable
  TColor Colour = 0;           // ShapeColorPen
  int Width = 1;               // EditPenWidth / UpDownWidth
  bool Dotted = false;         // CheckPenDot
  bool Sound = false;          // CheckSound
  bool LoEnabled = false;      // CheckAlrLo
  std::string LoText = "0";    // EditAlrLo, with the comma as decimal separator
  bool HiEnabled = false;      // CheckAlrHi
  std::string HiText = "0";    // EditAlrHi
  bool Recognize = false;      // ckRecognizeAlarm
};

}  // namespace ostrevia
