/*
 * Formats a record as a Windows-1252 text report: a description block, two header lines, then a
 * line per sample with a column per slot. WriteHistoryReport gathers what the lines need into a
 * ReportLines that the formatting only reads, and hands the bytes to a sink in order. The sink is
 * called on the caller's thread even when helper threads format the lines, and its false ends the
 * report. The same path serves a report kept in memory and one exported to a file.
 */
#include "history/history_report.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <deque>
#include <future>
#include <vector>

#include "base/history_texts.h"
#include "base/ole_datetime.h"
#include "base/text_codec.h"
#include "history/history_file.h"

namespace ostrevia {
namespace {

constexpr std::string_view kDashLine8Whole =
    "---  ---------- ----------  -------  -------  -------  -------  -------  -------  -------  -------  -------"
    "  -------";
constexpr std::string_view kDashLine8Selection =
    "---  ---------- ----------  -------  -------  -------  -------  -------  -------  -------  -------";

// "%0<width>d" of a value (printf's rules: a minus sign counts in the width).
void AppendInt(std::string& out, int64_t value, int width) {
  char digits[24];
  const bool negative = value < 0;
  // Negating in unsigned arithmetic also handles the lowest int64_t, whose positive twin does not
  // fit the signed type.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (negative) out.push_back('-');
  // For -5 in width 4 this is 4 - 1 - 1 = 2 zeros, giving "-005". A number wider than the width is
  // written whole.
  for (int pad = width - n - (negative ? 1 : 0); pad > 0; --pad) out.push_back('0');
  while (n) out.push_back(digits[--n]);
}

// "%8.<precision>f " into out. With 0 to 2 decimals halves are rounded away from zero and a result of
// zero has no sign; with 3 (the columns of every slot with 3 decimals or more) it is exactly what
// printf's "%8.3f" gives: a tie goes to the even neighbour and a negative value keeps its sign ("-0.000").
void AppendValue(std::string& out, float value, int precision, bool decimalComma) {
  char text[64];
  size_t n = 0;
  const double v = value;
  if (std::isnan(v)) {
    std::memcpy(text, "NAN", 3), n = 3;
  } else if (std::isinf(v)) {
    if (v < 0) text[n++] = '-';
    std::memcpy(text + n, "INF", 3), n += 3;
  } else {
    static constexpr double kScale[] = {1, 10, 100, 1000};
    const double scaled = std::fabs(v) * kScale[precision];  // exact: a float times at most 1000
    // Below 2^53 a double still holds the whole part and the fraction exactly, so the tie test
    // against 0.5 is exact.
    if (scaled < 9007199254740992.0) {
      const bool printfRules = precision == 3;
      const double whole = std::floor(scaled);
      auto units = static_cast<uint64_t>(whole);
      const double rest = scaled - whole;
      // 0.125 with 2 decimals scales to 12.5 and becomes 0.13; 0.0625 with 3 decimals scales to
      // 62.5, and as 62 is even it stays 0.062.
      if (rest > 0.5 || (rest == 0.5 && (!printfRules || units % 2 == 1))) ++units;
      char digits[24];
      int d = 0;
      // The loop makes at least precision + 1 digits, so one stands before the point: 0.5 with 2
      // decimals is 50 units and gets a third digit, "0.50".
      do {
        digits[d++] = static_cast<char>('0' + units % 10);
        units /= 10;
      } while (units || d <= precision);
      // Tested on the rounded digits: -0.3 with no decimals prints as "0", not "-0".
      const bool zero = std::all_of(digits, digits + d, [](char c) { return c == '0'; });
      if (std::signbit(v) && (printfRules || !zero)) text[n++] = '-';
      while (d > precision) text[n++] = digits[--d];
      if (precision > 0) {
        text[n++] = decimalComma ? ',' : '.';
        while (d) text[n++] = digits[--d];
      }
    } else {
      // A float this large is a whole number: its digits are exact.
      const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, precision);
      n = static_cast<size_t>(result.ptr - text);
      if (decimalComma) {
        if (char* point = static_cast<char*>(std::memchr(text, '.', n))) *point = ',';
      }
    }
  }
  // Values are right-aligned in 8 places; a longer one is not cut and shifts the rest of its line.
  for (size_t pad = n; pad < 8; ++pad) out.push_back(' ');
  out.append(text, n);
  out.push_back(' ');
}

// The cap also keeps the index into the four entries of kScale in range.
int PrecisionOf(uint8_t decimals) { return decimals > 3 ? 3 : decimals; }

// The description block and the two header lines, in Windows-1252.
std::string DescriptionBlock(const Device& record, const std::string& fileNameLine, bool sixteenPens,
                             bool selection) {
  auto text = [](int entry) { return HistoryText(entry); };
  std::string s;
  s += text(kHistTitle) + "\r\n";
  s += text(kHistTitleLine) + ": " + record.Title + "\r\n";
  s += text(kHistFileName) + ":    " + fileNameLine + "\r\n";
  s += text(kHistFirstAcquisition) + ": " + DateTimeToText(record.FirstTime) + "\r\n";
  s += text(kHistLastAcquisition) + ":   " + DateTimeToText(record.LastTime) + "\r\n";
  uint32_t largest = 0;
  for (uint32_t count : record.SampleCount) largest = std::max(largest, count);
  s += text(kHistSampleCount) + ":       " + std::to_string(largest) + "\r\n";

  const DateTimeFields interval = DecodeDateTime(record.Interval);
  const int tenths = interval.millisecond / 100;
  std::string line = text(kHistInterval) + ": ";
  auto two = [](int v) {
    std::string out;
    AppendInt(out, v, 2);
    return out;
  };
  // Leading units of zero are left out, and those after the first one shown take two digits: 1 h 5
  // min 3.5 s gives 1, 05 and 03.5, each with its unit text. Tenths are cut, not rounded.
  if (interval.hour != 0) {
    line += std::to_string(interval.hour) + text(kHistHours) + two(interval.minute) + text(kHistMinutes) +
            two(interval.second) + "." + std::to_string(tenths) + text(kHistSeconds);
  } else if (interval.minute != 0) {
    line += std::to_string(interval.minute) + text(kHistMinutes) + two(interval.second) + "." +
            std::to_string(tenths) + text(kHistSeconds);
  } else if (interval.second != 0) {
    line += std::to_string(interval.second) + "." + std::to_string(tenths) + text(kHistSeconds);
  } else {
    line += "0." + std::to_string(tenths) + text(kHistSeconds);
  }
  s += line + "\r\n";
  s += text(kHistSerialNumber) + ":    " + record.SerialNumber + "\r\n";
  // The version is held in hundredths: 105 is written as V1.05.
  s += text(kHistFirmware) + ": V" + std::to_string(record.FirmwareVersion / 100) + "." +
       two(record.FirmwareVersion % 100) + "\r\n\r\n";
  // Only the text gathered so far is converted: the column header and dash line already come back
  // as Windows-1252, and a second conversion would read their bytes as UTF-8.
  std::string block = Utf8ToCp1252(s);
  block += ReportColumnHeader(record, sixteenPens) + "\r\n";
  block += ReportDashLine(sixteenPens, selection);
  block += "\r\n";
  return block;
}

// Writes 4 + 1 + 10 + 1 + 10 + 1 = 27 characters while the number has up to four digits. The
// number is the sample's index in the record, from 0, also in a selection.
void AppendSampleStart(std::string& out, size_t i, double t) {
  const DateTimeFields f = DecodeDateTime(t);
  AppendInt(out, static_cast<int64_t>(i), 4);
  out.push_back(' ');
  AppendInt(out, f.day, 2);
  out.push_back('/');
  AppendInt(out, f.month, 2);
  out.push_back('/');
  AppendInt(out, f.year, 4);
  out.push_back(' ');
  AppendInt(out, f.hour, 2);
  out.push_back(':');
  AppendInt(out, f.minute, 2);
  out.push_back(':');
  AppendInt(out, f.second, 2);
  out.push_back('.');
  AppendInt(out, f.millisecond / 100, 1);
  out.push_back(' ');
}

// Picks, among the first 16 slots, the one with the most samples; its times head the lines. The
// strict comparison gives a tie to the lower slot: counts 5, 9, 9 choose slot 1. With no samples
// the answer is slot 0.
int DrivingSlot(const Device& record) {
  int driving = 0;
  for (int k = 1; k < 16; ++k) {
    if (record.SampleCount[k] > record.SampleCount[driving]) driving = k;
  }
  return driving;
}

}  // namespace

// With samples only in slot 8, a legacy record gives true and a current one false, because its
// search starts at slot 10.
bool SixteenPanels(const Device& record, HistoryKind layout) {
  const int firstPastEightPanels = layout == HistoryKind::Legacy ? 8 : 10;
  for (int k = firstPastEightPanels; k < 20; ++k) {
    if (record.SampleCount[k] != 0) return true;
  }
  return false;
}

std::string ReportColumnHeader(const Device& record, bool sixteenPens) {
  const std::string& entry = HistoryText(kHistColumnHeader);
  // Only what stands before the first 'C' of the text is used, and the record's tags follow it;
  // without a 'C' the header holds tags alone.
  const size_t c = entry.find('C');
  std::string header = Utf8ToCp1252(c == std::string::npos ? std::string() : entry.substr(0, c));
  for (int k = 0; k < (sixteenPens ? 16 : 8); ++k) {
    const std::string tag = Utf8ToCp1252(record.Tag[k]);
    header += tag;
    // Padded after the conversion, when a character is one byte, to the 9 places of a value
    // column. A tag of 9 or more bytes is neither cut nor padded.
    if (tag.size() < 9) header.append(9 - tag.size(), ' ');
  }
  return header;
}

std::string ReportDashLine(bool sixteenPens, bool selection) {
  if (sixteenPens) return Utf8ToCp1252(HistoryText(kHistDashLine16));
  return std::string(selection ? kDashLine8Selection : kDashLine8Whole);
}

std::string FormatReportValue(float value, uint8_t decimals, bool decimalComma) {
  // AppendValue has no test for kNoValue, so it is caught here; the blanks match its 8 places and
  // space.
  if (value == kNoValue) return std::string(9, ' ');
  std::string out;
  AppendValue(out, value, PrecisionOf(decimals), decimalComma);
  return out;
}

namespace {

// What every sample line of a report needs, shared by the threads that format blocks of them.
struct ReportLines {
  // Per column: its values and its precision, or none.
  struct Column {
    // Borrowed from the record, which must stay alive and unchanged until the last block is
    // formatted. A column without values keeps count 0, so its null pointer is not read.
    const float* values = nullptr;
    size_t count = 0;
    int precision = 0;
  };
  Column cols[20];
  int columns = 16;
  const double* times = nullptr;
  size_t samples = 0;
  bool selection = false, comma = false;
  double start = 0, end = 0;
  size_t lineSize = 0;
};

// The lines of samples [begin, end) appended to out; true when a sample past the span's end was met,
// after which no line belongs to the report.
bool AppendLines(const ReportLines& lines, size_t begin, size_t end, std::string& out) {
  for (size_t i = begin; i < end; ++i) {
    const double t = lines.times[i];
    if (lines.selection) {
      // Both ends of the span are included. Stopping at the first time past the end relies on
      // times that do not go back.
      if (t < lines.start) continue;
      if (t > lines.end) return true;
    }
    AppendSampleStart(out, i, t);
    for (int k = 0; k < lines.columns; ++k) {
      const ReportLines::Column& col = lines.cols[k];
      if (i >= col.count || col.values[i] == kNoValue) {
        out.append(9, ' ');
      } else {
        AppendValue(out, col.values[i], col.precision, lines.comma);
      }
    }
    out += "\r\n";
  }
  return false;
}

// A long report is formatted in blocks of lines by a few threads while the caller hands the blocks
// that are done to the sink, in order; at most kBlocksInFlight blocks are held at once.
constexpr size_t kLinesPerBlock = 8192;
constexpr size_t kBlocksInFlight = 4;

struct FormattedBlock {
  std::string text;
  bool pastEnd = false;
};

bool WriteLinesInBlocks(const ReportLines& lines, const ReportSink& sink) {
  // Rounded up so that a partial last block counts: 20000 samples make 3 blocks, the third holding
  // samples 16384 to 19999.
  const size_t blocks = (lines.samples + kLinesPerBlock - 1) / kLinesPerBlock;
  // Results are taken from the front, so blocks reach the sink in sample order even if a later one
  // is ready first. A future from std::async waits for its task when destroyed, so an early return
  // leaves no thread still reading the lines.
  std::deque<std::future<FormattedBlock>> inFlight;
  std::vector<std::string> spare;  // buffers handed back, reused for their capacity
  size_t next = 0;
  bool pastEnd = false;
  while (true) {
    while (!pastEnd && next < blocks && inFlight.size() < kBlocksInFlight) {
      std::string buffer;
      if (!spare.empty()) {
        buffer = std::move(spare.back());
        spare.pop_back();
      }
      const size_t begin = next * kLinesPerBlock;
      inFlight.push_back(std::async(std::launch::async, [&lines, begin, buffer = std::move(buffer)]() mutable {
        buffer.clear();
        buffer.reserve(kLinesPerBlock * lines.lineSize);
        FormattedBlock block;
        block.pastEnd = AppendLines(lines, begin, std::min(begin + kLinesPerBlock, lines.samples), buffer);
        block.text = std::move(buffer);
        return block;
      }));
      ++next;
    }
    if (inFlight.empty()) return true;
    FormattedBlock block = inFlight.front().get();
    inFlight.pop_front();
    if (pastEnd) continue;  // formatted ahead of the span's end: not part of the report
    if (!block.text.empty() && !sink(block.text)) return false;
    // Taken over only after the sink call: the block that meets the span's end may still hold
    // lines that belong to the report.
    pastEnd = block.pastEnd;
    spare.push_back(std::move(block.text));
  }
}

}  // namespace

bool WriteHistoryReport(const Device& record, const std::string& fileNameLine, const ReportOptions& options,
                        const ReportSink& sink) {
  ReportLines lines;
  lines.selection = options.Selection();
  std::string out = DescriptionBlock(record, fileNameLine, options.sixteenPens, lines.selection);

  const int driving = DrivingSlot(record);
  size_t samples = record.SampleCount[driving];
  // The slot may have no times, or fewer than its count; only samples that have a time get a line.
  if (static_cast<size_t>(driving) >= record.Times.size()) samples = 0;
  else samples = std::min(samples, record.Times[driving].size());
  lines.samples = samples;
  lines.times = samples > 0 ? record.Times[driving].data() : nullptr;
  lines.columns = lines.selection ? 20 : 16;
  // Number, date and time take 27, each column 9 and the line end 2: 173 for 16 columns, 209 for
  // 20.
  lines.lineSize = 27 + 9 * static_cast<size_t>(lines.columns) + 2;  // grows only for very wide values
  // A selection is written with a decimal point whatever the option says.
  lines.comma = options.decimalComma && !lines.selection;
  lines.start = options.spanStart.value_or(0);
  lines.end = options.spanEnd.value_or(0);
  for (int k = 0; k < lines.columns; ++k) {
    if (static_cast<size_t>(k) < record.Values.size()) {
      lines.cols[k].values = record.Values[k].data();
      lines.cols[k].count = std::min<size_t>(record.Values[k].size(), record.SampleCount[k]);
    }
    lines.cols[k].precision = PrecisionOf(record.Decimals[k]);
  }

  // Up to 16384 samples are formatted on this thread and reach the sink in one call together with
  // the description.
  if (samples <= 2 * kLinesPerBlock) {
    out.reserve(out.size() + samples * lines.lineSize);
    AppendLines(lines, 0, samples, out);
    return sink(out);
  }
  return sink(out) && WriteLinesInBlocks(lines, sink);
}

std::string HistoryReportText(const Device& record, const std::string& fileNameLine, const ReportOptions& options) {
  std::string text;
  WriteHistoryReport(record, fileNameLine, options, [&](std::string_view bytes) {
    text.append(bytes);
    return true;
  });
  return text;
}

bool ExportHistoryReport(const Device& record, const std::string& fileName, const ReportOptions& options,
                         std::string* error) {
  return ReplaceFile(
      fileName,
      [&](HistoryStream& out, std::string* why) {
        return WriteHistoryReport(record, fileName, options, [&](std::string_view bytes) {
          // A failed write makes the sink return false, which stops the formatting and passes the
          // failure on to ReplaceFile.
          if (!out.Write(bytes.data(), bytes.size(), why)) return false;
          out.StartWriteBack();  // the disk starts on what is written while the rest is formatted
          return true;
        });
      },
      error);
}

std::string ProposedExportName(const std::string& caption) {
  // A caption that contains ".hst" has at least four characters, so the subtraction cannot wrap:
  // "pump.hst" proposes "pump.txt".
  if (caption.find(".hst") != std::string::npos) return caption.substr(0, caption.size() - 4) + ".txt";
  return caption + ".txt";
}

std::string ChosenExportName(const std::string& chosen) {
  return chosen.find(".txt") != std::string::npos ? chosen : chosen + ".txt";
}

bool LocaleDecimalComma() {
  // This is the C locale as setlocale left it; until a program sets one it is "C", whose decimal
  // point is ".".
  const std::lconv* conv = std::localeconv();
  return conv && conv->decimal_point && std::strcmp(conv->decimal_point, ",") == 0;
}

}  // namespace ostrevia
