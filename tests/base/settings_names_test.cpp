#include "base/settings_names.h"

#include <gtest/gtest.h>

#include "base/message_catalogue.h"

namespace ostrevia {
namespace {

// The settings store's key paths and value names are the main window's message texts of those numbers.
TEST(SettingsNames, AreTheMainWindowTextsOfTheirNumbers) {
  const std::vector<std::string> texts = MainBuiltInTexts();
  for (const auto& [number, value] : settings_names::kMessageTexts) {
    ASSERT_LT(static_cast<size_t>(number), texts.size());
    EXPECT_EQ(texts[static_cast<size_t>(number)], value) << "text " << number;
  }
}

}  // namespace
}  // namespace ostrevia
