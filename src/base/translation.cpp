#include "base/translation.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string_view>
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

TranslationLanguage LocaleLanguage(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* value : {lcAll, lcMessages, lang}) {
    if (value == nullptr || *value == '\0') continue;
    const std::string_view name(value);
    return name.substr(0, 2) == "en" ? TranslationLanguage::English : TranslationLanguage::Portuguese;
  }
  return TranslationLanguage::Portuguese;
}

TranslationLanguage LocaleLanguage() {
  return LocaleLanguage(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

std::string TranslationFilePathIn(const std::string& executableFolder, TranslationLanguage language,
                                  TranslationLanguage locale) {
  namespace fs = std::filesystem;
  const std::string beside = executableFolder == "/" ? "/Language.trl" : executableFolder + "/Language.trl";
  std::error_code error;
  if (fs::exists(beside, error)) return beside;
  if (language == TranslationLanguage::Automatic) language = locale;
  // An installed program: <prefix>/bin/ostrevia finds its files in <prefix>/share/ostrevia/.
  const fs::path shared = (fs::path(executableFolder).parent_path() / "share" / "ostrevia").lexically_normal();
  if (language == TranslationLanguage::English) {
    const fs::path english = shared / "en" / "Language.trl";
    if (fs::exists(english, error)) return english.string();
  }
  const fs::path portuguese = shared / "Language.trl";
  if (fs::exists(portuguese, error)) return portuguese.string();
  return beside;
}

bool IsEnglishTranslation(const TranslationList& translation) {
  return translation.Loaded() && translation.FilePath().ends_with("/share/ostrevia/en/Language.trl");
}

std::string TranslationFilePath(TranslationLanguage language) {
  return TranslationFilePathIn(ExecutableFolder(), language, LocaleLanguage());
}

}  // namespace ostrevia
