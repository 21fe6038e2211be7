#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tablorix {
namespace {

const CodePage& codePage(int number) {
  const CodePage* cp = findCodePage(number);
  if (!cp) throw std::runtime_error("no code page " + std::to_string(number));
  return *cp;
}

std::string utf8Of(char32_t u) {
  std::string s;
  appendUtf8(s, u);
  return s;
}

struct EncodeCase {
  char32_t u;
  std::string bytes;
};

TEST(Utf8, EncodesEachLengthUpToItsLimits) {
  const EncodeCase cases[] = {
      {0x00, std::string(1, '\0')}, {0x41, "A"},  {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},           {0xE9, "\xC3\xA9"},          {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},      {0x20AC, "\xE2\x82\xAC"},   {0xD7FF, "\xED\x9F\xBF"},
      {0xE000, "\xEE\x80\x80"},     {0xFFFF, "\xEF\xBF\xBF"},   {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      // Not characters: the replacement character in their place.
      {0xD800, "\xEF\xBF\xBD"},     {0xDFFF, "\xEF\xBF\xBD"},   {0x110000, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8Of(c.u), c.bytes) << std::hex << static_cast<unsigned>(c.u);
    if (c.bytes == "\xEF\xBF\xBD") continue;
    const Utf8Char d = decodeUtf8(c.bytes, 0);
    EXPECT_EQ(d.fault, Utf8Fault::kNone) << std::hex << static_cast<unsigned>(c.u);
    EXPECT_EQ(d.codePoint, c.u);
    EXPECT_EQ(d.length, c.bytes.size());
  }
}

TEST(Utf8, DecodesOneCharacterAtATimeWithItsOffset) {
  const std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a é € 😀 z
  std::vector<std::pair<std::size_t, char32_t>> got;
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Char c = decodeUtf8(s, i);
    ASSERT_EQ(c.fault, Utf8Fault::kNone) << i;
    got.emplace_back(i, c.codePoint);
    i += c.length;
  }
  const std::vector<std::pair<std::size_t, char32_t>> expected = {
      {0, U'a'}, {1, U'é'}, {3, U'€'}, {6, U'😀'}, {10, U'z'}};
  EXPECT_EQ(got, expected);
}

struct MalformedCase {
  std::string bytes;
  std::size_t offset;
  Utf8Fault fault;
  std::size_t length;  // the bytes the faulty sequence takes
};

TEST(Utf8, CountsTheCharactersAsTheDecoderTakesThem) {
  EXPECT_EQ(utf8Length(""), 0u);
  EXPECT_EQ(utf8Length("Rome"), 4u);
  EXPECT_EQ(utf8Length("M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x98\x80"), 10u);
  EXPECT_EQ(utf8Length("a\xFF\x80" "b"), 4u);  // each faulty byte one
  EXPECT_EQ(utf8Length("\xE2\x82"), 1u);      // a sequence cut short: one
}

TEST(Utf8, NamesEachKindOfMalformedSequence) {
  const MalformedCase cases[] = {
      {"\x80", 0, Utf8Fault::kStrayContinuation, 1},
      {"\xC3\xA9\xA9", 2, Utf8Fault::kStrayContinuation, 1},
      {"\xBF", 0, Utf8Fault::kStrayContinuation, 1},
      {"\xF8\x88\x80\x80\x80", 0, Utf8Fault::kInvalidByte, 1},
      {"\xFE", 0, Utf8Fault::kInvalidByte, 1},
      {"\xFF", 0, Utf8Fault::kInvalidByte, 1},
      {"\xC3", 0, Utf8Fault::kTruncated, 1},
      {"\xC3" "A", 0, Utf8Fault::kTruncated, 1},
      {"\xE2\x82", 0, Utf8Fault::kTruncated, 2},
      {"\xE2\x82" "A", 0, Utf8Fault::kTruncated, 2},
      {"\xF0\x9F\x98", 0, Utf8Fault::kTruncated, 3},
      {"\xF0\x9F\x98\xC3\xA9", 0, Utf8Fault::kTruncated, 3},
      {"\xC0\x80", 0, Utf8Fault::kOverlong, 2},          // U+0000 in two bytes
      {"\xC1\xBF", 0, Utf8Fault::kOverlong, 2},          // U+007F
      {"\xE0\x80\x80", 0, Utf8Fault::kOverlong, 3},
      {"\xE0\x9F\xBF", 0, Utf8Fault::kOverlong, 3},      // U+07FF in three bytes
      {"\xF0\x8F\xBF\xBF", 0, Utf8Fault::kOverlong, 4},  // U+FFFF in four bytes
      {"\xED\xA0\x80", 0, Utf8Fault::kSurrogate, 3},
      {"\xED\xBF\xBF", 0, Utf8Fault::kSurrogate, 3},
      {"\xF4\x90\x80\x80", 0, Utf8Fault::kBeyondUnicode, 4},
      {"\xF7\xBF\xBF\xBF", 0, Utf8Fault::kBeyondUnicode, 4},
  };
  for (const auto& c : cases) {
    const Utf8Char d = decodeUtf8(c.bytes, c.offset);
    EXPECT_EQ(d.fault, c.fault) << testing::PrintToString(c.bytes);
    EXPECT_EQ(d.length, c.length) << testing::PrintToString(c.bytes);
  }
}

TEST(Utf8, DatabaseTextsShowAsTheirGlyphs) {
  EXPECT_EQ(toUtf8(codePage(437), std::string("\0\x01" "Caf\x82\xFF", 7)), " ☺Café\u00A0");
  EXPECT_EQ(toUtf8(codePage(850), "\xD5\x9B"), "ıø");
  EXPECT_EQ(toUtf8(codePage(858), "\xD5"), "€");
  EXPECT_EQ(toUtf8(codePage(1252), "\x80\x81\x7F"), "€\uFFFD⌂");
  EXPECT_EQ(toUtf8(codePage(437), ""), "");
}

// Every byte that has a character of its own comes back from UTF-8 unchanged.
TEST(Utf8, EveryCharacterOfEveryCodePageComesBackFromUtf8) {
  for (const int n : supportedCodePages()) {
    const CodePage& cp = codePage(n);
    Text all;
    for (unsigned b = 32; b < 256; ++b)
      if (glyphOf(cp, static_cast<std::uint8_t>(b)) != kNoCharacterGlyph) all.push_back(static_cast<char>(b));
    const FromUtf8Result r = fromUtf8(cp, toUtf8(cp, all));
    EXPECT_EQ(r.outcome, FromUtf8Outcome::kConverted) << n << " at " << r.position;
    EXPECT_EQ(r.bytes, all) << n;
  }
}

struct FromUtf8Case {
  int number;
  std::string utf8;
  FromUtf8Outcome outcome;
  Text bytes;
  int position;
};

TEST(Utf8, ConversionStopsAtTheFirstCharacterThatFails) {
  using enum FromUtf8Outcome;
  const FromUtf8Case cases[] = {
      {437, "", kConverted, "", 0},
      {437, "Café ☺", kConverted, "Caf\x82 \x01", 0},
      {858, "€ 5", kConverted, "\xD5 5", 0},
      {1252, "€•", kConverted, "\x80\x95", 0},
      {437, "a€b", kNotInCodePage, "", 2},
      {850, "éé€", kNotInCodePage, "", 3},  // counted in characters, not bytes
      {437, std::string("x\0", 2), kNotInCodePage, "", 2},
      {437, "a\tb", kNotInCodePage, "", 2},
      {437, "line\r\n", kNotInCodePage, "", 5},
      {1252, "\uFFFD", kNotInCodePage, "", 1},
      {437, "😀", kNotInCodePage, "", 1},
      {437, "ab\xFF" "c", kMalformed, "", 3},
      {437, "é\xC3", kMalformed, "", 2},
      {437, "é\xE2\x82" "a€", kMalformed, "", 2},
      {437, "\xC0\xA0", kMalformed, "", 1},
      {437, "\xED\xA0\x80", kMalformed, "", 1},
      {437, "€\xFF", kNotInCodePage, "", 1},  // the first failing character counts
  };
  for (const auto& c : cases) {
    const FromUtf8Result r = fromUtf8(codePage(c.number), c.utf8);
    EXPECT_EQ(r.outcome, c.outcome) << c.number << " " << testing::PrintToString(c.utf8);
    EXPECT_EQ(r.bytes, c.bytes) << c.number << " " << testing::PrintToString(c.utf8);
    EXPECT_EQ(r.position, c.position) << c.number << " " << testing::PrintToString(c.utf8);
  }
}

// The import converts each value straight into its field: what fits is stored, the rest only
// counted, so that a value too long is measured all the same. Runs of ASCII of every length up
// to three words (the conversion passes over them eight bytes at a time) before a character that
// is not ASCII, one that is not in the code page and one that is not UTF-8.
TEST(Utf8, ConversionIntoAPlaceStoresWhatFitsAndCountsTheRest) {
  const CodePage& cp = codePage(437);
  for (std::size_t n = 0; n <= 24; ++n) {
    std::string ascii;
    for (std::size_t i = 0; i < n; ++i) ascii += static_cast<char>(i % 3 == 1 ? ' ' : '!' + i % 94);
    for (const std::size_t room : {std::size_t{0}, n / 2, n + 2, n + 5}) {
      std::string place(room, '.');
      const Utf8Conversion c = convertFromUtf8(cp, ascii + "ü~", place);
      const Text all = ascii + "\x81~";
      EXPECT_EQ(c.outcome, FromUtf8Outcome::kConverted) << n;
      EXPECT_EQ(c.length, all.size()) << n;
      EXPECT_EQ(place, all.substr(0, room) + std::string(room - std::min(room, all.size()), '.')) << n << " " << room;
    }
    std::string place(n, '.');
    EXPECT_EQ(convertFromUtf8(cp, ascii + "€", place).position, static_cast<int>(n) + 1) << n;
    EXPECT_EQ(convertFromUtf8(cp, ascii + "\x7F", place).position, static_cast<int>(n) + 1) << n;
    EXPECT_EQ(convertFromUtf8(cp, "é" + ascii + "\xFF", place).outcome, FromUtf8Outcome::kMalformed) << n;
    EXPECT_EQ(convertFromUtf8(cp, "é" + ascii + "\xFF", place).position, static_cast<int>(n) + 2) << n;
    EXPECT_EQ(toUtf8(cp, ascii + "\x81" + ascii), ascii + "ü" + ascii) << n;
  }
}

// The import looks for a tab, a line end or a NUL in a value only when the value does not
// convert: no code page has a byte for them.
TEST(Utf8, NoCodePageStoresAControlCharacter) {
  for (const int n : supportedCodePages())
    for (const char control : {'\0', '\t', '\n', '\r'})
      EXPECT_EQ(fromUtf8(codePage(n), std::string(1, control)).outcome, FromUtf8Outcome::kNotInCodePage) << n << " " << int{control};
}

// What a message may show of outside bytes: characters as they are, control characters (C0,
// DEL, C1 also as UTF-8) and bytes that are not UTF-8 as \xHH, each byte of them.
TEST(PrintableText, EscapesControlCharactersAndBytesThatAreNotUtf8) {
  const struct {
    std::string bytes;
    std::size_t characters;
    std::string shown;
  } cases[] = {
      {"plain text, Zoë €, 😀", SIZE_MAX, "plain text, Zoë €, 😀"},
      {"\x1b[2J\x07", SIZE_MAX, "\\x1b[2J\\x07"},
      {std::string("a\0b\tc\nd\re\x7f", 10), SIZE_MAX, "a\\x00b\\x09c\\x0ad\\x0de\\x7f"},
      {"\xC2\x9B" "31m\xC2\x85\xC2\xA0", SIZE_MAX, "\\xc2\\x9b31m\\xc2\\x85\xC2\xA0"},  // C1 CSI and NEL, then NBSP
      {"\xff\xfe a \xC3", SIZE_MAX, "\\xff\\xfe a \\xc3"},
      {"\xE2\x82\x41", SIZE_MAX, "\\xe2\\x82A"},  // cut short before an A
      {"\xED\xA0\x80", SIZE_MAX, "\\xed\\xa0\\x80"},  // a surrogate
      {"C:\\dir\\x1b", SIZE_MAX, "C:\\dir\\x1b"},  // backslashes as they are
      {"abcdef", 3, "abc..."},
      {"\x1b\x1b\x1b\x1b", 2, "\\x1b\\x1b..."},
      {"abc", 3, "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(printableText(c.bytes, c.characters), c.shown) << ::testing::PrintToString(c.bytes);
}

}  // namespace
}  // namespace tablorix
