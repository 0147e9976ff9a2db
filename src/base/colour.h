#pragma once
// Colours as the program's files store them: a TColor, 0x00BBGGRR (red in the low byte), the form the
// .mon files, the settings store and the design colours use. Windows turn them into their toolkit's
// colours through these parts; nothing here knows the toolkit.
#include <cstdint>

namespace ostrevia {

using TColor = uint32_t;

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The system colours (the top byte set) have no fixed value; they read as their low three bytes.
constexpr Rgb TColorToRgb(TColor colour) {
  return {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour >> 16)};
}

constexpr TColor RgbToTColor(Rgb rgb) {
  return static_cast<TColor>(rgb.r) | static_cast<TColor>(rgb.g) << 8 | static_cast<TColor>(rgb.b) << 16;
}

}  // namespace ostrevia
