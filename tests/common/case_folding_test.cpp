#include "common/case_folding.h"

#include <gtest/gtest.h>

namespace tablorix::testing {
namespace {

TEST(CaseFolding, MakesOneNameOfWhatPeopleWriteInEitherCase) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"größe", "GRÖSSE", true},
      {"größe", "GRÖßE", true},
      {"GRÖẞE", "grösse", true},
      {"ÉTÉ", "été", true},
      {"Łódź", "ŁÓDŹ", true},
      {"ČESKÝ", "český", true},
      {"ŐRSÉG", "őrség", true},
      {"ΣΟΦΙΑ", "σοφια", true},
      {"ΣΟΦΟΣ", "σοφος", true},  // the final sigma
      {"µ", "Μ", true},            // the micro sign as Greek mu
      {"ÿ", "Ÿ", true},
      {"ÆØÅ", "æøå", true},
      {"ÞÓRR", "þórr", true},
      {"name", "NAME", true},
      {"Öl", "Ol", false},  // case only, not accents
      {"a×b", "a÷b", false},
      {"×", "÷", false},
      {"\xFF" "A", "\xFF" "a", true},  // bytes that are no UTF-8 stay as they are
      {"\xFF", "\xFE", false},
  };
  for (const auto& c : cases) EXPECT_EQ(sameFolded(c.a, c.b), c.same) << c.a << " " << c.b;
  EXPECT_EQ(caseFolded("STRASSE Straße"), "strasse strasse");
}

}  // namespace
}  // namespace tablorix::testing
