#include "common/code_page_guess.h"

#include <gtest/gtest.h>

namespace tablorix::testing {
namespace {

// The code page whose letters the bytes above 127 read as best, beside the letters around them.
TEST(CodePageGuess, NamesTheCodePageWhoseLettersTheBytesLookLike) {
  const struct {
    const char* what;
    std::string bytes;
    int best;
    bool farBetterThan437;
  } cases[] = {
      {"German in 437", "M\x81ller Gr\x94\xE1" "e K\x94ln", 437, false},
      {"German in 1252", "M\xFCller Gr\xF6\xDF" "e K\xF6ln", 1252, true},
      {"French in 1252", "caf\xE9 \xE9t\xE9 na\xEFve", 1252, true},
      {"Polish in 852", "ko\x88o wi\xA9" "c zab\xA5", 852, true},  // koło więc zabą: ⌐ and Ñ in 437
      // ø and Ø stand where 850 has them too, which comes first of the two.
      {"Danish in 865", "K\x9B" "benhavn S\x9D" "ND \x86r", 850, true},
      {"capitals in 850", "\xB5NGEL \xD4" "TRE \xB7S", 850, true},  // ÁNGEL ÈTRE ÀS: box drawing in 437
  };
  for (const auto& c : cases) {
    const CodePageGuess g = guessCodePage(c.bytes);
    EXPECT_EQ(g.best(), c.best) << c.what;
    EXPECT_EQ(g.farBetterThan(437), c.farBetterThan437) << c.what;
    EXPECT_FALSE(g.farBetterThan(g.best())) << c.what;
  }
}

// Bytes above 127 outside words (box drawing, a lone symbol) tell nothing; nor do too few.
TEST(CodePageGuess, TellsNothingWithoutLettersToGoBy) {
  for (const std::string bytes : {std::string("plain ASCII"), std::string("\xC9\xCD\xCD\xBB \xBA \xBA 12\xF8"),
                                  std::string(""), std::string("caf\xE9")}) {
    const CodePageGuess g = guessCodePage(bytes);
    EXPECT_FALSE(g.farBetterThan(437)) << bytes;
    EXPECT_EQ(g.fits.size(), 6u);
  }
  EXPECT_EQ(guessCodePage("\xC9\xCD\xCD\xBB").counted, 0);
  EXPECT_EQ(guessCodePage("plain").best(), 437);  // no guess: the first known
}

}  // namespace
}  // namespace tablorix::testing
