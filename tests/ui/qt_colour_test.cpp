/*
 * Converts three colours both ways: a TColor keeps red in its lowest byte, so 12615808 (0xC08080)
 * is red 0x80, green 0x80, blue 0xC0.
 */
#include "ui/qt_colour.h"

#include <gtest/gtest.h>

namespace ostrevia {
namespace {

TEST(QtColour, TColorAndQColorAgree) {
  const struct {
    TColor colour;
    QColor qt;
  } cases[] = {
      {0x000000FF, QColor(255, 0, 0)},
      {0x00FF0000, QColor(0, 0, 255)},
      {12615808, QColor(0x80, 0x80, 0xC0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    EXPECT_EQ(ToQColor(c.colour), c.qt);
    EXPECT_EQ(FromQColor(c.qt), c.colour);
  }
}

}  // namespace
}  // namespace ostrevia
