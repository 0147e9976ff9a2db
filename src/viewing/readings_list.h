#pragma once
// The readings list (TFormList, and TFormListOld for the sixteen-pen charts) without the widgets: one
// workbook sheet per history chart, filled from what the chart shows.
//
// A sheet: row 1 holds the chart's caption in column 1 (a hidden key column of width 0 that tells
// which chart the sheet belongs to), "Data", "Hora", the tags of the shown pens in slot order, and
// "Alm. k" over the alarm columns of slots 1 to 8 whose pens are shown (TFormList only). Then one row
// per acquisition of the base pen (the shown pen with the smallest interval multiplier) in the part of
// the chart that is in view: its date, its time to the tenth, each shown pen's value with the chart's
// decimals ("????" for no value, an empty cell past the end of a shorter pen) and, TFormList only, one
// alarm column per slot of the record's alarm arrays (-1 low, 0 none, 1 high, empty for no state).
//
// The rows of a zoomed chart: from the first sample at or after the view's start to the first sample
// at or after its end when the view differs from the data at both ends (told in a message); without the
// last one when only the end differs. A view that holds no acquisition refuses the sheet with a
// message; more than 16384 rows are cut to 16384 with a warning.
//
// The information text above the workbook describes one chart: title, caption, first and last
// acquisition, sample count, base interval, then one line per slot in the short form, or in the full
// form with the input type's range when the record comes from a logger (it has a serial number) and
// always in TFormListOld.
//
// The list window and `ostrevia-cli list` both fill their sheets here. All texts are UTF-8; no Qt.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/message_catalogue.h"
#include "devices/device.h"
#include "monitor/chart_rules.h"  // kOneSecond
#include "monitor/pen_rules.h"    // AxisRange
#include "viewing/history_chart.h"
#include "viewing/workbook.h"

namespace ostrevia {

class TranslationList;

enum class ReadingsListKind { Current, Legacy };  // TFormList, TFormListOld

// The list's texts, by index (the comments give the built-in text).
enum ReadingsListText {
  kListDate = 0,            // "Data"
  kListTime = 1,            // "Hora"
  kListPen = 2,             // "Pena"
  kListTitle = 3,           // "Título"
  kListFileName = 4,        // "Nome do Arquivo"
  kListFirstAcq = 5,        // "Primeira Aquisição"
  kListLastAcq = 6,         // "Última Aquisição"
  kListBaseIntervals = 7,   // "Número de Intervalos Base"
  kListSeconds = 8,         // "seg"
  kListBaseInterval = 9,    // "Intervalo Base entre Aquisições"
  kListSerial = 10,         // "Número de Série"
  kListFirmware = 11,       // "Versão de Firmware"
  kListPenHeader = 12,      // "Pena Tipo de Entrada  TAG      Unid.Eng Multipl. Lim.Inf. Lim.Sup."
  kListDashLine = 13,       // "---  ---------------  -------- -------- -------  -------  -------"
  kListTooManyRows = 14,    // "Não é possível apresentar todas as aquisições do intervalo selecionado no gráfico."
  kListAttention = 15,      // "Atenção"
  kListCelsius = 16,        // "ºC"
  kListFahrenheit = 17,     // "ºF"
  kListNoAcquisitions = 18, // "O intervalo selecionado no gráfico não possui aquisições."
  kListOtherKind = 19,      // "Os arquivos abertos são de versões diferentes. ..."
  kListTextCount = 20
};
std::vector<std::string> ReadingsListBuiltInTexts();
// The texts from a loaded translation (a line the file lacks keeps the built-in text).
void TranslateReadingsListTexts(const TranslationList& translation, MessageTable& table);
// The window caption: "Lista de Dados", or line 195 of a loaded translation.
inline constexpr char kReadingsListCaption[] = "Lista de Dados";
std::string ReadingsListCaption(const TranslationList& translation);

inline constexpr int kMaxListRows = 16384;
// Columns 2 and 3 (date and time) are 2560 of the spreadsheet's 1/256-character units wide: ten
// characters, which at 7 pixels a character and 5 of padding is 75 pixels (the default 64 pixels is
// the spreadsheet's 8.43 characters by the same rule).
inline constexpr int kDateColumnPixels = 75;
inline constexpr int kDateColumnUnits = 2560;
inline constexpr int kDefaultColumnPixels = 64;
// The name of the one empty sheet a new list starts with.
inline constexpr char kEmptySheetName[] = "Plan1";

// What a chart window shows, as the list reads it.
struct ListedChart {
  std::string Caption;
  const Device* Record = nullptr;
  HistoryChartKind Kind = HistoryChartKind::Current;
  bool SixteenPanels = false;
  std::array<bool, kCurrentSeries> Shown{};  // the series of each slot is drawn
  AxisRange Data;                            // the time axis: first and last plotted point
  AxisRange View;                            // the time axis: the span in view
};

// A chart as a history chart window shows a record just after opening it: every slot with a value
// array drawn, the view over the whole data (a single instant with a second either side).
ListedChart OpenedChart(const Device& record, HistoryChartKind kind, std::string caption);
// The first and last plotted time of the shown slots (samples with a value, at their whole second);
// false when none is plotted.
bool PlottedTimeRange(const Device& record, std::span<const bool> shown, AxisRange& range);

struct ListMessage {
  enum class Icon { None, Information, Warning };
  std::string Text;
  std::string Caption;  // empty: the program's own caption
  Icon icon = Icon::None;
};

// The columns of the last filled sheet (the window's sheet tags, slot-shown flags and pen count).
struct ListedColumns {
  std::array<std::string, kCurrentSeries> Tags;  // the pen's tag, or "0" when the slot's pen is not shown
  std::array<bool, kCurrentSeries> Shown{};
  int ShownPens = 0;
};

struct SheetFill {
  bool Filled = false;
  WorkbookSheet Sheet;
  ListedColumns Columns;
  std::vector<ListMessage> Messages;  // in the order they are shown
  size_t FirstSample = 0;             // the base slot's sample of row 2
};

// FillSheet for one chart.
SheetFill FillSheet(const ListedChart& chart, ReadingsListKind kind, const MessageTable& texts);

// The slots a sheet looks at: 20 or 10 for TFormList, 16 or 8 for TFormListOld.
int ListSlotRange(ReadingsListKind kind, bool sixteenPanels);
// Which kind of chart a list lists.
inline HistoryChartKind ListedKind(ReadingsListKind kind) {
  return kind == ReadingsListKind::Current ? HistoryChartKind::Current : HistoryChartKind::Legacy;
}
// The sheet name of a caption: the part after its last "\" or "/".
std::string SheetNameOf(const std::string& caption);
// The hidden key of a sheet (row 1, column 1); empty for an empty sheet.
std::string SheetKey(const WorkbookSheet& sheet);

// Display name of a slot's input-type code (the driver's name); the window and the command give the
// driver lookup, tests give their own.
using InputTypeNamer = std::function<std::string(const Device& record, int slot)>;
InputTypeNamer DriverInputTypeNamer();

// The information text, one line each, "\n" between lines.
std::string InformationText(const ListedChart& chart, ReadingsListKind kind, const MessageTable& texts,
                            const InputTypeNamer& inputTypeName);

// "dd/mm/yyyy hh:nn:ss.t" as the list's messages write a time.
std::string ListMessageTime(double t);

// Building the sheets: the charts (of the list's kind, in child order) that have no sheet yet; each
// sheet's key takes one chart of that caption.
std::vector<size_t> ChartsWithoutSheet(const Workbook& book, std::span<const std::string> captions);
// Fills a sheet for each chart and adds the filled ones to the book: the first into the book's one
// empty sheet, the rest at the end. filled[i] tells chart i's outcome; the messages go to `show`.
void AddChartSheets(Workbook& book, std::span<const ListedChart> charts, ReadingsListKind kind,
                    const MessageTable& texts, const std::function<void(const ListMessage&)>& show,
                    std::vector<bool>* filled = nullptr, ListedColumns* last = nullptr);
// A new list's workbook: one empty sheet.
Workbook EmptyListWorkbook();
bool IsEmptyListWorkbook(const Workbook& book);

// What the main window's readings command ("&Leituras") does for the active child window.
enum class ListCommand {
  NoCharts,         // "Não há gráficos de arquivo abertos!"
  SelectChart,      // "Selecione um gráfico de arquivo ou coleta!"
  CreateList,       // a new TFormList linked to the active chart
  ShowList,         // the TFormList links to the active chart and is shown
  CreateLegacyList, // a new TFormListOld linked to the active chart
  ShowLegacyList,   // the TFormListOld links to the active chart and is shown
  Nothing
};
enum class ActiveChild { None, CurrentChart, LegacyChart, ReadingsList, Other };
ListCommand ReadingsCommand(int historyChartCount, ActiveChild active, bool listExists, bool legacyListExists);

}  // namespace ostrevia
