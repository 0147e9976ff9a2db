#pragma once
// Files for tests: a scratch folder removed at the end, and whole files read or written at once.
#include <cstdint>
#include <string>
#include <vector>

namespace ostrevia::fixture {

// A fresh folder under the system's temporary folder, removed with everything in it at the end (folders
// a test made read-only too).
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A missing file reads as nothing; a file that cannot be written throws.
std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& bytes);
// A translation file: every line ended by CR LF, as the program's translations are.
void WriteTranslation(const std::string& path, const std::vector<std::string>& lines);

}  // namespace ostrevia::fixture
