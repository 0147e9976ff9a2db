/*
 * Compares exact byte strings to check conversion between code page 1252 and UTF-8. The first
 * table runs in both directions, while the last one goes from UTF-8 to the code page alone,
 * because a question mark cannot be turned back into what it replaced. The two tests between them
 * work by byte number, so a wrong mapping can be traced to its byte.
 */
#include "base/text_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrevia {
namespace {

struct Pair {
  std::string cp1252;
  std::string utf8;
};

TEST(TextCodec, ConvertsBothWays) {
  const Pair cases[] = {
      {"Ostrevia", "Ostrevia"},
      {"Comunica\xE7\xE3o", "Comunicação"},
      {"Endere\xE7o", "Endereço"},
      {"R\xF3tulo", "Rótulo"},
      {"\xC1\xC9\xCD\xD3\xDA\xC7\xC3\xD5", "ÁÉÍÓÚÇÃÕ"},
      {"\x80 \x8A \x8C \x99 \x9F", "€ Š Œ ™ Ÿ"},
      {"1\xAA parte \xB0" "C \xA0", "1ª parte °C \u00A0"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8);
    EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252);
  }
}

TEST(TextCodec, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = Cp1252ToUtf8(all);
  // Equality over all 256 bytes, zero included, proves that no two bytes share one UTF-8 form. It
  // would miss two characters swapped with each other; the table in the next test catches that for
  // 0x80 to 0x9F.
  EXPECT_EQ(Utf8ToCp1252(utf8), all);
  // The five bytes without a character become the control characters of the same number.
  for (unsigned char b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
    SCOPED_TRACE(static_cast<int>(b));
    // UTF-8 writes U+0080 to U+00BF as C2 followed by the number itself, so 0x81 must give C2 81.
    const std::string expected{static_cast<char>(0xC2), static_cast<char>(b)};
    EXPECT_EQ(Cp1252ToUtf8(std::string(1, static_cast<char>(b))), expected);
  }
}

TEST(TextCodec, EveryHighControlByteMapsToItsCharacter) {
  const char* expected[32] = {"€", "\u0081", "‚", "ƒ", "„", "…", "†", "‡", "ˆ", "‰", "Š", "‹", "Œ", "\u008D", "Ž",
                              "\u008F", "\u0090", "‘", "’", "“", "”", "•", "–", "—", "˜", "™", "š", "›", "œ",
                              "\u009D", "ž", "Ÿ"};
  for (int i = 0; i < 32; ++i) {
    SCOPED_TRACE(0x80 + i);
    EXPECT_EQ(Cp1252ToUtf8(std::string(1, static_cast<char>(0x80 + i))), expected[i]);
  }
}

TEST(TextCodec, UnrepresentableOrMalformedBecomesQuestionMark) {
  const Pair cases[] = {
      {"?", "\u4E2D"},                     // a character outside the code page
      {"a?b", "a\U0001F600b"},             // outside the basic plane
      {"?", "\xC3"},                       // truncated sequence
      {"??", "\xC0\xAF"},                  // overlong encoding
      {"???", "\xED\xA0\x80"},             // a surrogate
      {"??x", "\xE2\x82x"},                // broken continuation: each byte
      {"\xE7?", "ç\xFF"},                  // a byte that never starts a sequence
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252);
  }
}

}  // namespace
}  // namespace ostrevia
