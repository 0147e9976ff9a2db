#pragma once
// An INI text kept line by line: "[Section]" headers, "Key=Value" lines. Section and key names are
// found without regard to letter case; keys and values are taken without the blanks around them.
// Lines that are neither (comments, blank lines) and sections that are not touched are written back
// exactly as they were read. The first of two equal names is the one found.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrevia {

class IniDocument {
 public:
  IniDocument() = default;
  explicit IniDocument(std::string_view text);  // "\n" or "\r\n" line ends

  bool HasSection(std::string_view section) const;
  std::optional<std::string> Read(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;

  // Removes every section of that name with its lines.
  void EraseSection(std::string_view section);
  // Replaces the key's value, or adds the key at the end of its section (the section at the end of
  // the text when missing). Line breaks in the value become blanks.
  void Write(std::string_view section, std::string_view key, std::string_view value);

  // The text with "\r\n" line ends.
  std::string Text() const;

 private:
  struct Line {
    std::string raw;  // as read; regenerated for written keys
    bool isKey = false;
    std::string key, value;
  };
  struct Section {
    std::string name;  // empty for the lines before the first header
    bool headerless = false;
    std::string header;  // the header line as read
    std::vector<Line> lines;
  };
  const Section* Find(std::string_view name) const;
  Section* Find(std::string_view name);

  std::vector<Section> sections_;
};

}  // namespace ostrevia
