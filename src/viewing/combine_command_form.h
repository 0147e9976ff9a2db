#pragma once
// The main window's overlay and join commands ("&Sobrepor Gráficos", ItemMergeGraphicClick, and
// "&Juntar Gráficos", ItemJoinGraphicClick) over its open windows: the checks with the main window's
// messages, the title asked through TFormTit, the caption numbered by the command's own counter, and
// the new TFormFileOld window of the overlaid or joined record (viewing/combine.h builds it). The two
// source windows stay as they are.
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

#include "viewing/combine.h"

namespace ostrevia {

class HistoryChartForm;
class HistoryHost;
class MessageTable;
class TFormTit;

// A chart window as the commands see it: its record and the slots 1 to 16 whose series it shows.
CombineSource CombineSourceOf(const HistoryChartForm& window);

struct CombineOutcome {
  std::optional<CombineRefusal> refusal;  // the check that refused (its message was shown)
  QWidget* window = nullptr;              // the new window; nullptr when refused or when it could not open
};

// One run of the command. activeChild is the active child window of the main frame (none when there
// is none); chartWindows are the open history chart windows of both kinds (TFormFile and
// TFormFileOld); the host's HistoryChartCount is the count the checks test. The new window is made
// with `parent` as OpenHistoryWindow makes it: the main window puts it in a sub-window and shows it.
CombineOutcome CombineCharts(CombineKind kind, QWidget* activeChild, const std::vector<HistoryChartForm*>& chartWindows,
                             HistoryHost& host, TFormTit& titleDialog, const MessageTable& mainTexts,
                             int32_t& joinCounter, int32_t& overlayCounter, QWidget* parent = nullptr);

}  // namespace ostrevia
