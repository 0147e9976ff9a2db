// The rules of print and copy that are not about widgets: range texts, the print area of a sheet cut
// at column AA, the fit of a chart image, the pages of a sheet and a selection as text and HTML.
#include "viewing/print_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrevia {
namespace {

// A sheet of `rows` x `columns` whose cell (r, c) holds "r,c" for rows below `filledRows`; column A
// hidden as the readings list has it.
WorkbookSheet Sheet(int rows, int columns, int filledRows) {
  WorkbookSheet sheet;
  sheet.Name = "forno.hst";
  sheet.Resize(rows, columns);
  // Rows from `filledRows` on exist but stay empty, which is what the used-row and print-area
  // tests need.
  for (int r = 0; r < filledRows; ++r)
    for (int c = 0; c < columns; ++c) sheet.Cell(r, c) = std::to_string(r) + "," + std::to_string(c);
  sheet.ColumnWidths[0] = 0;
  return sheet;
}

std::string Text(const CellRange& r) { return CellRangeText(r); }

TEST(PrintLayout, ColumnNamesAndRangeTexts) {
  struct Case {
    int column;
    const char* name;
  };
  // The names have no digit for zero, so they are not plain base 26: after Z (25) comes AA (26).
  // One and two letters give 26 + 676 = 702 names, so 701 is ZZ and 702 is the first with three
  // letters.
  const Case cases[] = {{0, "A"}, {1, "B"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {51, "AZ"}, {52, "BA"},
                        {701, "ZZ"}, {702, "AAA"}};
  for (const Case& c : cases) EXPECT_EQ(ColumnName(c.column), c.name) << c.column;

  EXPECT_EQ(Text({1, 1, 1, 1}), "B2");
  // Rows and columns count from 0 in the range and from 1 in the text: row 9 becomes 10 and column
  // 3 becomes D.
  EXPECT_EQ(Text({1, 1, 9, 3}), "B2:D10");
  EXPECT_EQ(Text({9, 3, 1, 1}), "B2:D10");  // corners in any order
  // A single cell does not count as a range; one more column or one more row is enough to make it
  // one.
  EXPECT_FALSE(SelectionIsRange({4, 2, 4, 2}));
  EXPECT_TRUE(SelectionIsRange({4, 2, 4, 3}));
  EXPECT_TRUE(SelectionIsRange({4, 2, 5, 2}));
}

TEST(PrintLayout, LastUsedRowSkipsTrailingEmptyRows) {
  EXPECT_EQ(LastUsedRow(Sheet(10, 5, 4)), 3);
  // No value instead of 0, since 0 would mean that the first row holds text.
  EXPECT_EQ(LastUsedRow(Sheet(10, 5, 0)), std::nullopt);
  WorkbookSheet sheet = Sheet(10, 5, 0);
  sheet.Cell(7, 4) = "x";  // only the last column of row 8 holds a text
  EXPECT_EQ(LastUsedRow(sheet), 7);
}

TEST(PrintLayout, PrintAreaIsTheRangeCutAtColumnAAOrTheWholeSheetToAA) {
  const WorkbookSheet sheet = Sheet(40, 27, 12);  // rows 1-12 filled, up to column AA
  struct Case {
    const char* what;
    std::optional<CellRange> selection;
    const char* area;
  };
  // AA is column 26, and both column ends are cut to it: columns 28 to 30 become 26 to 26. Rows
  // are never cut to the filled ones, so a selection down to row 30 prints to 31 although twelve
  // rows hold text. The far-corner case is put in order first: rows 2 to 6, columns 3 to 29, then
  // cut to D3:AA7.
  const Case cases[] = {
      {"no selection", std::nullopt, "A1:AA12"},
      {"a single cell is no range", CellRange{5, 3, 5, 3}, "A1:AA12"},
      {"a range inside AA", CellRange{1, 1, 3, 9}, "B2:J4"},
      {"a range ending at AA", CellRange{1, 1, 3, 26}, "B2:AA4"},
      {"a range ending beyond AA keeps its end row", CellRange{1, 1, 30, 29}, "B2:AA31"},
      {"a range starting beyond AA keeps column AA", CellRange{2, 28, 6, 30}, "AA3:AA7"},
      {"a range given from its far corner", CellRange{6, 29, 2, 3}, "D3:AA7"},
      {"a whole row", CellRange{4, 0, 4, 255}, "A5:AA5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SheetPrintPlan plan = PlanSheetPrint(sheet, c.selection, false);
    EXPECT_EQ(Text(plan.Area), c.area);
    EXPECT_FALSE(plan.Landscape);
  }
  EXPECT_TRUE(PlanSheetPrint(sheet, std::nullopt, true).Landscape);
  EXPECT_TRUE(PlanSheetPrint(sheet, CellRange{1, 1, 3, 9}, true).Landscape);
  // A sheet with no text at all still has an area: its first row.
  EXPECT_EQ(Text(PlanSheetPrint(Sheet(3, 4, 0), std::nullopt, false).Area), "A1:AA1");
}

TEST(PrintLayout, ClipToSheetKeepsTheCellsThatExist) {
  const WorkbookSheet sheet = Sheet(12, 11, 12);
  // Eleven columns end at index 10, so the last column 26 becomes K.
  EXPECT_EQ(Text(*ClipToSheet(sheet, {0, 0, 11, 26})), "A1:K12");
  EXPECT_EQ(Text(*ClipToSheet(sheet, {3, 2, 50, 5})), "C4:F12");
  EXPECT_EQ(ClipToSheet(sheet, {2, 20, 5, 26}), std::nullopt);  // all beyond the sheet's columns
  EXPECT_EQ(ClipToSheet(sheet, {20, 0, 25, 3}), std::nullopt);  // all below its rows
  // A default sheet has no cells, so even its first one is outside.
  EXPECT_EQ(ClipToSheet(WorkbookSheet{}, {0, 0, 0, 0}), std::nullopt);
}

TEST(PrintLayout, AnImageFitsThePageWithItsProportionsAtTheTopCentred) {
  struct Case {
    const char* what;
    double iw, ih, pw, ph;
    PageBox box;
  };
  // The scale is the smaller of the two ratios of page to image. For 640 x 420 on 1000 x 1400 they
  // are 1.5625 and 3.33, so the height is 420 * 1.5625 = 656.25. For 200 x 400 they are 5 and 3.5,
  // so the width is 700 and the rest, 300, is split into 150 on either side.
  const Case cases[] = {
      {"wide image on a tall page: the page's width", 640, 420, 1000, 1400, {0, 0, 1000, 656.25}},
      {"tall image: the page's height, centred across", 200, 400, 1000, 1400, {150, 0, 700, 1400}},
      {"small image grows to the page", 10, 10, 300, 200, {50, 0, 200, 200}},
      {"same proportions: the whole page", 50, 70, 500, 700, {0, 0, 500, 700}},
      {"empty image", 0, 420, 1000, 1400, {}},
      {"empty page", 640, 420, 0, 1400, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PageBox got = FitImageToPage(c.iw, c.ih, c.pw, c.ph);
    EXPECT_DOUBLE_EQ(got.X, c.box.X);
    EXPECT_DOUBLE_EQ(got.Y, c.box.Y);
    EXPECT_DOUBLE_EQ(got.Width, c.box.Width);
    EXPECT_DOUBLE_EQ(got.Height, c.box.Height);
    // The empty cases give a box of zeros, for which the proportion would be a division by zero.
    if (got.Width > 0) {
      EXPECT_NEAR(got.Width / got.Height, c.iw / c.ih, 1e-9);
      EXPECT_LE(got.X + got.Width, c.pw + 1e-9);
      EXPECT_LE(got.Y + got.Height, c.ph + 1e-9);
    }
  }
}

// Writes the pages as one short text, so that a whole division is compared at once: "h+r10-18c0-1"
// is rows 10 to 18 of columns 0 and 1 under a repeated first row. Numbers count from 0; no pages
// give an empty text.
std::string Pages(const std::vector<SheetPage>& pages) {
  std::string text;
  for (const SheetPage& p : pages) {
    if (!text.empty()) text += " ";
    text += std::string(p.RepeatsFirstRow ? "h+" : "") + "r" + std::to_string(p.FirstRow) + "-" +
            std::to_string(p.LastRow) + "c" + std::to_string(p.FirstColumn) + "-" + std::to_string(p.LastColumn);
  }
  return text;
}

TEST(PrintLayout, SheetPagesGoDownTheRowsThenAcross) {
  struct Case {
    const char* what;
    std::vector<double> widths;
    int rows;
    double rowHeight, pageWidth, pageHeight;
    const char* pages;
    bool repeatFirstRow = false;
  };
  // Rows of 10 on a page of 100 make ten to a page. With the headings repeated, the first page
  // holds rows 0 to 9 and the next ones nine rows besides the headings: 10 to 18, then 19 to 24.
  // Widths of 60 and 40 add up to exactly 100 and stay together. A row or column too large for the
  // page still gets a page, so the division always moves on; repeating the headings on a page of
  // one row would leave no room for data.
  const Case cases[] = {
      {"everything on one page", {0, 30, 30, 20}, 5, 10, 100, 100, "r0-4c0-3"},
      {"rows over three pages", {30, 30}, 25, 10, 100, 100, "r0-9c0-1 r10-19c0-1 r20-24c0-1"},
      {"columns over two pages, each band down the rows first", {40, 40, 40, 40}, 15, 10, 100, 100,
       "r0-9c0-1 r10-14c0-1 r0-9c2-3 r10-14c2-3"},
      {"a column exactly filling the rest of the page stays", {60, 40, 10}, 1, 10, 100, 100, "r0-0c0-1 r0-0c2-2"},
      {"a column wider than the page gets a page of its own", {30, 250, 30}, 2, 10, 100, 100,
       "r0-1c0-0 r0-1c1-1 r0-1c2-2"},
      {"hidden columns take no room", {0, 50, 0, 50, 0}, 3, 10, 100, 100, "r0-2c0-4"},
      {"a row higher than the page: one row a page", {10}, 2, 150, 100, 100, "r0-0c0-0 r1-1c0-0"},
      {"no rows", {10, 10}, 0, 10, 100, 100, ""},
      {"no columns", {}, 5, 10, 100, 100, ""},
      // A whole list: the headings open every page down the rows, which then hold one row fewer.
      {"headings repeated", {30, 30}, 25, 10, 100, 100, "r0-9c0-1 h+r10-18c0-1 h+r19-24c0-1", true},
      {"headings repeated in every band across", {40, 40, 40, 40}, 15, 10, 100, 100,
       "r0-9c0-1 h+r10-14c0-1 r0-9c2-3 h+r10-14c2-3", true},
      {"a page of one row has no room to repeat them", {10}, 2, 150, 100, 100, "r0-0c0-0 r1-1c0-0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Pages(PaginateSheet(c.widths, c.rows, c.rowHeight, c.pageWidth, c.pageHeight, c.repeatFirstRow)),
              c.pages);
  }
}

TEST(PrintLayout, ASelectionIsCopiedAsTabSeparatedTextWithoutTheHiddenColumn) {
  WorkbookSheet sheet = Sheet(4, 4, 4);
  // A tab, quotes and a line break would be read as the borders of cells or rows on pasting, so
  // cells with them are quoted, and quotes inside are doubled.
  sheet.Cell(1, 2) = "a\tb";
  sheet.Cell(2, 2) = "diz \"oi\"";
  sheet.Cell(2, 3) = "linha\nnova";
  // An empty cell still keeps its tab, so the cells after it stay in their columns: "\t3,2\n".
  sheet.Cell(3, 1) = "";
  struct Case {
    const char* what;
    CellRange range;
    std::string text;
  };
  // A selected row gives a line even if nothing in it is visible, hence two line ends for the
  // hidden column alone. A range wholly outside the sheet gives no line at all.
  const Case cases[] = {
      {"one cell", {0, 1, 0, 1}, "0,1\n"},
      {"a block", {0, 1, 1, 3}, "0,1\t0,2\t0,3\n1,1\t\"a\tb\"\t1,3\n"},
      {"quotes doubled, line breaks quoted", {2, 2, 2, 3}, "\"diz \"\"oi\"\"\"\t\"linha\nnova\"\n"},
      {"the hidden key column is left out", {3, 0, 3, 2}, "\t3,2\n"},
      {"only the hidden column: empty lines", {0, 0, 1, 0}, "\n\n"},
      {"clipped to the sheet", {3, 3, 9, 9}, "3,3\n"},
      {"outside the sheet", {7, 0, 9, 2}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SelectionText(sheet, c.range), c.text);
  }
}

TEST(PrintLayout, ASelectionIsCopiedAsAnHtmlTable) {
  WorkbookSheet sheet = Sheet(3, 4, 3);
  // Holds the characters with a meaning in HTML; left as they are, "<1>" would be taken for a tag.
  sheet.Cell(1, 1) = "Medição <1> & \"2\"";
  sheet.Cell(1, 2) = "";
  const std::string html = SelectionHtml(sheet, {0, 0, 1, 2});
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  // Searched as one piece, so the order of the rows and the empty cell, which must keep its place,
  // are checked together.
  EXPECT_NE(html.find("<tr><td>0,1</td><td>0,2</td></tr>\n<tr><td>Medição &lt;1&gt; &amp; &quot;2&quot;</td><td></td></tr>"),
            std::string::npos)
      << html;
  EXPECT_EQ(html.find("0,0"), std::string::npos);  // the hidden key column
  int rows = 0;
  // Goes on from at + 1, or the same row would be found again without end.
  for (size_t at = html.find("<tr>"); at != std::string::npos; at = html.find("<tr>", at + 1)) ++rows;
  EXPECT_EQ(rows, 2);
  // Outside the sheet there is still a table, just without rows.
  EXPECT_NE(SelectionHtml(sheet, {8, 8, 9, 9}).find("<table>\n</table>"), std::string::npos);
}

}  // namespace
}  // namespace ostrevia
