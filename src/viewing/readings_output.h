#pragma once
// What a readings list window (TFormList, TFormListOld) hands to the main window's print and copy
// commands. The list window implements it beside its QWidget; the commands find it on the active child
// whose component name holds "FormList".
//   - print: the information text when MemoInfo has the focus, else the current sheet from its print
//     area (viewing/print_layout.h), which also becomes the sheet's selection;
//   - copy: the current sheet's selection, as tab-separated text and as HTML.
// No Qt: the texts are UTF-8, the sheet is the workbook model's.
#include <optional>
#include <string>
#include <vector>

#include "viewing/workbook.h"

namespace ostrevia {

class ReadingsListOutput {
 public:
  virtual ~ReadingsListOutput() = default;

  // Whether the information text box (MemoInfo) has the keyboard focus.
  virtual bool InformationHasFocus() const = 0;
  // The information text as MemoInfo shows it, one entry per line.
  virtual std::vector<std::string> InformationLines() const = 0;

  // The sheet shown now; none while the workbook has no sheet.
  virtual const WorkbookSheet* CurrentSheet() const = 0;
  // The current sheet's selection (a single cell is a selection too); none without one.
  virtual std::optional<CellRange> Selection() const = 0;
  // Print makes its print area the sheet's selection.
  virtual void SelectRange(const CellRange& range) = 0;
};

}  // namespace ostrevia
