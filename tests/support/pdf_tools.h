#pragma once
// Printed PDF files read back with poppler's tools (pdftotext, pdfinfo, pdftoppm), readers nobody here
// wrote: the text on the pages, the document's information, and a page as a PNG picture.
#include <string>

namespace ostrevia::fixture {

// The text of every page; empty when the tool failed (or the file holds no text).
std::string PdfText(const std::string& pdf);
// What pdfinfo says ("Title:", "Pages:", "Page size:" ...); empty when it failed.
std::string PdfInfo(const std::string& pdf);
// One value of PdfInfo, its blanks trimmed: PdfInfoValue(pdf, "Pages") is "2".
std::string PdfInfoValue(const std::string& pdf, const std::string& name);
// Page `page` (from 1) drawn at `dpi` into `png`; false when the tool failed.
bool PdfPageToPng(const std::string& pdf, int page, int dpi, const std::string& png);

}  // namespace ostrevia::fixture
