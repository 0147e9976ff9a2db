// What "&Abrir" opens a chosen file as: its content first, then its name, then the filter.
#include "app/open_file_kind.h"

#include <gtest/gtest.h>

#include "support/files.h"

namespace ostrevia {
namespace {

// Runs a table of files through KindOfOpenedFile, writing each row's content to disk first, since
// the decision may depend on the bytes as well as the name.
TEST(OpenFileKind, ContentThenNameThenFilter) {
  // One folder serves all rows, so names must stay distinct: a row for a missing file would
  // otherwise find one written earlier.
  fixture::ScratchFolder folder;
  using K = OpenedFileKind;
  // Where content or name should decide, the filter is set to the opposite kind, so falling
  // through to it fails the row: "planta.hst" holding "[Graph 1]" must give Monitoring although
  // both name and filter say history.
  const struct {
    const char* what;
    const char* name;
    const char* content;  // nullptr: no such file
    bool monitoringFilter;
    K kind;
  } cases[] = {
      {"a set-up under the history filter", "planta.mon", "[Comm Config]\r\nPort=1\r\n", false, K::Monitoring},
      {"a set-up with any name", "planta.hst", "\xEF\xBB\xBF\r\n  [Graph 1]\nTitleGraph=X\n", false, K::Monitoring},
      {"a history file under the set-up filter", "dados.mon", "Vers\xE3o - 1.60\0\0", true, K::History},
      {"an older history file", "dados.hst", "\x01\x02[x]", true, K::History},
      {"a bracket that opens no section", "dados", "[sem fim\n]", true, K::History},
      {"a missing file by its name", "ausente.MON", nullptr, false, K::Monitoring},
      {"an empty file by its name", "vazio.Hst", "", true, K::History},
      {"only blanks, no known name: the filter", "branco.txt", " \r\n\t", true, K::Monitoring},
      {"both names: the filter", "a.mon.hst", nullptr, false, K::History},
  };
  // A null content leaves the file uncreated, while "" creates an empty one; the test is on the
  // pointer, not the length.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.File(c.name);
    if (c.content) fixture::WriteText(path, c.content);
    EXPECT_EQ(KindOfOpenedFile(path, c.monitoringFilter), c.kind);
  }
}

}  // namespace
}  // namespace ostrevia
