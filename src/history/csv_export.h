#pragma once
// The CSV of a history record, for spreadsheets and scripts: UTF-8 without a byte-order mark, "," between
// fields, LF line ends. A header row "time,<tag> (<unit>),..." (the unit part left out when the unit is
// empty, a pen without a tag named by its series title "Pena <slot>"), then one row per sample time: the
// local time as ISO 8601 with milliseconds and no offset ("2003-12-31T23:59:50.000"), then each pen's
// value with its decimals (0, 1, 2, or 3 for any other count, as the value panels show them) and "." as
// the decimal point, an empty field where the pen has no value. Fields holding a comma, a quote or a
// line break are quoted, quotes doubled (RFC 4180).
//
// The Brazilian dialect is what a spreadsheet set to Portuguese (Brazil) reads without asking: UTF-8
// with a byte-order mark, ";" between fields, CR LF line ends and "," as the decimal point; a field is
// quoted when it holds a ";", a quote or a line break. The times stay ISO 8601, which it reads as
// date-times in any language.
//
// The rows are the sample times of all the pens written, merged in time order: pens that sample at the
// same times share their rows, and a pen that samples less often (a logger's slower channels) leaves its
// field empty in the rows between its own samples. A span keeps the samples whose whole second lies in
// it: the second they are plotted at, so that the CSV of a chart's span in view holds exactly the
// samples the chart shows there (the ends count to the millisecond, as the times are written).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/device.h"
#include "history/history_report.h"

namespace ostrevia {

class SettingsStore;

enum class CsvDialect {
  kStandard,   // "en-US": ",", a decimal point, LF
  kBrazilian,  // "pt-BR": ";", a decimal comma, CR LF, a byte-order mark
};

// "en-US" or "pt-BR" (any letter case); none for any other name.
std::optional<CsvDialect> CsvDialectNamed(std::string_view name);
std::string_view CsvDialectName(CsvDialect dialect);

struct CsvOptions {
  // The slots (0-based) written, in this order; empty: CsvSlotsOf the record.
  std::vector<int> pens;
  // Both or neither: the first and the last second of the span, inclusive.
  std::optional<double> spanStart, spanEnd;
  CsvDialect dialect = CsvDialect::kStandard;
};

// The slots holding a value array (every pen in use), in slot order.
std::vector<int> CsvSlotsOf(const Device& record);

// A field as CSV writes it: as it is, or quoted with its quotes doubled when it holds the separator, a
// quote, a carriage return or a line feed.
std::string CsvField(std::string_view text, CsvDialect dialect = CsvDialect::kStandard);
// The header row without its line end.
std::string CsvHeader(const Device& record, const std::vector<int>& slots,
                      CsvDialect dialect = CsvDialect::kStandard);
// "2003-12-31T23:59:50.000" (the time rounded to the millisecond).
std::string CsvTimeText(double t);
// The value with `decimals` decimals (0..2, 3 for any other count) and the dialect's decimal point; no
// sign on a value that rounds to zero; empty for the no-value marker.
std::string CsvValueText(float value, uint8_t decimals, CsvDialect dialect = CsvDialect::kStandard);

// Writes the CSV to the sink in pieces; false when the sink refused one.
bool WriteHistoryCsv(const Device& record, const CsvOptions& options, const ReportSink& sink);
std::string HistoryCsvText(const Device& record, const CsvOptions& options);
// Writes the CSV to fileName, replacing a file of that name only once the CSV is complete. False with
// a message when the file cannot be written.
bool ExportHistoryCsv(const Device& record, const std::string& fileName, const CsvOptions& options,
                      std::string* error);

// The CSV file name proposed for a chart caption ("ensaio.hst" -> "ensaio.csv", otherwise the caption
// and ".csv"), and the name chosen in the dialog with ".csv" added when it does not end in it.
std::string ProposedCsvName(const std::string& caption);
std::string ChosenCsvName(const std::string& chosen);

// The dialect the program's CSV export last wrote, as the settings store keeps it: the value
// "CsvDialect" ("en-US" or "pt-BR") of the key "\Software\Kova\Ostrevia\Settings\Export". The
// standard one when none is stored or it cannot be read.
CsvDialect LoadCsvDialect(const SettingsStore& store);
// Stores it in one atomic replace of the settings file; false when the file cannot be written.
bool SaveCsvDialect(SettingsStore& store, CsvDialect dialect);

}  // namespace ostrevia
