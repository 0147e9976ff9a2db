#pragma once
// The readings list as a workbook: one sheet per chart, every cell a text, column widths as the list
// shows them, and a selection written as a range text ("B2:D10"). The list window shows it, copy and
// print read it, and the XLS writer stores it. UTF-8 throughout; no Qt.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ostrevia {

struct WorkbookSheet {
  std::string Name;
  int RowCount = 0;
  int ColumnCount = 0;
  // Pixels, one per column, as the list shows them (a hidden column has width 0).
  std::vector<int> ColumnWidths;
  // The widths a spreadsheet file gives the shown columns, in 1/256 of a character; 0 leaves a column
  // at the file's default width. Empty: each shown column's width follows from its pixels.
  std::vector<int> FileColumnWidths;
  // Row-major, RowCount x ColumnCount; an empty text is an empty cell.
  std::vector<std::string> Cells;

  void Resize(int rows, int columns) {
    RowCount = rows;
    ColumnCount = columns;
    Cells.assign(static_cast<size_t>(rows) * static_cast<size_t>(columns), std::string());
    ColumnWidths.resize(static_cast<size_t>(columns), 64);
  }
  const std::string& Cell(int row, int column) const {
    return Cells[static_cast<size_t>(row) * static_cast<size_t>(ColumnCount) + static_cast<size_t>(column)];
  }
  std::string& Cell(int row, int column) {
    return Cells[static_cast<size_t>(row) * static_cast<size_t>(ColumnCount) + static_cast<size_t>(column)];
  }
};

struct Workbook {
  std::vector<WorkbookSheet> Sheets;
};

// A rectangle of cells, 0-based and inclusive.
struct CellRange {
  int Top = 0, Left = 0, Bottom = 0, Right = 0;
};

}  // namespace ostrevia
