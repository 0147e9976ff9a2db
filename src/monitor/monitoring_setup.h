#pragma once
// The monitoring set-up: what a monitoring window needs besides the live readings (title, eight pens,
// history recording, the two constant lines), and what a .mon file holds besides it (the
// communication settings and the network table). Texts are UTF-8.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/preferences.h"
#include "monitor/constant_lines.h"

namespace ostrevia {

inline constexpr int kMonitorPens = 8;
inline constexpr int kMaxMonitorWindows = 8;
// The device text of a pen without a device.
inline constexpr std::string_view kNoDeviceText = "Nenhum";
// Design colours of the pens' series (0x00BBGGRR), pen 1 first.
inline constexpr std::array<uint32_t, kMonitorPens> kPenColours = {33023,   16711680, 32768,   16512,
                                                                   8388736, 8421504,  8388608, 32896};
// Line style codes as stored: 0 solid, 2 dotted (other codes of the platform's styles are kept).
inline constexpr int32_t kStyleSolid = 0;
inline constexpr int32_t kStyleDotted = 2;
inline constexpr int kMinRateSeconds = 1;
inline constexpr int kMaxRateSeconds = 36000;
inline constexpr int kDefaultRateSeconds = 5;

struct PenSetup {
  std::string DeviceName{kNoDeviceText};  // a device label, or "Nenhum" / empty for no device
  std::string ParameterName;
  std::string Tag;   // empty takes the parameter name when applied
  std::string Unit;
  std::string Decimals;  // as typed: one digit 0..3, empty = 0; the apply checks it
  uint32_t Colour = 0;
  int32_t Style = kStyleSolid;
  int32_t Width = 1;
  bool Sound = false;
  bool LoEnabled = false;
  float LoLimit = 0;
  bool HiEnabled = false;
  float HiLimit = 0;
  bool Recognize = false;

  // A pen is used (and saved) when it names a device.
  bool Used() const { return !DeviceName.empty() && DeviceName != kNoDeviceText; }
};

struct ConstantLineSetup {
  bool Enabled = false;
  int32_t Value = 0;
  std::string Tag, Unit, Name;
  uint32_t Colour = kConstantLineColour;
  int32_t Style = kStyleDotted;
  int32_t Width = 1;
};

struct MonitoringSetup {
  std::string Title;
  std::array<PenSetup, kMonitorPens> Pens;
  bool History = false;
  std::string HistoryFileName;
  int32_t RateSeconds = kDefaultRateSeconds;
  // The constants group: on when the lines are used; each line with a name is enabled by the apply.
  bool Constants = false;
  std::array<ConstantLineSetup, 2> ConstantLines;

  MonitoringSetup() {
    for (int k = 0; k < kMonitorPens; ++k) Pens[k].Colour = kPenColours[k];
  }
};

// Everything a .mon file holds.
struct MonitoringFile {
  int32_t PortNumber = 0;  // the COM number of "Port"
  // Baud, Timeout and Rows of the communication settings travel in the file; PortIndex (a list
  // entry, not a port number) and Parity do not.
  CommunicationSettings Comm;
  int32_t PollPeriod = 1000;  // written as "ReadTime", never read back
  // One entry per window, front to back; at most kMaxMonitorWindows are written.
  std::vector<MonitoringSetup> Windows;
};

}  // namespace ostrevia
