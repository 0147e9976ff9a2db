/*
 * Turns the sample arrays of a device record into CSV text, merging the pens' samples by time into
 * rows, in one of two dialects. WriteHistoryCsv does the main work: it settles the slots, writes
 * the header, then walks one cursor per pen and hands the text to a sink in pieces. HistoryCsvText
 * and ExportHistoryCsv wrap it with a sink of their own, one filling a string, the other a
 * replacement file. The remaining functions settle file names and keep the dialect in the settings
 * store.
 */
#include "history/csv_export.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/ole_datetime.h"
#include "base/settings_names.h"
#include "base/settings_store.h"
#include "history/history_file.h"

namespace ostrevia {
namespace {

// The rows are handed to the sink in pieces of about this size.
constexpr size_t kPieceBytes = 1 << 20;

// The views refer to string literals, so a copy of the marks stays valid after MarksOf returns.
struct DialectMarks {
  char separator;
  char decimalPoint;
  std::string_view lineEnd;
  std::string_view start;  // what the file opens with
};

DialectMarks MarksOf(CsvDialect dialect) {
  if (dialect == CsvDialect::kBrazilian) return {';', ',', "\r\n", "\xEF\xBB\xBF"};
  return {',', '.', "\n", ""};
}

// Collects the digits lowest first and emits them in reverse: 7 with width 3 gives "007". The
// width is a minimum, so a longer number is written whole, and a minus sign comes on top of it.
void AppendDigits(std::string& out, int value, int width) {
  char digits[12];
  int n = 0;
  // Negating in unsigned arithmetic also works for the lowest int, where -value would overflow.
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (value < 0) out.push_back('-');
  for (int pad = width - n; pad > 0; --pad) out.push_back('0');
  while (n) out.push_back(digits[--n]);
}

void AppendTime(std::string& out, double t) {
  const DateTimeFields f = DecodeDateTime(t);
  AppendDigits(out, f.year, 4);
  out.push_back('-');
  AppendDigits(out, f.month, 2);
  out.push_back('-');
  AppendDigits(out, f.day, 2);
  out.push_back('T');
  AppendDigits(out, f.hour, 2);
  out.push_back(':');
  AppendDigits(out, f.minute, 2);
  out.push_back(':');
  AppendDigits(out, f.second, 2);
  out.push_back('.');
  AppendDigits(out, f.millisecond, 3);
}

// The value rounded as printf's "%.*f" rounds it: a float times 10^precision (at most 1000) is exact
// in a double, so its whole part and the rest tell the rounding exactly (a tie goes to the even one).
void AppendValue(std::string& out, float value, uint8_t decimals, char decimalPoint) {
  if (value == kNoValue) return;
  const int precision = decimals > 3 ? 3 : decimals;
  static constexpr double kScale[] = {1, 10, 100, 1000};
  const double v = value;
  const double scaled = std::fabs(v) * kScale[precision];
  // Below 2^53 the whole part converts to an integer exactly. The test is a negated "less than" so
  // that NaN, which fails any such comparison, takes this branch too.
  if (!(scaled < 9007199254740992.0)) {
    // Not finite, or a float so large that it is a whole number: the library's digits.
    char text[64];
    // The largest float has 39 whole digits; with a sign, a point and three decimals that makes 44
    // characters, which fit the buffer.
    const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, precision);
    const size_t from = out.size();
    out.append(text, result.ptr);
    // The replacement starts at from, because out already holds earlier fields, among them the
    // point before the row's milliseconds.
    if (decimalPoint != '.') std::replace(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), '.', decimalPoint);
    return;
  }
  const double whole = std::floor(scaled);
  auto units = static_cast<uint64_t>(whole);
  const double rest = scaled - whole;
  // With two decimals 0.125 scales to 12.5 and stays at the even 12, giving 0.12, while 0.375
  // scales to 37.5 and goes up to 38, giving 0.38.
  if (rest > 0.5 || (rest == 0.5 && units % 2 == 1)) ++units;
  char digits[24];
  int n = 0;
  // Runs on until there is one digit more than the decimals, so that a zero stands before the
  // point: 0.05 with two decimals has units 5, collects 5, 0, 0 and prints as 0.05.
  do {
    digits[n++] = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units || n <= precision);
  // A value that rounds to zero has no sign.
  if (std::signbit(v) && !std::all_of(digits, digits + n, [](char c) { return c == '0'; })) out.push_back('-');
  while (n > precision) out.push_back(digits[--n]);
  if (precision > 0) {
    out.push_back(decimalPoint);
    while (n) out.push_back(digits[--n]);
  }
}

std::string ColumnName(const Device& record, int slot) {
  std::string name = record.Tag[slot].empty() ? "Pena " + std::to_string(slot + 1) : record.Tag[slot];
  // Blanks alone are no unit (a file recorded from a set-up whose unit was empty holds one).
  if (record.Unit[slot].find_first_not_of(' ') != std::string::npos) name += " (" + record.Unit[slot] + ")";
  return name;
}

// Only text is lowered, so end has to be given in lower case.
bool EndsWithNoCase(const std::string& text, std::string_view end) {
  if (text.size() < end.size()) return false;
  return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

std::vector<int> CsvSlotsOf(const Device& record) {
  std::vector<int> slots;
  for (int k = 0; k < kDeviceChannels; ++k)
    if (HasValueArray(record, k)) slots.push_back(k);
  return slots;
}

std::optional<CsvDialect> CsvDialectNamed(std::string_view name) {
  // A new dialect has to be added to this list as well as to CsvDialectName, or its stored name
  // would not be recognised when loaded.
  for (CsvDialect d : {CsvDialect::kStandard, CsvDialect::kBrazilian}) {
    const std::string_view known = CsvDialectName(d);
    if (name.size() == known.size() &&
        std::equal(name.begin(), name.end(), known.begin(), [](char a, char b) {
          // The casts matter because tolower is undefined for negative char values, which UTF-8
          // bytes can be.
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return d;
  }
  return std::nullopt;
}

std::string_view CsvDialectName(CsvDialect dialect) { return dialect == CsvDialect::kBrazilian ? "pt-BR" : "en-US"; }

std::string CsvField(std::string_view text, CsvDialect dialect) {
  // The closing null ends the search set for find_first_of and is not itself searched for.
  const char special[] = {MarksOf(dialect).separator, '"', '\r', '\n', '\0'};
  if (text.find_first_of(special) == std::string_view::npos) return std::string(text);
  // The text a"b comes out as "a""b".
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

std::string CsvHeader(const Device& record, const std::vector<int>& slots, CsvDialect dialect) {
  std::string header = "time";
  for (int slot : slots) {
    header.push_back(MarksOf(dialect).separator);
    header += CsvField(ColumnName(record, slot), dialect);
  }
  return header;
}

std::string CsvTimeText(double t) {
  std::string out;
  AppendTime(out, t);
  return out;
}

std::string CsvValueText(float value, uint8_t decimals, CsvDialect dialect) {
  std::string out;
  AppendValue(out, value, decimals, MarksOf(dialect).decimalPoint);
  return out;
}

bool WriteHistoryCsv(const Device& record, const CsvOptions& options, const ReportSink& sink) {
  std::vector<int> slots = options.pens.empty() ? CsvSlotsOf(record) : options.pens;
  // Slots out of range are dropped without an error. A slot given twice stays and gets two
  // columns, each with its own cursor.
  slots.erase(std::remove_if(slots.begin(), slots.end(), [](int k) { return k < 0 || k >= kDeviceChannels; }),
              slots.end());
  const DialectMarks marks = MarksOf(options.dialect);
  std::string out(marks.start);
  out += CsvHeader(record, slots, options.dialect);
  out += marks.lineEnd;

  // A cursor over one pen's samples: next is the first sample not yet passed. Times have to ascend
  // within a pen for the rows to come out in time order.
  struct Column {
    const float* values = nullptr;
    const double* times = nullptr;
    size_t count = 0, next = 0;
    uint8_t decimals = 0;
  };
  std::vector<Column> columns;
  for (int k : slots) {
    Column c;
    c.decimals = record.Decimals[k];
    if (static_cast<size_t>(k) < record.Values.size() && static_cast<size_t>(k) < record.Times.size()) {
      // Taking the smallest of the stated count and both array sizes keeps the cursor inside the
      // arrays. A slot without arrays keeps count 0 and gives empty fields.
      c.count = std::min<size_t>({record.SampleCount[k], record.Values[k].size(), record.Times[k].size()});
      c.values = record.Values[k].data();
      c.times = record.Times[k].data();
    }
    columns.push_back(c);
  }

  // The span's ends and the samples' seconds compare in whole milliseconds, as the times are written:
  // an end a rounding error short of a second (after a zoom step) still takes that second.
  auto ms = [](double t) { return std::nearbyint(t * 86400000.0); };
  const bool span = options.spanStart && options.spanEnd;
  const double start = ms(options.spanStart.value_or(0)), end = ms(options.spanEnd.value_or(0));
  while (true) {
    // The row's time: the earliest sample not yet written, of any pen.
    bool any = false;
    double t = 0;
    for (const Column& c : columns) {
      // Pens sampled at 10, 20 and at 10, 30 give three rows: 10 with both values, 20 with the
      // second field empty, 30 with the first empty.
      if (c.next < c.count && (!any || c.times[c.next] < t)) {
        t = c.times[c.next];
        any = true;
      }
    }
    if (!any) break;
    // For a span ending at 12:00:05, a sample at 12:00:05.700 counts as 12:00:05 and is kept.
    const double second = span ? ms(TruncateToSecond(t)) : 0;
    const bool keep = !span || (second >= start && second <= end);
    if (keep) AppendTime(out, t);
    for (Column& c : columns) {
      // Compared exactly: t was copied from one of these cursors, and pens share a row when their
      // stored times are the same number.
      const bool here = c.next < c.count && c.times[c.next] == t;
      if (keep) {
        out.push_back(marks.separator);
        if (here) AppendValue(out, c.values[c.next], c.decimals, marks.decimalPoint);
      }
      // The cursors move on for rows outside the span too; otherwise the next pass would find the
      // same time again and the loop would not end.
      if (here) ++c.next;
    }
    if (keep) out += marks.lineEnd;
    // Checked after a complete row, so a piece ends at a line end and may run somewhat over the
    // size.
    if (out.size() >= kPieceBytes) {
      if (!sink(out)) return false;
      out.clear();
    }
  }
  // Hands over what is left, which is an empty piece when the last row has just filled one.
  return sink(out);
}

std::string HistoryCsvText(const Device& record, const CsvOptions& options) {
  std::string text;
  WriteHistoryCsv(record, options, [&](std::string_view bytes) {
    text.append(bytes);
    return true;
  });
  return text;
}

bool ExportHistoryCsv(const Device& record, const std::string& fileName, const CsvOptions& options,
                      std::string* error) {
  return ReplaceFile(
      fileName,
      [&](HistoryStream& out, std::string* why) {
        // A failed write makes the sink return false, which stops the rows early and passes the
        // failure on to ReplaceFile.
        return WriteHistoryCsv(record, options,
                               [&](std::string_view bytes) { return out.Write(bytes.data(), bytes.size(), why); });
      },
      error);
}

std::string ProposedCsvName(const std::string& caption) {
  // The ending is matched in any letter case, so "ensaio.HST" also becomes "ensaio.csv".
  if (EndsWithNoCase(caption, ".hst")) return caption.substr(0, caption.size() - 4) + ".csv";
  return caption + ".csv";
}

std::string ChosenCsvName(const std::string& chosen) { return EndsWithNoCase(chosen, ".csv") ? chosen : chosen + ".csv"; }

namespace {

// Built on first use and shared by loading and saving, so that both address the same key.
const std::string& ExportKey() {
  static const std::string key = std::string(settings_names::kSettingsKey) + "\\" + std::string(settings_names::kExport);
  return key;
}

}  // namespace

CsvDialect LoadCsvDialect(const SettingsStore& store) {
  const std::optional<std::string> name = store.ReadString(ExportKey(), settings_names::kCsvDialect);
  // A stored name that is not recognised is treated like a missing one and leads to the standard
  // dialect.
  const std::optional<CsvDialect> dialect = name ? CsvDialectNamed(*name) : std::nullopt;
  return dialect.value_or(CsvDialect::kStandard);
}

bool SaveCsvDialect(SettingsStore& store, CsvDialect dialect) {
  return store.WriteString(ExportKey(), settings_names::kCsvDialect, CsvDialectName(dialect));
}

}  // namespace ostrevia
