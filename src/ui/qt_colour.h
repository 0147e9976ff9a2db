#pragma once
// A TColor (0x00BBGGRR) as a QColor and back, for the windows.
#include <QColor>

#include "base/colour.h"

namespace ostrevia {

inline QColor ToQColor(TColor colour) {
  const Rgb rgb = TColorToRgb(colour);
  return QColor(rgb.r, rgb.g, rgb.b);
}

inline TColor FromQColor(const QColor& colour) {
  return RgbToTColor({static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
                      static_cast<uint8_t>(colour.blue())});
}

}  // namespace ostrevia
