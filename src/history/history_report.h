#pragma once
// The text report of a history record: a description block, two column-header lines and one line per
// sample, as Windows-1252 text with CR LF line ends. The whole-record report lists every sample with
// the 8 or 16 pens of the chart; the selection report lists the samples of a time span with 20 columns.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "devices/device.h"
#include "history/history_reader.h"  // HistoryKind

namespace ostrevia {

struct ReportOptions {
  bool sixteenPens = false;   // the chart shows sixteen value panels
  bool decimalComma = false;  // the user's decimal separator is a comma (whole-record report only)
  // Set for the selection report: the shown span, in whole seconds.
  std::optional<double> spanStart, spanEnd;
  bool Selection() const { return spanStart.has_value(); }
};

// Receives the report's bytes in pieces; false stops the writing.
using ReportSink = std::function<bool(std::string_view bytes)>;

// Writes the report; fileNameLine is the export file's name as the file-name line shows it.
// False when the sink refused a piece.
bool WriteHistoryReport(const Device& record, const std::string& fileNameLine, const ReportOptions& options,
                        const ReportSink& sink);

// The report as one string (for small records and tests).
std::string HistoryReportText(const Device& record, const std::string& fileNameLine, const ReportOptions& options);

// Writes the report to fileName, replacing any file of that name only once the report is complete.
// The file-name line shows fileName. False with a message when the file cannot be written.
bool ExportHistoryReport(const Device& record, const std::string& fileName, const ReportOptions& options,
                         std::string* error);

// The charts' sixteen-panel rule: a sample in any slot past those the first eight panels show. A
// sixteen-pen record (a legacy file, an overlay, a join) shows slot k in panel k, so from slot 9 on; a
// current-format one keeps its constant lines in slots 9 and 10, which have no panel, so from slot 11 on.
// The report's column header names sixteen pens exactly when the chart shows sixteen panels.
bool SixteenPanels(const Device& record, HistoryKind layout);

// The column header (" N#  Data       Hora        " and each pen's tag padded to 9 characters) and
// the dash line under it, in Windows-1252.
std::string ReportColumnHeader(const Device& record, bool sixteenPens);
std::string ReportDashLine(bool sixteenPens, bool selection);

// One value column: "%8.0f ", "%8.1f ", "%8.2f " or "%8.3f " by decimals (halves rounded away from
// zero), nine blanks for the no-value marker; the first "." becomes "," with decimalComma.
std::string FormatReportValue(float value, uint8_t decimals, bool decimalComma);

// The export file name proposed for a chart caption ("ensaio.hst" -> "ensaio.txt"), and the name
// chosen in the dialog with ".txt" added when it has none.
std::string ProposedExportName(const std::string& caption);
std::string ChosenExportName(const std::string& chosen);

// Whether the decimal separator of the C library's current LC_NUMERIC locale is a comma. The program
// sets that locale from the user's environment at start-up.
bool LocaleDecimalComma();

}  // namespace ostrevia
