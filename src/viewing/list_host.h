#pragma once
// What a readings list window (TFormList, TFormListOld) takes from the main window: the history chart
// windows of the frame, in the frame's child order, to list and to find the linked chart among; the
// help; and a word when the list goes, so that the main window forgets it (ListWindow or
// LegacyListWindow := none). Window tests give a small host.
#include <vector>

namespace ostrevia {

class HistoryChartForm;
class ReadingsListForm;

class ListHost {
 public:
  virtual ~ListHost() = default;

  // Every open history chart window of both kinds (TFormFile and TFormFileOld), in child order.
  virtual std::vector<HistoryChartForm*> HistoryChartWindows() const = 0;
  // The list window closes (the user closed it, or its last sheet's chart closed); it is destroyed after.
  virtual void ReadingsListClosed(ReadingsListForm& list) = 0;
  // F1 in the list: the list window's topic of the help file.
  virtual void ShowListHelp() = 0;
};

}  // namespace ostrevia
