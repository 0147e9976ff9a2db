#pragma once
// TranslationList: the lines of "Language.trl" (Windows-1252 on disk, UTF-8 here), numbered from 0.
// CR LF, a lone CR or a lone LF ends a line; every line is taken whole, empty lines included.
#include <cstddef>
#include <string>
#include <vector>

namespace ostrevia {

class TranslationList {
 public:
  // Reads the file; false (and nothing loaded) when it is missing or cannot be read.
  bool Load(const std::string& path);
  bool Loaded() const { return loaded_; }
  size_t Size() const { return lines_.size(); }
  // nullptr when the file has no line n.
  const std::string* Line(size_t n) const { return n < lines_.size() ? &lines_[n] : nullptr; }
  const std::string& FilePath() const { return path_; }
  void Clear();

 private:
  std::vector<std::string> lines_;
  std::string path_;
  bool loaded_ = false;
};

// The program's TranslationList, filled by the main window at start-up and emptied when it closes;
// TranslationLoaded is its Loaded(). Windows built later translate themselves from it.
TranslationList& ProgramTranslation();

// The language the user chose in the preferences; Automatic follows the locale.
enum class TranslationLanguage { Automatic = 0, Portuguese = 1, English = 2 };

// The language a locale asks for: the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty
// decides; one starting with "en" is English, any other (or none) Portuguese, the built-in language.
TranslationLanguage LocaleLanguage(const char* lcAll, const char* lcMessages, const char* lang);
// LocaleLanguage of this process's environment.
TranslationLanguage LocaleLanguage();

// The folder of the running executable (from /proc/self/exe), without a trailing "/".
std::string ExecutableFolder();
// Where the program reads its translation from, in this order:
// 1. "Language.trl" beside the executable, when that file exists (whatever the language chosen);
// 2. for English (chosen, or Automatic with an English locale), <folder>/../share/ostrevia/en/Language.trl;
// 3. <folder>/../share/ostrevia/Language.trl, the Portuguese reference;
// 4. else the one beside the executable (missing: the caller reports it by that name).
// A file that does not exist is passed over. `locale` is what Automatic stands for.
std::string TranslationFilePathIn(const std::string& executableFolder, TranslationLanguage language,
                                  TranslationLanguage locale);
// Whether `translation` is the shipped English file (share/ostrevia/en/Language.trl) by where it was read.
bool IsEnglishTranslation(const TranslationList& translation);
// TranslationFilePathIn(ExecutableFolder(), language, LocaleLanguage()).
std::string TranslationFilePath(TranslationLanguage language = TranslationLanguage::Automatic);

}  // namespace ostrevia
