#pragma once
// A fresh drivers folder per test, filled with copies of the test-only driver libraries of
// tests/devices/CMakeLists.txt under any type name; the program's driver folders are restored after.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "devices/driver_interface.h"
#include "support/files.h"

namespace ostrevia::testing {

// FakeGood: 3 channels "Alfa", "Beta", "Gama" at offsets 0, 2, 4, first register 40, function 3.
// FakeWide: 30 channels; FakeNegative: -4 channels and the count text "abc"; FakeBare: only the mark
// and the channel count (3); FakeNoMark: no DV_IsOstreviaDLL; FakeRefuses: DV_IsOstreviaDLL answers 0.
class DriverFolder : public ::testing::Test {
 protected:
  void TearDown() override { UseDefaultDriverFolders(); }

  // Copies a test library into a folder under root_ as the library of `type`.
  std::filesystem::path Install(const std::string& library, const std::string& type, const std::string& folder = "a") {
    namespace fs = std::filesystem;
    fs::create_directories(root_ / folder);
    const fs::path target = root_ / folder / (type + ".so");
    fs::copy_file(fs::path(OSTREVIA_TEST_DRIVER_DIR) / (library + ".so"), target, fs::copy_options::overwrite_existing);
    return target;
  }
  // Searches only these folders under root_.
  void Use(std::vector<std::string> folders) {
    for (auto& folder : folders) folder = (root_ / folder).string();
    SetDriverFolders(folders);
  }

  fixture::ScratchFolder scratch_;
  const std::filesystem::path root_ = scratch_.Path();
};

}  // namespace ostrevia::testing
