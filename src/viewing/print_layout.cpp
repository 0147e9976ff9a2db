/*
 * Works out what is printed or copied from a sheet as plain numbers and strings, with no painting
 * and no clipboard access. For printing, a selection is turned into an area, and column widths
 * with a row height are divided into pages. For copying, a range is cut to the cells the sheet has
 * and loses its hidden columns before it is written as text or HTML. No state is kept between
 * calls, and a range may come with its corners in either order, because it is normalised before
 * use.
 */
#include "viewing/print_layout.h"

#include <algorithm>
#include <cmath>

namespace ostrevia {
namespace {

CellRange Normalised(CellRange range) {
  if (range.Top > range.Bottom) std::swap(range.Top, range.Bottom);
  if (range.Left > range.Right) std::swap(range.Left, range.Right);
  return range;
}

// A column past the end of ColumnWidths has no width to test and counts as visible. The index must
// not be negative; ShownColumns gets ranges already clipped to the sheet.
bool Hidden(const WorkbookSheet& sheet, int column) {
  return column < static_cast<int>(sheet.ColumnWidths.size()) && sheet.ColumnWidths[static_cast<size_t>(column)] <= 0;
}

bool NeedsQuotes(const std::string& text) { return text.find_first_of("\t\r\n\"") != std::string::npos; }

void AppendQuoted(std::string& out, const std::string& text) {
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendEscaped(std::string& out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\n': out += "<br>"; break;
      // Dropped, so that a "\r\n" pair gives one <br> and not two.
      case '\r': break;
      default: out += c;
    }
  }
}

// The visible columns of the range inside the sheet, left to right.
std::vector<int> ShownColumns(const WorkbookSheet& sheet, const CellRange& range) {
  std::vector<int> columns;
  for (int c = range.Left; c <= range.Right; ++c)
    if (!Hidden(sheet, c)) columns.push_back(c);
  return columns;
}

// Consecutive spans of `sizes` that fit within `room`; a size beyond the room gets a span of its own.
std::vector<std::pair<int, int>> Spans(const std::vector<double>& sizes, double room) {
  std::vector<std::pair<int, int>> spans;
  const int n = static_cast<int>(sizes.size());
  int first = 0;
  double used = 0;
  for (int i = 0; i < n; ++i) {
    const double size = std::max(sizes[static_cast<size_t>(i)], 0.0);
    // The test i > first keeps a span from being empty: a size wider than the room is still taken
    // when it opens a span. Sizes 40, 50, 30 in a room of 100 give the spans 0-1 and 2-2.
    if (i > first && used + size > room) {
      spans.emplace_back(first, i - 1);
      first = i;
      used = 0;
    }
    used += size;
  }
  if (n > 0) spans.emplace_back(first, n - 1);
  return spans;
}

}  // namespace

std::string ColumnName(int column) {
  std::string name;
  // Letters are found from the last to the first, in a base 26 without a zero, hence the n - 1.
  // Column 27 starts with n = 28, which gives 'B', then n = 1, which gives 'A': "AB".
  for (int n = column + 1; n > 0; n = (n - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
  return name;
}

std::string CellRangeText(const CellRange& range) {
  const CellRange r = Normalised(range);
  std::string text = ColumnName(r.Left) + std::to_string(r.Top + 1);
  if (SelectionIsRange(r)) text += ":" + ColumnName(r.Right) + std::to_string(r.Bottom + 1);
  return text;
}

bool SelectionIsRange(const CellRange& range) { return range.Top != range.Bottom || range.Left != range.Right; }

std::optional<int> LastUsedRow(const WorkbookSheet& sheet) {
  for (int row = sheet.RowCount - 1; row >= 0; --row)
    for (int column = 0; column < sheet.ColumnCount; ++column)
      if (!sheet.Cell(row, column).empty()) return row;
  return std::nullopt;
}

SheetPrintPlan PlanSheetPrint(const WorkbookSheet& sheet, const std::optional<CellRange>& selection,
                              bool printerLandscape) {
  SheetPrintPlan plan;
  plan.Landscape = printerLandscape;
  if (selection && SelectionIsRange(*selection)) {
    CellRange area = Normalised(*selection);
    // Right is cut before Left, so that Left can follow it: columns 28 to 30 become 26 to 26 and
    // the area never turns inside out.
    area.Right = std::min(area.Right, kLastPrintColumn);
    area.Left = std::min(area.Left, area.Right);
    plan.Area = area;
  } else {
    plan.Area = {0, 0, LastUsedRow(sheet).value_or(0), kLastPrintColumn};
  }
  return plan;
}

std::optional<CellRange> ClipToSheet(const WorkbookSheet& sheet, const CellRange& area) {
  CellRange r = Normalised(area);
  r.Top = std::max(r.Top, 0);
  r.Left = std::max(r.Left, 0);
  r.Bottom = std::min(r.Bottom, sheet.RowCount - 1);
  r.Right = std::min(r.Right, sheet.ColumnCount - 1);
  // An empty sheet also ends here, since RowCount - 1 is then -1 and lies above Top.
  if (r.Top > r.Bottom || r.Left > r.Right) return std::nullopt;
  return r;
}

PageBox FitImageToPage(double imageWidth, double imageHeight, double pageWidth, double pageHeight) {
  // Written as a negated test so that a NaN size is refused as well as zero and negative ones.
  if (!(imageWidth > 0 && imageHeight > 0 && pageWidth > 0 && pageHeight > 0)) return {};
  // The smaller ratio wins, so neither side overflows: 800 x 400 on a 400 x 600 page is scaled by
  // 0.5 to 400 x 200.
  const double scale = std::min(pageWidth / imageWidth, pageHeight / imageHeight);
  PageBox box;
  box.Width = imageWidth * scale;
  box.Height = imageHeight * scale;
  box.X = (pageWidth - box.Width) / 2;
  box.Y = 0;
  return box;
}

std::vector<SheetPage> PaginateSheet(const std::vector<double>& columnWidths, int rows, double rowHeight,
                                     double pageWidth, double pageHeight, bool repeatFirstRow) {
  std::vector<SheetPage> pages;
  if (rows <= 0 || columnWidths.empty()) return pages;
  // At least one row per page, or the loop below would not advance. A height of 100 with rows of
  // 12 holds 8 whole rows.
  const int rowsPerPage =
      rowHeight > 0 && pageHeight > rowHeight ? std::max(1, static_cast<int>(std::floor(pageHeight / rowHeight))) : 1;
  // A page that repeats the headings has room for one row fewer (but always for one).
  const bool repeat = repeatFirstRow && rowsPerPage > 1;
  // With 10 rows, 4 to a page and the headings repeated, each column span gets rows 0-3, 4-6 and
  // 7-9; the last two pages lose one row to the headings.
  for (const auto& [firstColumn, lastColumn] : Spans(columnWidths, pageWidth)) {
    for (int first = 0; first < rows;) {
      const bool again = repeat && first > 0;
      const int count = again ? rowsPerPage - 1 : rowsPerPage;
      pages.push_back({first, std::min(rows, first + count) - 1, firstColumn, lastColumn, again});
      first += count;
    }
  }
  return pages;
}

std::string SelectionText(const WorkbookSheet& sheet, const CellRange& range) {
  std::string text;
  const std::optional<CellRange> r = ClipToSheet(sheet, range);
  if (!r) return text;
  const std::vector<int> columns = ShownColumns(sheet, *r);
  for (int row = r->Top; row <= r->Bottom; ++row) {
    for (size_t k = 0; k < columns.size(); ++k) {
      if (k > 0) text += '\t';
      const std::string& cell = sheet.Cell(row, columns[k]);
      if (NeedsQuotes(cell)) AppendQuoted(text, cell);
      else text += cell;
    }
    text += '\n';
  }
  return text;
}

std::string SelectionHtml(const WorkbookSheet& sheet, const CellRange& range) {
  std::string html = "<html><head><meta charset=\"utf-8\"></head><body><table>\n";
  // When nothing of the range lies in the sheet, the result is still a complete document with an
  // empty table, whereas SelectionText gives an empty string.
  if (const std::optional<CellRange> r = ClipToSheet(sheet, range)) {
    const std::vector<int> columns = ShownColumns(sheet, *r);
    for (int row = r->Top; row <= r->Bottom; ++row) {
      html += "<tr>";
      for (int column : columns) {
        html += "<td>";
        AppendEscaped(html, sheet.Cell(row, column));
        html += "</td>";
      }
      html += "</tr>\n";
    }
  }
  html += "</table></body></html>\n";
  return html;
}

}  // namespace ostrevia
