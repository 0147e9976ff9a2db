// The main window's overlay and join commands: the open history chart windows and the active one go to
// the combine command (viewing/combine_command_form.h), which checks them, asks the title and makes the
// new chart; the new chart goes into the frame like every history chart.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/main_form.h"
#include "viewing/combine_command_form.h"
#include "viewing/history_chart_form.h"
#include "viewing/title_dialog.h"

namespace ostrevia {

void TFormMain::ConnectCombineCommands() {
  formTit_ = new TFormTit(this);
  ConnectCommand("ItemMergeGraphic", &TFormMain::ItemMergeGraphicClick);
  ConnectCommand("SpeedButtonMerge", &TFormMain::ItemMergeGraphicClick);
  ConnectCommand("ItemJoinGraphic", &TFormMain::ItemJoinGraphicClick);
  ConnectCommand("SpeedButtonJoin", &TFormMain::ItemJoinGraphicClick);
}

void TFormMain::ItemMergeGraphicClick() { CombineOpenCharts(CombineKind::Overlay); }
void TFormMain::ItemJoinGraphicClick() { CombineOpenCharts(CombineKind::Join); }

void TFormMain::CombineOpenCharts(CombineKind kind) {
  std::vector<HistoryChartForm*> charts;
  for (QMdiSubWindow* child : ChildWindows()) {
    if (auto* chart = qobject_cast<HistoryChartForm*>(child->widget())) charts.push_back(chart);
  }
  QMdiSubWindow* active = mdiArea_->currentSubWindow();
  const CombineOutcome outcome = CombineCharts(kind, active ? active->widget() : nullptr, charts, *this, *formTit_,
                                               messages_, state_.JoinCounter, state_.OverlayCounter, this);
  if (auto* chart = qobject_cast<HistoryChartForm*>(outcome.window)) PlaceHistoryWindow(chart);
}

}  // namespace ostrevia
