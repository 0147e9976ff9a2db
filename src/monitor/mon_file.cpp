/*
 * Turns a .mon file into a MonitoringFile and back. Loading decodes the bytes from Windows-1252,
 * parses them as an INI document and fills the communication settings, the network rows and then
 * one window per Graph section; a timeout, pen or constant number that does not convert ends the
 * reading, and what was filled up to then stays with the caller. Saving erases those sections from
 * the existing text and writes them afresh, so sections of other names pass through. Both
 * directions share "|" separated field lists, in which a field is known only by its position.
 */
#include "monitor/mon_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "base/input_file.h"
#include "base/number_text.h"
#include "base/text_codec.h"
#include "history/history_file.h"
#include "monitor/ini_document.h"

namespace ostrevia {
namespace {

constexpr std::string_view kCommSection = "Comm Config";
constexpr size_t kMonTagLength = 8;
constexpr int kNetworkRows = 64;
// A set-up of eight windows and 64 rows is a few kilobytes; anything near this is not a .mon file.
constexpr uint64_t kMonitoringFileLimit = 1 << 20;

std::string GraphSection(int n) { return "Graph " + std::to_string(n); }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A whole number as the platform's conversion takes it: decimal with an optional sign, or
// hexadecimal after "$" or "0x"; blanks around it are allowed.
std::optional<int64_t> ParseWhole(std::string_view text) {
  std::string_view s = TrimBlanks(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // The sign comes before the prefix, so "-$10" gives -16.
  int base = 10;
  if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty() || s.front() == '-' || s.front() == '+') return std::nullopt;
  uint64_t magnitude = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
  // Every character must be used up, so "12ms" is no number. The 2^40 bound keeps the cast and the
  // negation within int64_t and still leaves the 32-bit range checks to the callers.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || magnitude > (uint64_t{1} << 40)) return std::nullopt;
  const auto value = static_cast<int64_t>(magnitude);
  return negative ? -value : value;
}

std::optional<int32_t> ParseInt32(std::string_view text) {
  const auto v = ParseWhole(text);
  if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(*v);
}

// Colours are written as signed 32-bit numbers; their unsigned form is taken too.
std::optional<uint32_t> ParseColour(std::string_view text) {
  // "-1" and "4294967295" both give 0xFFFFFFFF, which ColourText writes back as "-1".
  const auto v = ParseWhole(text);
  if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  return static_cast<uint32_t>(*v);
}

// A real number with "," or "." as the decimal separator.
std::optional<float> ParseReal(std::string_view text) {
  const std::string_view s = TrimBlanks(text);
  if (s.empty() || s.front() == '+') return std::nullopt;
  return ParseFloatNumber(s, DecimalComma::Taken);
}

// The platform's integer read with a default: anything that is not a number gives the default.
int32_t IntegerOr(const IniDocument& ini, std::string_view section, std::string_view key, int32_t fallback) {
  // A missing key and a number beyond 32 bits give the default as well, so a key read this way
  // cannot stop a load.
  const auto text = ini.Read(section, key);
  if (!text) return fallback;
  return ParseInt32(*text).value_or(fallback);
}

// Where a conversion stopped the reading.
struct Stop {
  std::string message;
};

std::string StopMessage(std::string_view value, std::string_view what, std::string_view section,
                        std::string_view key, int field) {
  std::string m = "\"" + std::string(value) + "\" não é " + std::string(what) + " válido (seção \"" +
                  std::string(section) + "\", chave \"" + std::string(key) + "\"";
  // Fields count from 0, as in the readers below; -1 marks a value that is not a field list, such
  // as Timeout.
  if (field >= 0) m += ", campo " + std::to_string(field);
  return m + ")";
}

// Gives the fields of one value by position and, when a conversion fails, names the place in
// `stop`. Int, Colour and Limit then return false and leave their outputs untouched. section_ is
// only a view, so the section name must outlive the reader; the key and the fields are its own
// copies.
class FieldReader {
 public:
  FieldReader(std::string_view section, std::string key, std::string_view value)
      : section_(section), key_(std::move(key)), fields_(SplitFields(value)) {}

  bool Has(size_t i) const { return i < fields_.size(); }
  // A field missing at the end reads as empty.
  std::string Text(size_t i) const { return Has(i) ? fields_[i] : std::string(); }
  bool Flag(size_t i) const { return Text(i) == "1"; }

  bool Int(size_t i, int32_t& out, Stop& stop) const {
    const std::string t = Text(i);
    const auto v = ParseInt32(t);
    if (!v) {
      stop.message = StopMessage(t, "um número inteiro", section_, key_, static_cast<int>(i));
      return false;
    }
    out = *v;
    return true;
  }
  bool Colour(size_t i, uint32_t& out, Stop& stop) const {
    const std::string t = Text(i);
    const auto v = ParseColour(t);
    if (!v) {
      stop.message = StopMessage(t, "um número inteiro", section_, key_, static_cast<int>(i));
      return false;
    }
    out = *v;
    return true;
  }
  // An alarm limit: a blank (or nothing) is the alarm off, anything else a real number.
  bool Limit(size_t i, bool& on, float& limit, Stop& stop) const {
    const std::string t = Text(i);
    if (TrimBlanks(t).empty()) {
      on = false;
      return true;
    }
    const auto v = ParseReal(t);
    if (!v) {
      stop.message = StopMessage(t, "um número real", section_, key_, static_cast<int>(i));
      return false;
    }
    on = true;
    limit = *v;
    return true;
  }

 private:
  std::string_view section_;
  std::string key_;
  std::vector<std::string> fields_;
};

// The writer puts one blank for an empty unit (an empty field would vanish between its separators);
// read back it is the empty unit again, not a unit " " that exports and messages would show.
std::string UnitField(std::string text) { return text == " " ? std::string() : text; }

bool ReadConstant(const IniDocument& ini, std::string_view section, int line, ConstantLineSetup& out, bool& read,
                  Stop& stop) {
  read = false;
  const std::string key = "Const" + std::to_string(line);
  const auto value = ini.Read(section, key);
  if (!value) return true;
  FieldReader f(section, key, *value);
  // A line whose first field is not "1" counts as not read, and its other fields are not
  // converted, so a bad number there does not stop the load.
  if (f.Text(0) != "1") return true;
  // Filled as a copy, so that a failed conversion leaves the caller's line as it was.
  ConstantLineSetup c = out;
  if (!f.Int(1, c.Value, stop)) return false;
  c.Tag = f.Text(2);
  c.Unit = UnitField(f.Text(3));
  c.Name = f.Text(4);
  if (!f.Colour(5, c.Colour, stop) || !f.Int(6, c.Style, stop) || !f.Int(7, c.Width, stop)) return false;
  c.Enabled = true;
  out = c;
  read = true;
  return true;
}

// One Graph section, in the loader's order: the pens' texts, the constant lines, the title, the
// history, then the pens' numbers.
bool ReadWindow(const IniDocument& ini, std::string_view section, MonitoringSetup& w, Stop& stop) {
  // The pens are read in two passes. Taking texts cannot fail, so all of them are in the window
  // before the first number is converted, and a window that stops still names its pens. The raw
  // values are kept here for the second pass.
  std::array<std::optional<std::string>, kMonitorPens> penValues;
  for (int k = 0; k < kMonitorPens; ++k) {
    PenSetup& pen = w.Pens[k];
    penValues[k] = ini.Read(section, "Pen" + std::to_string(k + 1));
    if (!penValues[k]) continue;
    FieldReader f(section, "", *penValues[k]);
    pen.DeviceName = f.Text(0);
    pen.ParameterName = f.Text(1);
    pen.Tag = f.Text(2);
    pen.Unit = UnitField(f.Text(3));
    pen.Decimals = f.Text(4);
  }

  // The constants group presets its fields when it is switched on; lines read take the file's
  // fields, lines not read get an empty name, which the apply disables.
  bool anyRead = false;
  std::array<bool, 2> read{};
  for (int i = 0; i < 2; ++i) {
    if (!ReadConstant(ini, section, i, w.ConstantLines[i], read[i], stop)) return false;
    anyRead = anyRead || read[i];
  }
  if (anyRead) {
    w.Constants = true;
    for (int i = 0; i < 2; ++i) {
      if (read[i]) continue;
      ConstantLineSetup& c = w.ConstantLines[i];
      c.Enabled = false;
      c.Value = i == 0 ? 100 : 0;
      c.Tag = "Const. " + std::to_string(i + 1);
      c.Name.clear();
    }
  }

  w.Title = ini.ReadString(section, "TitleGraph", "");
  const std::string history = ini.ReadString(section, "HistoryFileName", "");
  if (!history.empty()) {
    w.History = true;
    w.HistoryFileName = history;
    w.RateSeconds = IntegerOr(ini, section, "ScanToSave", 1);
  }

  for (int k = 0; k < kMonitorPens; ++k) {
    if (!penValues[k]) continue;
    // Changed as a copy and put back only when whole: if pen 3 has a bad width, pens 1 and 2
    // already have their numbers and pen 3 has only its texts.
    PenSetup pen = w.Pens[k];
    const FieldReader f(section, "Pen" + std::to_string(k + 1), *penValues[k]);
    if (!f.Colour(5, pen.Colour, stop)) return false;
    // The shorter, older form ends after the colour: the pen keeps its other defaults.
    if (f.Has(6)) {
      // Style and width are both needed from here on: a value that ends after field 6 stops the
      // load, because an empty text is no number. Later fields that are missing read as off.
      if (!f.Int(6, pen.Style, stop) || !f.Int(7, pen.Width, stop)) return false;
      pen.Sound = f.Flag(8);
      if (!f.Limit(9, pen.LoEnabled, pen.LoLimit, stop) || !f.Limit(10, pen.HiEnabled, pen.HiLimit, stop)) return false;
      pen.Recognize = f.Flag(11);
    }
    w.Pens[k] = pen;
  }
  return true;
}

// The limit written for an alarm: its whole part (towards zero), or a blank when the alarm is off.
std::string LimitText(bool on, float limit) {
  if (!on) return " ";
  const double whole = std::trunc(static_cast<double>(limit));
  // The bounds are tested before the cast, which is undefined for a value that int32_t cannot
  // hold. The negated form also catches NaN, which gets the lower bound. Within the bounds 12.9
  // gives "12" and -3.7 gives "-3".
  if (!(whole > std::numeric_limits<int32_t>::min())) return std::to_string(std::numeric_limits<int32_t>::min());
  if (!(whole < std::numeric_limits<int32_t>::max())) return std::to_string(std::numeric_limits<int32_t>::max());
  return std::to_string(static_cast<int32_t>(whole));
}

// The first `count` characters of a UTF-8 text.
std::string FirstCharacters(const std::string& text, size_t count) {
  size_t at = 0;
  for (size_t n = 0; at < text.size() && n < count; ++n) {
    // Steps over a lead byte and then its continuation bytes (10xxxxxx), so the cut does not split
    // a character: "é" takes two bytes and counts once.
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

std::string Int(int64_t v) { return std::to_string(v); }
std::string ColourText(uint32_t c) { return std::to_string(static_cast<int32_t>(c)); }

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* error) {
  InputFileFailure failure;
  if (!ReadInputFile(path, kMonitoringFileLimit, bytes, &failure)) {
    if (error) *error = failure.Message(path);
    return false;
  }
  return true;
}

}  // namespace

// Runs of separators count as one, and those at either end yield nothing: "a||b|" gives "a" and
// "b". An empty field would therefore vanish and shift the fields after it, which is why
// JoinFields writes a blank for it.
std::vector<std::string> SplitFields(std::string_view value) {
  std::vector<std::string> fields;
  size_t pos = 0;
  while (pos < value.size()) {
    if (value[pos] == '|') {
      ++pos;
      continue;
    }
    const size_t end = value.find('|', pos);
    const size_t stop = end == std::string_view::npos ? value.size() : end;
    fields.emplace_back(value.substr(pos, stop - pos));
    pos = stop;
  }
  return fields;
}

// {"a|b", "", "c"} becomes "a_b| |c|": a separator inside a field is replaced, or it would split
// the field on reading. The closing separator also shields a blank last field from the trimming of
// values in IniDocument.
std::string JoinFields(const std::vector<std::string>& fields) {
  std::string out;
  for (const std::string& f : fields) {
    if (f.empty()) {
      out += ' ';
    } else {
      for (char c : f) out += c == '|' ? '_' : c;
    }
    out += '|';
  }
  return out;
}

// ReadWindow takes these fields by position, so the order here must match its indexes 0 to 11; a
// field inserted in the middle would make it read the later ones wrongly.
std::string PenValue(const PenSetup& pen) {
  // The file keeps a tag of at most 8 characters; the window keeps its whole tag.
  return JoinFields({pen.DeviceName, pen.ParameterName, FirstCharacters(pen.Tag, kMonTagLength), pen.Unit,
                     pen.Decimals.empty() ? "0" : pen.Decimals, ColourText(pen.Colour), Int(pen.Style),
                     Int(pen.Width), pen.Sound ? "1" : "0", LimitText(pen.LoEnabled, pen.LoLimit),
                     LimitText(pen.HiEnabled, pen.HiLimit), pen.Recognize ? "1" : "0"});
}

// The "0" of a disabled line makes ReadConstant skip it, so its value and texts are written but
// not loaded again.
std::string ConstantValue(const ConstantLineSetup& line) {
  return JoinFields({line.Enabled ? "1" : "0", Int(line.Value), line.Tag, line.Unit, line.Name, ColourText(line.Colour),
                     Int(line.Style), Int(line.Width)});
}

// Resets `file` first, so nothing of its former content survives, even when the reading stops. The
// result tells how far it came: TimeoutRead, then NetworkRead, then StoppedWindow, which holds the
// half-filled window and is not added to file.Windows.
MonitoringLoadResult ParseMonitoringText(std::string_view text, MonitoringFile& file) {
  MonitoringLoadResult result;
  const IniDocument ini(text);
  file = MonitoringFile{};

  file.PortNumber = IntegerOr(ini, kCommSection, "Port", 0);
  file.Comm.Baud = ini.ReadString(kCommSection, "Baud", "0");
  // A missing Timeout reads as "0", but "Timeout=" with nothing behind it is an empty text and
  // stops the load.
  const std::string timeout = ini.ReadString(kCommSection, "Timeout", "0");
  const auto timeoutMs = ParseInt32(timeout);
  if (!timeoutMs) {
    result.outcome = MonitoringLoadResult::kStopped;
    result.message = StopMessage(timeout, "um número inteiro", kCommSection, "Timeout", -1);
    return result;
  }
  file.Comm.Timeout = *timeoutMs;
  result.TimeoutRead = true;

  for (int n = 1; n <= kNetworkRows; ++n) {
    NetworkRow& row = file.Comm.Rows[n - 1];
    row = NetworkRow{};
    const auto value = ini.Read(kCommSection, "Dev_" + std::to_string(n));
    if (!value) continue;
    const std::vector<std::string> f = SplitFields(*value);
    if (f.size() > 0) row.Address = f[0];
    if (f.size() > 1) row.Device = f[1];
    if (f.size() > 2) row.Label = f[2];
  }
  result.NetworkRead = true;

  for (int n = 1; n <= kMaxMonitorWindows; ++n) {
    const std::string section = GraphSection(n);
    // Gaps close up: if only Graph 1 and Graph 3 exist they become Windows[0] and Windows[1], and
    // a later save numbers them 1 and 2.
    if (!ini.HasSection(section)) continue;
    MonitoringSetup window;
    Stop stop;
    if (!ReadWindow(ini, section, window, stop)) {
      result.outcome = MonitoringLoadResult::kStopped;
      result.message = stop.message;
      result.StoppedWindow = std::move(window);
      return result;
    }
    file.Windows.push_back(std::move(window));
  }
  return result;
}

MonitoringLoadResult LoadMonitoringFile(const std::string& path, MonitoringFile& file) {
  std::string bytes;
  MonitoringLoadResult result;
  // A file that cannot be read leaves `file` untouched, unlike a stop during parsing.
  if (!ReadWholeFile(path, bytes, &result.message)) {
    result.outcome = MonitoringLoadResult::kNotOpened;
    return result;
  }
  return ParseMonitoringText(Cp1252ToUtf8(bytes), file);
}

std::string MonitoringText(std::string_view existing, const MonitoringFile& file) {
  IniDocument ini(existing);
  ini.EraseSection(kCommSection);
  // All the Graph numbers go, also those beyond the present windows, or windows since removed
  // would come back at the next load. Comments and unknown keys inside the erased sections go with
  // them.
  for (int n = 1; n <= kMaxMonitorWindows; ++n) ini.EraseSection(GraphSection(n));

  ini.Write(kCommSection, "Port", Int(file.PortNumber));
  ini.Write(kCommSection, "Baud", file.Comm.Baud);
  ini.Write(kCommSection, "Timeout", Int(file.Comm.Timeout));
  ini.Write(kCommSection, "ReadTime", Int(file.PollPeriod));
  for (int n = 1; n <= kNetworkRows; ++n) {
    const NetworkRow& row = file.Comm.Rows[n - 1];
    // A row is written only when address, device and label are all set, with "0" counting as no
    // address. It keeps its number n, so gaps between rows survive a load.
    if (row.Label.empty() || row.Address.empty() || row.Address == "0" || row.Device.empty()) continue;
    ini.Write(kCommSection, "Dev_" + std::to_string(n), JoinFields({row.Address, row.Device, row.Label}));
  }

  const size_t windows = std::min<size_t>(file.Windows.size(), kMaxMonitorWindows);
  for (size_t i = 0; i < windows; ++i) {
    const MonitoringSetup& w = file.Windows[i];
    const std::string section = GraphSection(static_cast<int>(i) + 1);
    for (int k = 0; k < kMonitorPens; ++k)
      if (w.Pens[k].Used()) ini.Write(section, "Pen" + std::to_string(k + 1), PenValue(w.Pens[k]));
    if (w.ConstantLines[0].Enabled || w.ConstantLines[1].Enabled) {
      ini.Write(section, "Const0", ConstantValue(w.ConstantLines[0]));
      ini.Write(section, "Const1", ConstantValue(w.ConstantLines[1]));
    }
    ini.Write(section, "TitleGraph", w.Title);
    if (w.History && !w.HistoryFileName.empty()) {
      ini.Write(section, "HistoryFileName", w.HistoryFileName);
      ini.Write(section, "ScanToSave", Int(w.RateSeconds));
      ini.Write(section, "Mode", "0");
    }
  }
  return ini.Text();
}

bool SaveMonitoringFile(const std::string& path, const MonitoringFile& file, std::string* error) {
  std::string existing;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    // The sections of other names must survive: a file that exists but cannot be read is not replaced.
    if (!ReadWholeFile(path, existing, error)) return false;
  }
  // The document is edited in UTF-8 while the file holds Windows-1252, so the old bytes are
  // decoded and the whole result is encoded before ReplaceFile is called. For a new file
  // `existing` is empty and the text holds only the sections written here.
  const std::string bytes = Utf8ToCp1252(MonitoringText(Cp1252ToUtf8(existing), file));
  return ReplaceFile(
      path, [&](HistoryStream& out, std::string* why) { return out.Write(bytes.data(), bytes.size(), why); }, error);
}

}  // namespace ostrevia
