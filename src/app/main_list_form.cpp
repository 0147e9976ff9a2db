// The main window's readings lists: "&Leituras" opens or shows the list of the active chart's kind
// (TFormList for current-format charts, TFormListOld for legacy ones), "&Gráfico" brings the list's chart
// forward, the lists follow the active chart and lose a chart's sheet when it closes, and "Exportar para
// &XLS" writes the active list's whole workbook.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/main_form.h"
#include "ui/message_boxes.h"
#include "ui/qt_text.h"
#include "viewing/history_chart_form.h"
#include "viewing/readings_list.h"
#include "viewing/readings_list_form.h"
#include "viewing/xls_writer.h"

namespace ostrevia {

// Both names of each pair lead to one handler, so a handler can't tell which command was used. It
// decides what to do from the active sub-window alone.
void TFormMain::ConnectListCommands() {
  ConnectCommand("ItemList", &TFormMain::ItemListClick);
  ConnectCommand("SpeedButtonList", &TFormMain::ItemListClick);
  ConnectCommand("ItemGraphic", &TFormMain::ItemGraphicClick);
  ConnectCommand("SpeedButtonGraphic", &TFormMain::ItemGraphicClick);
  ConnectCommand("ItemExpXLS", &TFormMain::ExpXLSClick);
  ConnectCommand("ExpXLS", &TFormMain::ExpXLSClick);
}

// Collects charts of both kinds, since the cast is to their common base; lists and other windows
// are skipped. The pointers stay owned by their sub-windows, so use the result at once and don't
// keep it.
std::vector<HistoryChartForm*> TFormMain::HistoryChartWindows() const {
  std::vector<HistoryChartForm*> charts;
  for (QMdiSubWindow* child : ChildWindows()) {
    if (auto* chart = qobject_cast<HistoryChartForm*>(child->widget())) charts.push_back(chart);
  }
  return charts;
}

// Compares addresses because the list may be of either kind. ItemListClick takes a non-null
// pointer to mean the list is open, so a pointer left behind would count as a list that can still
// be shown.
void TFormMain::ReadingsListClosed(ReadingsListForm& list) {
  if (listWindow_ == &list) listWindow_ = nullptr;
  if (legacyListWindow_ == &list) legacyListWindow_ = nullptr;
}

void TFormMain::ShowListHelp() { OpenHelpPage("historico.html#leituras"); }

// A cast to TFormFileOld would fail once that class's own destructor has run, as only the base
// object is left by then. The result is null while no list of that kind is open, and the callers
// test for it.
ReadingsListForm* TFormMain::ListOfKind(const HistoryChartForm& chart) const {
  // By the name the chart carries from its construction: a closing chart may be told from its destructor.
  const bool legacy = chart.objectName() == QLatin1String("FormFileOld");
  return legacy ? legacyListWindow_.data() : listWindow_.data();
}

void TFormMain::LinkReadingsList(HistoryChartForm& window, const std::string& caption) {
  if (ReadingsListForm* list = ListOfKind(window)) list->SetLinkedCaption(caption);
}

// Turns the active sub-window into an ActiveChild value, lets ReadingsCommand choose from that,
// the chart count and the two open lists, then carries out the choice.
void TFormMain::ItemListClick() {
  QMdiSubWindow* current = mdiArea_->currentSubWindow();
  QWidget* widget = current ? current->widget() : nullptr;
  auto* chart = qobject_cast<HistoryChartForm*>(widget);
  ActiveChild active = ActiveChild::None;
  // The chart test comes first and the legacy kind is told apart inside it; a null widget falls
  // through every branch and leaves None.
  if (chart) active = qobject_cast<TFormFileOld*>(chart) ? ActiveChild::LegacyChart : ActiveChild::CurrentChart;
  else if (qobject_cast<ReadingsListForm*>(widget)) active = ActiveChild::ReadingsList;
  else if (widget) active = ActiveChild::Other;

  const ListCommand command = ReadingsCommand(state_.HistoryChartCount, active, listWindow_ != nullptr,
                                              legacyListWindow_ != nullptr);
  // Empty when the active window is not a chart, for example when a list itself is in front.
  const std::string caption = chart ? chart->windowTitle().toStdString() : std::string();
  switch (command) {
    case ListCommand::NoCharts:
      ShowMessage(ToQString(messages_[kTextNoHistoryCharts]));
      return;
    case ListCommand::SelectChart:
      ShowMessage(ToQString(messages_[kTextSelectChart]));
      return;
    case ListCommand::Nothing:
      return;
    case ListCommand::CreateList:
    case ListCommand::CreateLegacyList: {
      ReadingsListForm* list = nullptr;
      if (command == ListCommand::CreateList) {
        auto* made = new TFormList(*this, caption);
        listWindow_ = made;
        list = made;
      } else {
        auto* made = new TFormListOld(*this, caption);
        legacyListWindow_ = made;
        list = made;
      }
      // The sub-window becomes the list's parent widget, which the show branch below relies on to
      // find it again.
      QMdiSubWindow* child = mdiArea_->addSubWindow(list);
      // Closing the sub-window destroys it together with the list inside it, so a later request
      // has to build a new one.
      child->setAttribute(Qt::WA_DeleteOnClose);
      connect(child, &QMdiSubWindow::aboutToActivate, list, &ReadingsListForm::FormActivate);
      child->resize(kChildWindowSize);
      child->show();
      mdiArea_->setActiveSubWindow(child);
      return;
    }
    case ListCommand::ShowList:
    case ListCommand::ShowLegacyList: {
      // The pointer is used without a test: ReadingsCommand must answer with a show command only
      // when the flag passed for that list was true.
      ReadingsListForm* list = command == ListCommand::ShowList ? listWindow_.data() : legacyListWindow_.data();
      list->ShowAgain(caption);
      if (auto* child = qobject_cast<QMdiSubWindow*>(list->parentWidget())) {
        // Activating alone would leave a minimized window as an icon, so it is restored first. A
        // maximized one also returns to its normal size.
        child->showNormal();
        mdiArea_->setActiveSubWindow(child);
      }
      return;
    }
  }
}

// The way back from ItemListClick: it starts from the active list and asks it for its linked
// chart. With another kind of window active, or no linked chart found, nothing happens.
void TFormMain::ItemGraphicClick() {
  if (state_.HistoryChartCount == 0) {
    ShowMessage(ToQString(messages_[kTextNoHistoryCharts]));
    return;
  }
  QMdiSubWindow* current = mdiArea_->currentSubWindow();
  auto* list = current ? qobject_cast<ReadingsListForm*>(current->widget()) : nullptr;
  if (!list) return;
  if (HistoryChartForm* chart = list->FindLinkedChart()) {
    if (auto* child = qobject_cast<QMdiSubWindow*>(chart->parentWidget())) mdiArea_->setActiveSubWindow(child);
  }
}

// Without charts this returns silently, while the list and chart commands show a message. An
// active chart gets a hint to select a list; any other window that is not a list is ignored.
void TFormMain::ExpXLSClick() {
  if (state_.HistoryChartCount == 0) return;
  QMdiSubWindow* current = mdiArea_->currentSubWindow();
  QWidget* widget = current ? current->widget() : nullptr;
  if (qobject_cast<HistoryChartForm*>(widget)) {
    ShowMessage(ToQString(messages_[kTextSelectListWindow]));
    return;
  }
  auto* list = qobject_cast<ReadingsListForm*>(widget);
  if (!list) return;
  const QString proposed = ToQString(ProposedXlsName(list->InfoCaption()));
  QString chosen = hooks_.chooseSaveFile(this, ToQString(messages_[kTextExportTitle]), proposed,
                                         DialogFilters(messages_[kTextFilterXls]).value(0));
  // An empty name means no file was chosen, so this must be tested before ChosenXlsName works on
  // it.
  if (chosen.isEmpty()) return;
  chosen = ToQString(ChosenXlsName(chosen.toStdString()));
  std::string error;
  // A workbook that cannot be written says so; the file there before stays as it was.
  if (!WriteXlsWorkbook(chosen.toStdString(), list->Book(), &error)) {
    ostrevia::ShowMessage(this, ToQString(error), MessageIcon::Warning, ToQString(messages_[kTextAttention]));
  }
}

}  // namespace ostrevia
