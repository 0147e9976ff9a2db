#pragma once
// What print and copy make of a chart window and of a readings list's sheet, without Qt:
//   - a chart window is printed as one image scaled to the page with its proportions kept
//     (FitImageToPage);
//   - a sheet is printed from its print area (SheetPrintArea): the selection when it is a range of
//     more than one cell (its range text holds ":"), cut to end at column AA; without a range,
//     columns A to AA from row 1 to the sheet's last row that holds a text. The area also becomes the
//     sheet's selection. The sheet is printed landscape exactly when the printer is set to landscape;
//   - the area's columns and rows are laid out on pages (PaginateSheet): columns side by side as far
//     as they fit the page's width, rows below each other as far as they fit its height; the pages go
//     down the rows first, then across to the next columns. Hidden columns (width 0) take no room;
//   - a selection is copied as tab-separated text and as an HTML table (SelectionText,
//     SelectionHtml), which spreadsheets paste as cells; hidden columns are left out of both, as they
//     are out of sight in the list.
// Ranges are 0-based and inclusive (workbook.h); column 0 is "A", 26 is "AA".
#include <optional>
#include <string>
#include <vector>

#include "viewing/workbook.h"

namespace ostrevia {

// The last column a sheet is printed up to: "AA".
inline constexpr int kLastPrintColumn = 26;

// "A", "B", ..., "Z", "AA", "AB", ... for column 0, 1, ...
std::string ColumnName(int column);
// The range text of a selection: "B2" for a single cell, "B2:D10" for more.
std::string CellRangeText(const CellRange& range);
// A selection is a range when its text holds ":", i.e. when it has more than one cell.
bool SelectionIsRange(const CellRange& range);

// The index of the last row holding a non-empty cell; none for a sheet without any text.
std::optional<int> LastUsedRow(const WorkbookSheet& sheet);

struct SheetPrintPlan {
  CellRange Area;          // the print area, which also becomes the sheet's selection
  bool Landscape = false;  // print the sheet landscape
};
// The print area for the sheet and its selection (none: no selection), and the page orientation.
// A range that starts beyond column AA keeps only column AA. A sheet without any text has the area
// A1:AA1.
SheetPrintPlan PlanSheetPrint(const WorkbookSheet& sheet, const std::optional<CellRange>& selection,
                              bool printerLandscape);

// The part of an area that holds cells of the sheet (cells outside the sheet are empty); none when
// no cell of the area is in the sheet.
std::optional<CellRange> ClipToSheet(const WorkbookSheet& sheet, const CellRange& area);

struct PageBox {
  double X = 0, Y = 0, Width = 0, Height = 0;
};
// An image of the given size scaled to fit a page of the given size with its proportions kept, at
// the top of the page and centred across it. Empty for an empty image or page.
PageBox FitImageToPage(double imageWidth, double imageHeight, double pageWidth, double pageHeight);

struct SheetPage {
  int FirstRow = 0, LastRow = 0;        // indexes into the area's rows, inclusive
  int FirstColumn = 0, LastColumn = 0;  // indexes into the area's columns, inclusive
  bool RepeatsFirstRow = false;         // the area's first row (the headings) comes first on the page
};
// The pages of an area whose columns have the given widths and whose `rows` rows are each
// `rowHeight` high, on pages of the given size (all in one unit). A column wider than the page gets a
// page of its own across (it is cut at the page's edge); a row higher than the page likewise. No rows
// or no columns: no page. With `repeatFirstRow`, every page after the first down the area starts with
// the area's first row again (the headings of a whole list).
std::vector<SheetPage> PaginateSheet(const std::vector<double>& columnWidths, int rows, double rowHeight,
                                     double pageWidth, double pageHeight, bool repeatFirstRow = false);

// The cells of the range (clipped to the sheet) as tab-separated text: one line per row, each ended
// by a line break, cells separated by a tab. A cell holding a tab, a line break or a double quote is
// written between double quotes with its quotes doubled. Hidden columns are left out.
std::string SelectionText(const WorkbookSheet& sheet, const CellRange& range);
// The same cells as an HTML table (UTF-8, the text escaped), one <tr> per row and one <td> per cell.
std::string SelectionHtml(const WorkbookSheet& sheet, const CellRange& range);

}  // namespace ostrevia
