#pragma once
// The workbook written as an Excel 97 (BIFF8) file: the BIFF8 records are ours, the OLE2 compound file
// that holds them as its "Workbook" stream is libgsf's. Every sheet becomes a worksheet of its name
// (made valid and unique as spreadsheet programs require), every non-empty cell a text cell, every
// column its width. Texts are stored as BIFF8 stores them: one byte per character when all of a
// text's characters are in Latin-1, else UTF-16, in one shared string table.
//
// Outcomes of WriteXlsWorkbook:
//   true   the file holds the whole workbook; a file of that name was replaced at once
//   false  *error says why (a folder that cannot be written, a full disk, no sheet at all, a sheet
//          beyond what the format holds: 65536 rows, 256 columns, 32767 characters in a cell, or
//          cells that do not match its row and column counts); an existing file of
//          that name is as it was and no partial file is left beside it
// No Qt.
#include <string>
#include <vector>

#include "viewing/workbook.h"

namespace ostrevia {

bool WriteXlsWorkbook(const std::string& path, const Workbook& workbook, std::string* error);

// The worksheet names the file gives the sheets, in order: at most 31 characters, none of the
// characters [ ] : * ? / \ (each becomes "_"), no apostrophe at either end, never empty
// ("Planilha<n>"), and unique without regard to letter case (a repeated name takes " (2)", " (3)",
// ... within the 31 characters; so does "History", which spreadsheet programs keep for themselves).
std::vector<std::string> XlsSheetNames(const Workbook& workbook);

// A column width in pixels as the file stores it, in 1/256 of the width of the digit "0" of the
// workbook's font (Arial 10, whose digits are 7 pixels wide on a 96 dpi screen): pixels * 256 / 7,
// rounded, at most 255 characters. A spreadsheet program shows the column at the width it had in pixels.
int XlsColumnWidth(int pixels);
// The pixels a stored width stands for (the inverse of XlsColumnWidth, rounded).
int XlsColumnPixels(int width);

// The name the export proposes for a list whose information caption is caption: ".xls" in place of
// its last four characters when it contains ".hst", else caption with ".xls" appended.
std::string ProposedXlsName(const std::string& caption);
// The name the workbook is written to when the user chose chosen: ".xls" appended unless it holds ".xls".
std::string ChosenXlsName(const std::string& chosen);

}  // namespace ostrevia
