/*
 * Checks cp437Glyph, from byte to character, and cp437Byte, the way back, against each other,
 * against some fixed graphics and against the C library. The iconv and column width tests skip
 * themselves where the library lacks the converter or the locale.
 */
#include "console/cp437.h"

#include <iconv.h>

#include <clocale>
#include <cwchar>
#include <set>

#include <gtest/gtest.h>

namespace tablorix {
namespace {

TEST(Cp437, EveryByteRoundTripsThroughItsGlyph) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const auto back = cp437Byte(cp437Glyph(byte));
    ASSERT_TRUE(back.has_value()) << "byte " << b;
    // Byte 0 shows as a blank, and a blank stands for byte 32.
    EXPECT_EQ(*back, b == 0 ? 0x20 : b) << "byte " << b;
  }
}

// With 255 different glyphs for bytes 1 to 255, the blank is the only one whose way back needs a
// choice.
TEST(Cp437, ByteZeroAndBlankShowTheSameBlankAndNoOtherGlyphRepeats) {
  EXPECT_EQ(cp437Glyph(0x00), U' ');
  EXPECT_EQ(cp437Glyph(0x20), U' ');
  std::set<char32_t> glyphs;
  for (int b = 1; b < 256; ++b) glyphs.insert(cp437Glyph(static_cast<std::uint8_t>(b)));
  EXPECT_EQ(glyphs.size(), 255u);
}

TEST(Cp437, ControlCodesShowThePcGraphics) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {{0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x08, U'\u25D8'}, {0x0A, U'\u25D9'},
                        {0x0D, U'\u266A'}, {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x7F, U'\u2302'}};
  for (const Case& c : cases) EXPECT_EQ(cp437Glyph(c.byte), c.glyph) << "byte " << int{c.byte};
}

// The upper half agrees with the C library's own code page 437 converter.
TEST(Cp437, UpperHalfAgreesWithIconv) {
  // Naming the byte order keeps iconv from putting a byte order mark first, so one byte in gives
  // exactly four bytes out.
  const iconv_t cd = iconv_open("UTF-32LE", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP437 converter";
  for (int b = 0x80; b < 0x100; ++b) {
    char in = static_cast<char>(b);
    unsigned char out[4] = {};
    // iconv moves both pointers and lowers both counts, so they are set anew for each byte.
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1)) << "byte " << b;
    // The top byte is widened before its shift, since shifting it by 24 as an int could reach the
    // sign bit.
    const char32_t expected = out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
    EXPECT_EQ(cp437Glyph(static_cast<std::uint8_t>(b)), expected) << "byte " << b;
  }
  iconv_close(cd);
}

// Every glyph takes one column, so that each cell stays in its column on the terminal.
TEST(Cp437, EveryGlyphIsOneColumnWide) {
  const char* earlier = std::setlocale(LC_CTYPE, nullptr);
  // A later setlocale call may overwrite the returned string, hence the copy.
  const std::string saved = earlier ? earlier : "C";
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  // wcwidth goes by LC_CTYPE. The loop uses EXPECT, not ASSERT, so that a failure still reaches
  // the line that restores the locale.
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(cp437Glyph(static_cast<std::uint8_t>(b)))), 1) << "byte " << b;
  std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(Cp437, CodePointsWithoutAGlyphHaveNoByte) {
  EXPECT_FALSE(cp437Byte(U'\u20AC').has_value());  // euro sign
  EXPECT_FALSE(cp437Byte(U'\0').has_value());
  EXPECT_FALSE(cp437Byte(U'\U0001F600').has_value());
  EXPECT_EQ(cp437Byte(U'A'), 0x41);
  EXPECT_EQ(cp437Byte(U'\u00A0'), 0xFF);
}

}  // namespace
}  // namespace tablorix
