#include "common/utf8_sort_folds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/utf8.h"

namespace tablorix::testing {
namespace {

// Every byte of every code page, alone and among others, appended as its fold's code points in
// UTF-8, after what the text held before.
TEST(Utf8SortFolds, AppendsEachBytesFoldInUtf8) {
  for (const int n : supportedCodePages()) {
    const CodePage& cp = *findCodePage(n);
    const Utf8SortFolds folds(cp);
    std::string all, expected = "before";
    for (int b = 0; b < 256; ++b) {
      all.push_back(static_cast<char>(b));
      std::string one, oneExpected;
      for (const char32_t u : sortFoldOf(cp, static_cast<std::uint8_t>(b))) appendUtf8(oneExpected, u);
      folds.append(one, all.substr(all.size() - 1));
      EXPECT_EQ(one, oneExpected) << "code page " << n << ", byte " << b;
      expected += oneExpected;
    }
    std::string out = "before";
    folds.append(out, all);
    EXPECT_EQ(out, expected) << "code page " << n;
  }
}

// Texts whose folds differ at every place the comparison can go wrong: in the first byte, past
// the eighth and the sixteenth (where the lead ends), after bytes that differ but fold alike
// (case), where one character folds to two ("\xE8" is Þ, "th", in code page 850), where one
// text is the other's beginning, and every byte alone.
std::vector<std::string> textsToCompare() {
  const std::vector<std::string> starts = {"", "x", "abcdefg", "ABCDEFGH", "abcdefghijklmnop", "ABCDEFGHIJKLMNOPq"};
  const std::vector<std::string> ends = {"",     "a",     "A",     "b",      "ab",     "aB",       "th",     "\xE8",
                                         "\xE8orn", "thorn", "Thorn", "tho",    "\x82lan", "Elan",      " ", "\x01",
                                         "\xFF",  "\x80z",  std::string(1, '\0'), std::string("a\0b", 3)};
  std::vector<std::string> texts;
  for (const std::string& s : starts)
    for (const std::string& e : ends) texts.push_back(s + e);
  for (int b = 0; b < 256; ++b) texts.push_back(std::string(1, static_cast<char>(b)));
  return texts;
}

int signOf(int n) { return (n > 0) - (n < 0); }

// Compared without being made, the folds order as the folds appended do, and a text's lead is
// the first sixteen bytes of its folds, 0 after their end.
TEST(Utf8SortFolds, ComparesAndLeadsAsTheFoldsAppended) {
  const std::vector<std::string> texts = textsToCompare();
  for (const int n : supportedCodePages()) {
    const Utf8SortFolds folds(*findCodePage(n));
    std::vector<std::string> made(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      folds.append(made[i], texts[i]);
      std::string first = made[i].substr(0, 16);
      first.resize(16, '\0');
      Utf8SortFolds::Lead expected{};
      for (size_t b = 0; b < 16; ++b) expected[b / 8] = expected[b / 8] << 8 | static_cast<unsigned char>(first[b]);
      EXPECT_EQ(folds.lead(texts[i]), expected) << "code page " << n << ", text " << i;
    }
    for (size_t i = 0; i < texts.size(); ++i)
      for (size_t j = 0; j < texts.size(); ++j)
        ASSERT_EQ(signOf(folds.compare(texts[i], texts[j])), signOf(made[i].compare(made[j])))
            << "code page " << n << ", texts " << i << " and " << j;
  }
}

}  // namespace
}  // namespace tablorix::testing
