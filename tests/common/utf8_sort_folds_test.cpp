#include "common/utf8_sort_folds.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tablorix::testing
