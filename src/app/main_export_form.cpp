// The main window's text export commands on the active history chart window: "&Exportar gráfico" (and
// ExpAll of the export button's menu) writes the whole record, "Exportar seleção do &gráfico" (and ExpSel)
// the samples of the time span the chart shows. The save dialog proposes the chart's caption with ".txt";
// the report is history/history_report.h's, written beside the target and put in its place only once it
// is complete, so that an export that fails leaves the old file as it was and says why. "Exportar seleção
// como CSV" (and ExpCsv) writes the CSV of the span in view (history/csv_export.h) the same way, in the
// dialect of the filter chosen in its save dialog, which opens on the one chosen last time.
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <chrono>
#include <future>

#include "app/main_form.h"
#include "base/ole_datetime.h"
#include "base/settings_store.h"
#include "history/csv_export.h"
#include "history/history_report.h"
#include "ui/chart_widget.h"
#include "ui/message_boxes.h"
#include "ui/qt_text.h"
#include "viewing/history_chart_form.h"

namespace ostrevia {
namespace {

// An end of the shown span as the date-time text gives it back: whole seconds.
double ShownSecond(double t) {
  const std::optional<double> read = TextToDateTime(DateTimeToText(t));
  return read ? *read : t;
}

}  // namespace

void TFormMain::ItemExportClick() { ExportActiveChart(false); }

void TFormMain::ItemExpSelClick() { ExportActiveChart(true); }

HistoryChartForm* TFormMain::ActiveExportChart() {
  QMdiSubWindow* active = mdiArea_->currentSubWindow();
  QWidget* child = active ? active->widget() : nullptr;
  if (!child) return nullptr;
  auto* chart = qobject_cast<HistoryChartForm*>(child);
  if (!chart || !chart->objectName().contains("FormFile")) {
    if (child->objectName().contains("FormList")) ShowMessage(ToQString(messages_[kTextSelectChart]));
    return nullptr;
  }
  return chart->Record() ? chart : nullptr;
}

void TFormMain::ExportActiveChart(bool selection) {
  const QString title = ToQString(messages_[kTextExportTitle]);
  const QString filter = DialogFilters(messages_[kTextFilterText]).value(0);
  if (!selection && state_.HistoryChartCount == 0) return;
  HistoryChartForm* chart = ActiveExportChart();
  if (!chart) return;
  const Device* record = chart->Record();

  const QString chosen =
      hooks_.chooseSaveFile(this, title, ToQString(ProposedExportName(chart->windowTitle().toStdString())), filter);
  if (chosen.isEmpty()) return;
  const std::string fileName = ChosenExportName(chosen.toStdString());
  ReportOptions options;
  options.sixteenPens = chart->SixteenPanels();
  if (selection) {
    const AxisRange shown = chart->ChartFile()->TimeRange();
    options.spanStart = ShownSecond(shown.Min);
    options.spanEnd = ShownSecond(shown.Max);
  } else {
    options.decimalComma = LocaleDecimalComma();
  }
  RunExport(fileName, [&](std::string* error) { return ExportHistoryReport(*record, fileName, options, error); });
}

// The CSV of the span in view: every pen in use, the samples the chart shows between the ends of its
// time axis.
void TFormMain::ItemExpCsvClick() {
  HistoryChartForm* chart = ActiveExportChart();
  if (!chart) return;
  const Device* record = chart->Record();
  QStringList filters;
  // The Brazilian dialect's filter second, in the order of CsvDialect.
  filters << ToQString(messages_[kTextFilterCsv]) << ToQString(messages_[kTextFilterCsvComma]);
  const CsvDialect last = settingsStore_ ? LoadCsvDialect(*settingsStore_) : CsvDialect::kStandard;
  const auto [chosen, filter] =
      hooks_.chooseSaveFileFormat(this, ToQString(messages_[kTextExportTitle]),
                                  ToQString(ProposedCsvName(chart->windowTitle().toStdString())), filters,
                                  static_cast<int>(last) + 1);
  if (chosen.isEmpty()) return;
  const std::string fileName = ChosenCsvName(chosen.toStdString());
  CsvOptions options;
  // A dialog that cannot tell the filter keeps the last dialect.
  options.dialect = filter == 1 ? CsvDialect::kStandard : filter == 2 ? CsvDialect::kBrazilian : last;
  if (settingsStore_ && options.dialect != last && !SaveCsvDialect(*settingsStore_, options.dialect)) {
    ostrevia::ShowMessage(this, QString::fromUtf8("Erro ao salvar configurações !"), MessageIcon::Warning,
                          QString::fromUtf8("Atenção"));
  }
  const AxisRange shown = chart->ChartFile()->TimeRange();
  options.spanStart = shown.Min;
  options.spanEnd = shown.Max;
  RunExport(fileName, [&](std::string* error) { return ExportHistoryCsv(*record, fileName, options, error); });
}

void TFormMain::RunExport(const std::string& fileName, const std::function<bool(std::string* error)>& write) {
  // A long record is written by a helper while this thread keeps the screen drawn (no user input is
  // taken meanwhile, so the window and its record stay).
  std::string error;
  auto writing = std::async(std::launch::async, [&] { return write(&error); });
  while (writing.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  if (!writing.get()) {
    ostrevia::ShowMessage(this, QString::fromUtf8("Não foi possível exportar para \"%1\": %2").arg(ToQString(fileName), ToQString(error)),
                          MessageIcon::Warning, ToQString(messages_[kTextAttention]));
  }
}

}  // namespace ostrevia
