/*
 * Splits an INI text into sections of lines, answers look-ups from the parsed parts of a line, and
 * joins the text again from the raw parts. A key line thus lives twice, as raw text and as key and
 * value, and a write has to change both, or Text() and Read() would disagree. Reading and writing
 * go through the same Find, so both meet the first section of a name, while erasing takes all of
 * that name.
 */
#include "monitor/ini_document.h"

#include "base/settings_store.h"

namespace ostrevia {
namespace {

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string OneLine(std::string_view value) {
  std::string out(value);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

}  // namespace

IniDocument::IniDocument(std::string_view text) {
  // Lines ahead of the first header need a section to go to, so the list starts with a headerless
  // one; sections_.back() below relies on it.
  sections_.push_back(Section{{}, true, {}, {}});
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

    const std::string_view trimmed = Trim(raw);
    if (!trimmed.empty() && trimmed.front() == '[') {
      const size_t close = trimmed.find(']');
      // A "[" without a "]" opens no section: the line falls through and is kept as a plain line
      // or, if it holds "=", as a key. Text behind the "]" is not part of the name but survives in
      // the raw header.
      if (close != std::string_view::npos) {
        sections_.push_back(Section{std::string(Trim(trimmed.substr(1, close - 1))), false, std::string(raw), {}});
        continue;
      }
    }
    Line line;
    line.raw = std::string(raw);
    const size_t eq = raw.find('=');
    // The first "=" splits the line, so "a=b=c" gives the key "a" and the value "b=c".
    if (eq != std::string_view::npos && !trimmed.empty() && trimmed.front() != ';') {
      line.isKey = true;
      line.key = std::string(Trim(raw.substr(0, eq)));
      line.value = std::string(Trim(raw.substr(eq + 1)));
    }
    sections_.back().lines.push_back(std::move(line));
  }
}

const IniDocument::Section* IniDocument::Find(std::string_view name) const {
  for (const Section& s : sections_)
    if (!s.headerless && NamesEqual(s.name, name)) return &s;
  return nullptr;
}

IniDocument::Section* IniDocument::Find(std::string_view name) {
  return const_cast<Section*>(static_cast<const IniDocument*>(this)->Find(name));
}

bool IniDocument::HasSection(std::string_view section) const { return Find(section) != nullptr; }

std::optional<std::string> IniDocument::Read(std::string_view section, std::string_view key) const {
  const Section* s = Find(section);
  if (!s) return std::nullopt;
  for (const Line& line : s->lines)
    if (line.isKey && NamesEqual(line.key, key)) return line.value;
  return std::nullopt;
}

std::string IniDocument::ReadString(std::string_view section, std::string_view key,
                                    std::string_view fallback) const {
  auto value = Read(section, key);
  return value ? *value : std::string(fallback);
}

void IniDocument::EraseSection(std::string_view section) {
  std::erase_if(sections_, [&](const Section& s) { return !s.headerless && NamesEqual(s.name, section); });
}

void IniDocument::Write(std::string_view section, std::string_view key, std::string_view value) {
  Section* s = Find(section);
  if (!s) {
    if (sections_.empty()) sections_.push_back(Section{{}, true, {}, {}});
    // A new section is set apart from the text before it by a blank line, and ends with one.
    Section& last = sections_.back();
    if ((!last.headerless || !last.lines.empty()) && (last.lines.empty() || !Trim(last.lines.back().raw).empty()))
      last.lines.push_back(Line{});
    // The section starts with one blank line and the insertion below puts keys ahead of it: after
    // writing A and B the lines are A, B, blank. This push_back may move the sections, so `last`
    // must not be used after it.
    sections_.push_back(Section{std::string(section), false, "[" + std::string(section) + "]", {Line{}}});
    s = &sections_.back();
  }
  const std::string v = OneLine(value);
  for (Line& line : s->lines) {
    if (line.isKey && NamesEqual(line.key, key)) {
      line.value = v;
      // The key keeps the spelling found in the file, but blanks around the "=" are lost.
      line.raw = line.key + "=" + v;
      return;
    }
  }
  // New keys go after the section's last key, before the blank lines that end it.
  size_t at = s->lines.size();
  while (at > 0 && Trim(s->lines[at - 1].raw).empty()) --at;
  Line line;
  line.isKey = true;
  line.key = std::string(key);
  line.value = v;
  line.raw = line.key + "=" + v;
  s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

std::string IniDocument::Text() const {
  std::string out;
  for (const Section& s : sections_) {
    if (!s.headerless) {
      out += s.header;
      out += "\r\n";
    }
    for (const Line& line : s.lines) {
      out += line.raw;
      out += "\r\n";
    }
  }
  return out;
}

}  // namespace ostrevia
