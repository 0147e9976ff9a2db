/*
 * Runs poppler's command line tools on a PDF and hands back what they print or draw. Text and
 * information come from standard output, and a nonzero status discards it.
 */
#include "support/pdf_tools.h"

#include <sstream>

#include "support/programs.h"

namespace ostrevia::fixture {

std::string PdfText(const std::string& pdf) {
  const ProgramRun run = RunProgram("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"});
  return run.status == 0 ? run.out : std::string();
}

std::string PdfInfo(const std::string& pdf) {
  const ProgramRun run = RunProgram("pdfinfo", {"-enc", "UTF-8", pdf});
  return run.status == 0 ? run.out : std::string();
}

std::string PdfInfoValue(const std::string& pdf, const std::string& name) {
  std::istringstream lines(PdfInfo(pdf));
  for (std::string line; std::getline(lines, line);) {
    // The match is tied to the line's start and includes the colon, so "Page" does not take the
    // "Pages:" line.
    if (line.rfind(name + ":", 0) != 0) continue;
    std::string value = line.substr(name.size() + 1);
    const size_t first = value.find_first_not_of(' ');
    // "Pages:   2" gives "2"; a name with only blanks after it gives the same empty string as a
    // missing one.
    return first == std::string::npos ? std::string() : value.substr(first);
  }
  return {};
}

bool PdfPageToPng(const std::string& pdf, int page, int dpi, const std::string& png) {
  // pdftoppm adds ".png" to the name it is given.
  std::string prefix = png;
  // "out/a.png" becomes "out/a"; -singlefile keeps the tool from adding a page number.
  if (prefix.size() > 4 && prefix.compare(prefix.size() - 4, 4, ".png") == 0) prefix.resize(prefix.size() - 4);
  const std::string number = std::to_string(page);
  return RunProgram("pdftoppm", {"-png", "-singlefile", "-r", std::to_string(dpi), "-f", number, "-l", number, pdf,
                                 prefix})
             .status == 0;
}

}  // namespace ostrevia::fixture
