/*
 * Pins down the text helpers by literal inputs and the results expected of them: cutting, padding,
 * overlaying and trimming, reading and writing numbers, and changing or ignoring case. Positions
 * count from 1, and a position or count beyond the text shortens the result instead of failing.
 * The tests share no state, so they can run in any order. Helpers that look alike differ on
 * purpose in their edge cases, so one cannot stand in for another.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <climits>

namespace tablorix {
namespace {

// One call overlay(t, p, n, r) and what t must hold afterwards.
struct OverlayCase {
  std::string t;
  int p, n;
  std::string r, expected;
};

// The count replaced is the least of n, r's length and what t has from p on, so t never changes
// length: with p=4 in "ABCDE", min(9, 3, 2) = 2 gives "ABCxy".
TEST(Overlay, LimitsByCountReplacementAndText) {
  const OverlayCase cases[] = {
      {"ABCDE", 2, 2, "xyz", "AxyDE"},   // limited by n
      {"ABCDE", 2, 9, "xy", "AxyDE"},    // limited by r
      {"ABCDE", 4, 9, "xyz", "ABCxy"},   // limited by the characters of t from p on
      {"ABCDE", 6, 3, "xyz", "ABCDE"},   // p past the end
      {"ABCDE", 1, 0, "xyz", "ABCDE"},   // n zero
      {"ABCDE", 3, -2, "xyz", "ABCDE"},  // n negative
      {"", 1, 3, "xyz", ""},
  };
  for (const auto& c : cases) {
    // overlay writes into its argument, and the cases are const.
    std::string t = c.t;
    overlay(t, c.p, c.n, c.r);
    EXPECT_EQ(t, c.expected) << c.t << " p=" << c.p << " n=" << c.n << " r=" << c.r;
  }
}

TEST(Substring, FromPositionAtMostN) {
  EXPECT_EQ(substring("ABCDE", 2, 2), "BC");
  EXPECT_EQ(substring("ABCDE", 4), "DE");
  EXPECT_EQ(substring("ABCDE", 5, 9), "E");
  EXPECT_EQ(substring("ABCDE", 6, 1), "");
  EXPECT_EQ(substring("ABCDE", 2, 0), "");
}

TEST(LeftJustify, CutsOrPads) {
  EXPECT_EQ(leftJustify("ABCDE", 3), "ABC");
  EXPECT_EQ(leftJustify("AB", 4), "AB  ");
  EXPECT_EQ(leftJustify("AB", 0), "");
}

// Leading blanks are skipped and reading stops at the first character that cannot continue the
// number. An exponent needs digits, so "4e" is 4; a text with no number gives 0.
TEST(NumericValue, ReadsTheNumberAtTheStart) {
  const std::pair<std::string, double> cases[] = {
      {"20", 20},     {"  20", 20},   {"12.6", 12.6}, {"-7x", -7},   {"+3", 3},
      {"1e2", 100},   {"2.5E-1", 0.25}, {"4e", 4},    {"abc", 0},    {"", 0},
      {".5", 0.5},    {"-", 0},       {"0012", 12},   {"  12", 12},  {"12 34", 12},
  };
  for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(numericValue(text), value) << '"' << text << '"';
}

TEST(NumericValue, RoundsToNearestHalvesAway) {
  EXPECT_EQ(roundedNumericValue("12.6"), 13);
  EXPECT_EQ(roundedNumericValue("12.4"), 12);
  EXPECT_EQ(roundedNumericValue("12.5"), 13);
  EXPECT_EQ(roundedNumericValue("-12.5"), -13);
}

// The first place is the sign's, blank unless negative. LONG_MIN has no positive counterpart in a
// long, so negating it to get its digits would overflow; the limits expected are a 64-bit long's.
TEST(FormatNumber, SignDigitsTrailingBlank) {
  EXPECT_EQ(formatNumber(0), " 0 ");
  EXPECT_EQ(formatNumber(36), " 36 ");
  EXPECT_EQ(formatNumber(-5), "-5 ");
  EXPECT_EQ(formatNumber(LONG_MIN), "-9223372036854775808 ");
  EXPECT_EQ(formatNumber(LONG_MAX), " 9223372036854775807 ");
}

// Every code above 90 drops by 32, letter or not: '_' is 95 and becomes 63, '?'.
TEST(UpperCased, SubtractsThirtyTwoAboveZ) {
  EXPECT_EQ(upperCased('a'), 'A');
  EXPECT_EQ(upperCased('_'), '?');
  EXPECT_EQ(upperCased('\\'), '<');
  EXPECT_EQ(upperCased('{'), '[');
  EXPECT_EQ(upperCased('1'), '1');
  EXPECT_EQ(upperCased(static_cast<unsigned char>(200)), 168);
  EXPECT_EQ(upperCased(static_cast<unsigned char>(255)), 223);
  EXPECT_EQ(upperCased(static_cast<unsigned char>(90)), 90);
}

// Unlike upperCased, this keeps '_', '{' and bytes above 127, so names and paths survive.
TEST(UpperCasedLetters, OnlyAToZ) {
  EXPECT_EQ(upperCasedLetters("my_db"), "MY_DB");
  EXPECT_EQ(upperCasedLetters("c:\\data\\x{1}"), "C:\\DATA\\X{1}");
  EXPECT_EQ(upperCasedLetters("./dir.d/Sales"), "./DIR.D/SALES");
  EXPECT_EQ(upperCasedLetters("caf\xe9"), "CAF\xe9");
}

TEST(EqualIgnoringCase, OnlyTheLettersAToZ) {
  EXPECT_TRUE(equalIgnoringCase("LastName", "LASTNAME"));
  EXPECT_TRUE(equalIgnoringCase("sales.hdr", "SALES.HDR"));
  EXPECT_TRUE(equalIgnoringCase("", ""));
  EXPECT_FALSE(equalIgnoringCase("SALES", "SALE"));
  EXPECT_FALSE(equalIgnoringCase("caf\xe9", "CAF\xc9"));  // no letter outside a to z
  EXPECT_FALSE(equalIgnoringCase("[", "{"));               // though 32 apart, as "a" and "A" are
}

TEST(TrimBlanks, AtBothEndsOrAtTheEnd) {
  EXPECT_EQ(trimBlanks("  LASTNAME "), "LASTNAME");
  EXPECT_EQ(trimBlanks(" a b "), "a b");
  EXPECT_EQ(trimBlanks("   "), "");
  EXPECT_EQ(trimBlanks(""), "");
  EXPECT_EQ(trimBlanks("\tx\t"), "\tx\t");  // only blanks
  EXPECT_EQ(trimTrailingBlanks("  Rome  "), "  Rome");
  EXPECT_EQ(trimTrailingBlanks("   "), "");
}

TEST(LastPathPart, TheNameAfterTheLastSlash) {
  EXPECT_EQ(lastPathPart("SALES"), "SALES");
  EXPECT_EQ(lastPathPart("../x/SALES"), "SALES");
  EXPECT_EQ(lastPathPart("/"), "");
  EXPECT_EQ(lastPathPart(""), "");
}

// Adding "s" is the default; a third argument gives a plural formed otherwise.
TEST(Counted, OneIsSingularAndEveryOtherCountPlural) {
  EXPECT_EQ(counted(1, "record"), "1 record");
  EXPECT_EQ(counted(0, "record"), "0 records");
  EXPECT_EQ(counted(2, "byte"), "2 bytes");
  EXPECT_EQ(counted(-1, "byte"), "-1 bytes");
  EXPECT_EQ(counted(1, "entry", "entries"), "1 entry");
  EXPECT_EQ(counted(3999, "entry", "entries"), "3999 entries");
}

}  // namespace
}  // namespace tablorix
