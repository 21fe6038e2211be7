#include "common/code_page.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <array>
#include <clocale>
#include <cwchar>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tablorix {
namespace {

constexpr std::array<int, 6> kExpectedNumbers = {437, 850, 852, 858, 865, 1252};

const CodePage& codePage(int number) {
  const CodePage* cp = findCodePage(number);
  if (!cp) throw std::runtime_error("no code page " + std::to_string(number));
  return *cp;
}

TEST(CodePage, FindsEachSupportedNumberAndNoOther) {
  const auto numbers = supportedCodePages();
  EXPECT_EQ(std::vector<int>(numbers.begin(), numbers.end()),
            std::vector<int>(kExpectedNumbers.begin(), kExpectedNumbers.end()));
  for (const int n : kExpectedNumbers) {
    ASSERT_NE(findCodePage(n), nullptr) << n;
    EXPECT_EQ(findCodePage(n)->number, n);
  }
  for (const int n : {0, -437, 1, 437 + 1, 851, 866, 1250, 1251, 65001}) EXPECT_EQ(findCodePage(n), nullptr) << n;
  EXPECT_EQ(defaultCodePage().number, 437);
}

// The PC graphic glyphs of bytes 1-31, in byte order, and byte 127's.
constexpr std::u32string_view kPcGraphics = U"☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
constexpr char32_t kHouse = U'⌂';

TEST(CodePage, BytesBelow128AreTheSameInEveryCodePage) {
  ASSERT_EQ(kPcGraphics.size(), 31u);
  for (const int n : kExpectedNumbers) {
    const CodePage& cp = codePage(n);
    EXPECT_EQ(glyphOf(cp, 0), U' ') << n;
    for (unsigned b = 1; b < 32; ++b) EXPECT_EQ(glyphOf(cp, static_cast<std::uint8_t>(b)), kPcGraphics[b - 1]) << n << " byte " << b;
    for (unsigned b = 32; b < 127; ++b) EXPECT_EQ(glyphOf(cp, static_cast<std::uint8_t>(b)), b) << n << " byte " << b;
    EXPECT_EQ(glyphOf(cp, 127), kHouse) << n;
  }
}

// Every glyph takes one column, so that each cell stays in its column on the terminal.
TEST(CodePage, EveryGlyphIsOneColumnWide) {
  const char* earlier = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = earlier ? earlier : "C";
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  for (const int n : kExpectedNumbers)
    for (int b = 0; b < 256; ++b)
      EXPECT_EQ(wcwidth(static_cast<wchar_t>(glyphOf(codePage(n), static_cast<std::uint8_t>(b)))), 1) << n << " byte " << b;
  std::setlocale(LC_CTYPE, saved.c_str());
}

// Every byte comes back from its glyph, except byte 0 (its blank is byte 32), the bytes the
// code page has no character for, and the PC graphic bytes whose glyph is also one of the code
// page's own characters (that character's byte comes back).
struct RoundTripExceptions {
  int number;
  std::vector<std::uint8_t> noCharacter;
  std::map<std::uint8_t, std::uint8_t> sharedGlyph;  // PC graphic byte -> the byte read back
};

TEST(CodePage, EveryByteRoundTripsThroughItsGlyph) {
  const std::vector<RoundTripExceptions> cases = {
      {437, {}, {}},
      {850, {}, {{0x14, 0xF4}, {0x15, 0xF5}}},
      {852, {}, {{0x15, 0xF5}}},
      {858, {}, {{0x14, 0xF4}, {0x15, 0xF5}}},
      {865, {}, {}},
      {1252, {0x81, 0x8D, 0x8F, 0x90, 0x9D}, {{0x07, 0x95}, {0x14, 0xB6}, {0x15, 0xA7}}},
  };
  for (const auto& c : cases) {
    const CodePage& cp = codePage(c.number);
    for (unsigned i = 0; i < 256; ++i) {
      const auto b = static_cast<std::uint8_t>(i);
      const char32_t glyph = glyphOf(cp, b);
      const auto back = byteOf(cp, glyph);
      const bool noCharacter = std::find(c.noCharacter.begin(), c.noCharacter.end(), b) != c.noCharacter.end();
      if (b == 0) {
        EXPECT_EQ(back, std::optional<std::uint8_t>(32)) << c.number;
      } else if (noCharacter) {
        EXPECT_EQ(glyph, kNoCharacterGlyph) << c.number << " byte " << i;
        EXPECT_EQ(back, std::nullopt) << c.number << " byte " << i;
      } else if (const auto shared = c.sharedGlyph.find(b); shared != c.sharedGlyph.end()) {
        EXPECT_EQ(back, std::optional<std::uint8_t>(shared->second)) << c.number << " byte " << i;
      } else {
        EXPECT_NE(glyph, kNoCharacterGlyph) << c.number << " byte " << i;
        EXPECT_EQ(back, std::optional<std::uint8_t>(b)) << c.number << " byte " << i;
      }
    }
    EXPECT_EQ(byteOf(cp, U'\0'), std::nullopt) << c.number;
    EXPECT_EQ(byteOf(cp, kNoCharacterGlyph), std::nullopt) << c.number;
  }
}

struct ByteOfCase {
  int number;
  char32_t glyph;
  std::optional<std::uint8_t> byte;
};

TEST(CodePage, TypedCharactersAreStoredAsTheCodePagesBytes) {
  const ByteOfCase cases[] = {
      {437, U'ß', 0xE1},  {437, U'€', std::nullopt}, {850, U'ı', 0xD5}, {850, U'€', std::nullopt},
      {858, U'€', 0xD5},  {858, U'ı', std::nullopt}, {852, U'ą', 0xA5}, {852, U'ř', 0xFD},
      {865, U'ø', 0x9B},  {1252, U'€', 0x80},        {1252, U'•', 0x95}, {1252, U'☺', 0x01},
      {437, U'\t', std::nullopt}, {437, U'\n', std::nullopt}, {437, U'\u00A0', 0xFF},
      {437, 0x10FFFF, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(byteOf(codePage(c.number), c.glyph), c.byte) << c.number << " U+" << std::hex << static_cast<unsigned>(c.glyph);
}

// glibc's converter for one code page, from its bytes to UTF-32.
class Iconv {
 public:
  explicit Iconv(int number) : cd_(iconv_open("UTF-32LE", ("CP" + std::to_string(number)).c_str())) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The code point of byte b, or nothing when glibc has no character for it.
  std::optional<char32_t> convert(std::uint8_t b) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char in = static_cast<char>(b);
    std::array<unsigned char, 8> out{};
    char* inp = &in;
    char* outp = reinterpret_cast<char*>(out.data());
    std::size_t inLeft = 1, outLeft = out.size();
    if (iconv(cd_, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1) || outLeft != 4) return std::nullopt;
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
  }

 private:
  iconv_t cd_;
};

TEST(CodePage, Bytes128To255AgreeWithGlibc) {
  for (const int n : kExpectedNumbers) {
    Iconv glibc(n);
    ASSERT_TRUE(glibc.ok()) << "glibc has no converter for CP" << n;
    int withoutCharacter = 0;
    for (unsigned b = 128; b < 256; ++b) {
      const auto expected = glibc.convert(static_cast<std::uint8_t>(b));
      withoutCharacter += !expected;
      EXPECT_EQ(glyphOf(codePage(n), static_cast<std::uint8_t>(b)), expected.value_or(kNoCharacterGlyph))
          << n << " byte 0x" << std::hex << b;
    }
    EXPECT_EQ(withoutCharacter, n == 1252 ? 5 : 0) << n;
  }
}

std::u32string foldsOf(const CodePage& cp, std::string_view bytes) {
  std::u32string folded;
  for (const char c : bytes) folded += sortFoldOf(cp, static_cast<std::uint8_t>(c));
  return folded;
}

// Case and accents aside, letters sort as their base letters; what is no letter as itself.
TEST(CodePage, SortFoldsPutAccentedLettersBesideTheirBaseLetters) {
  const struct {
    int codePage;
    std::string bytes;
    std::u32string folded;
  } cases[] = {
      {437, "AZaz09 ~", U"azaz09 ~"},
      {437, "\x80\x87\x82\x90\x8E\x84", U"cceeaa"},     // Ç ç é É Ä ä
      {437, "\xE1\x91\x92", U"ssaeae"},               // ß æ Æ
      {437, "\xE2\xE0", U"\u03B3\u03B1"},              // Γ α: Greek, in small letters
      {437, "\xB0\x9B\x01", U"\u2591\u00A2\u263A"},    // ░ ¢ ☺ as themselves
      {852, "\x9D\x88\x8A\xD0", U"llod"},              // Ł ł Ő đ
      {850, "\x9D\x9B\xE8\xE7\xD5", U"ooththi"},        // Ø ø Þ þ ı
      {1252, "\x8C\x9C\x9F\xC5", U"oeoeya"},           // Œ œ Ÿ Å
      {437, std::string(1, '\0'), U" "},               // code 0 shows as a blank
  };
  for (const auto& c : cases) EXPECT_EQ(foldsOf(codePage(c.codePage), c.bytes), c.folded) << c.codePage << " " << c.bytes;
}

// Every byte has a fold, and every letter of every code page folds to letters of its own
// kind: a Latin letter to a-z, so that none sorts after the Latin ones by its accent.
TEST(CodePage, EveryLatinLetterFoldsToSmallLettersAToZ) {
  for (const int n : kExpectedNumbers) {
    const CodePage& cp = codePage(n);
    for (unsigned b = 0; b < 256; ++b) {
      const std::u32string_view fold = sortFoldOf(cp, static_cast<std::uint8_t>(b));
      ASSERT_FALSE(fold.empty()) << n << " " << b;
      const char32_t g = glyphOf(cp, static_cast<std::uint8_t>(b));
      const bool latinLetter = (g >= U'A' && g <= U'Z') || (g >= U'a' && g <= U'z') ||
                               (g >= 0xC0 && g <= 0x24F && g != 0xD7 && g != 0xF7);
      if (!latinLetter) continue;
      for (const char32_t u : fold) EXPECT_TRUE(u >= U'a' && u <= U'z') << n << " byte " << b;
    }
  }
}

}  // namespace
}  // namespace tablorix
