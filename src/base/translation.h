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

// The folder of the running executable (from /proc/self/exe), without a trailing "/".
std::string ExecutableFolder();
// "Language.trl" beside the executable when that file exists, else <folder>/../share/ostrevia/Language.trl
// when that one exists, else the one beside the executable (missing: the caller reports it by that name).
std::string TranslationFilePathIn(const std::string& executableFolder);
// TranslationFilePathIn(ExecutableFolder()).
std::string TranslationFilePath();

}  // namespace ostrevia
