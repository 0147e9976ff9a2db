// scripts/check-layers.py: the tree's own includes run down its floors, and an include that runs up,
// sideways on a floor, or into the windows' layer from the core is named.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/programs.h"

namespace ostrevia {
namespace {

namespace fs = std::filesystem;

// Runs the script as a separate program on the tree at top, and gives back its exit status and
// what it printed.
fixture::ProgramRun CheckLayers(const std::string& top) {
  return fixture::RunProgram("/usr/bin/python3", {std::string(OSTREVIA_SCRIPTS_DIR) + "/check-layers.py", top});
}

// Runs on the real source tree, so an include against the floors anywhere in it fails here.
// Success also means no output at all.
TEST(CheckLayers, TheTreeRunsDownItsFloors) {
  const fixture::ProgramRun r = CheckLayers(OSTREVIA_SOURCE_DIR);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
}

TEST(CheckLayers, NamesEveryIncludeAgainstTheFloors) {
  const struct {
    const char* file;
    const char* include;
    const char* fault;  // empty: allowed
  } cases[] = {
      {"link/port_map.cpp", "base/settings_store.h", ""},
      {"history/reader.cpp", "devices/device.h", ""},
      {"viewing/chart.cpp", "monitor/pen_rules.h", ""},
      {"collect/collection_form.cpp", "viewing/history_chart_form.h", ""},  // a window, sideways
      {"monitor/graph_form.cpp", "ui/chart_widget.h", ""},
      {"ui/value_panel.cpp", "monitor/value_panel_layout.h", ""},
      {"base/settings_store.cpp", "link/port_map.h", "a higher floor"},
      {"devices/memory_dump.cpp", "collect/collect_session.h", "a higher floor"},
      {"collect/session.cpp", "viewing/history_chart.h", "a folder after its own on its floor"},
      {"history/csv_export.cpp", "ui/chart_widget.h", "a core file includes"},
      {"ui/chart_widget.cpp", "viewing/history_chart.h", "neither base nor a rule it draws"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " -> " + c.include);
    // A new tree for each case, so a file from an earlier one cannot add its own fault to the
    // output.
    const fixture::ScratchFolder tree;
    const fs::path file = fs::path(tree.File("src")) / c.file;
    fs::create_directories(file.parent_path());
    // Only the including file is written; the header it names does not exist. The verdict has to
    // come from the two paths alone.
    fixture::WriteText(file.string(), std::string("#include \"") + c.include + "\"\n");
    const fixture::ProgramRun r = CheckLayers(tree.Path());
    if (c.fault[0] == '\0') {
      EXPECT_EQ(r.status, 0) << r.out;
    } else {
      // Python also exits with 1 on an uncaught exception, so the status alone proves little: the
      // output must name the file, such as "src/base/settings_store.cpp: ", and the rule broken.
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.out.find(std::string("src/") + c.file + ": "), std::string::npos) << r.out;
      EXPECT_NE(r.out.find(c.fault), std::string::npos) << r.out;
    }
  }
}

}  // namespace
}  // namespace ostrevia
