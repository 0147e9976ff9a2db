#include "base/translation.h"

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <system_error>

#include "base/input_file.h"
#include "base/text_codec.h"

namespace ostrevia {
namespace {

// The file holds a few hundred lines of texts; a larger one is not a translation file.
constexpr uint64_t kTranslationFileLimit = 1 << 20;

// CR LF, a lone CR and a lone LF each end a line; a last line without terminator still counts.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text, start, i - start);
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.emplace_back(text, start, text.size() - start);
  return lines;
}

}  // namespace

bool TranslationList::Load(const std::string& path) {
  Clear();
  std::string bytes;
  if (!ReadInputFile(path, kTranslationFileLimit, bytes, nullptr)) return false;
  // CR and LF are the same bytes in both encodings, so converting first splits the same way.
  lines_ = SplitLines(Cp1252ToUtf8(bytes));
  path_ = path;
  loaded_ = true;
  return true;
}

void TranslationList::Clear() {
  lines_.clear();
  path_.clear();
  loaded_ = false;
}

TranslationList& ProgramTranslation() {
  static TranslationList list;
  return list;
}

std::string ExecutableFolder() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  std::string path(buffer, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string TranslationFilePathIn(const std::string& executableFolder) {
  namespace fs = std::filesystem;
  const std::string beside = executableFolder == "/" ? "/Language.trl" : executableFolder + "/Language.trl";
  std::error_code error;
  if (fs::exists(beside, error)) return beside;
  // An installed program: <prefix>/bin/ostrevia finds <prefix>/share/ostrevia/Language.trl.
  const fs::path shared =
      (fs::path(executableFolder).parent_path() / "share" / "ostrevia" / "Language.trl").lexically_normal();
  if (fs::exists(shared, error)) return shared.string();
  return beside;
}

std::string TranslationFilePath() { return TranslationFilePathIn(ExecutableFolder()); }

}  // namespace ostrevia
