#include "base/colour.h"

#include <gtest/gtest.h>

namespace ostrevia {
namespace {

TEST(Colour, TColorKeepsRedInTheLowByte) {
  const struct {
    TColor colour;
    Rgb rgb;
  } cases[] = {
      {0x000000FF, {255, 0, 0}},      // clRed
      {0x0000FF00, {0, 255, 0}},      // clLime
      {0x00FF0000, {0, 0, 255}},      // clBlue
      {12615808, {0x80, 0x80, 0xC0}}, // the constant lines' colour
      {0x00FFFFFF, {255, 255, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    EXPECT_EQ(TColorToRgb(c.colour), c.rgb);
    EXPECT_EQ(RgbToTColor(c.rgb), c.colour);
  }
  EXPECT_EQ(TColorToRgb(0xFF0000FF), (Rgb{255, 0, 0}));  // a system colour's low bytes
}

}  // namespace
}  // namespace ostrevia
