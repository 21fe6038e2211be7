#include "common/byte_words.h"

#include <gtest/gtest.h>

namespace tablorix::byte_words {
namespace {

// Every byte value at every place of a word whose other bytes are a filler that passes no test
// (one below the limit or equal to the byte sought would borrow into the next byte), and a word
// of two bytes that pass: the tests see exactly the bytes that pass them.
TEST(ByteWords, EachTestSeesExactlyTheBytesThatPassIt) {
  for (const unsigned filler : {0x7Fu, 0xFFu, 0x41u}) {
    for (int place = 0; place < 8; ++place) {
      for (unsigned b = 0; b < 256; ++b) {
        char bytes[8];
        for (char& c : bytes) c = static_cast<char>(filler);
        bytes[place] = static_cast<char>(b);
        const std::uint64_t w = wordAt(bytes);
        const auto at = [&] { return "byte " + std::to_string(b) + " at " + std::to_string(place) + " among " + std::to_string(filler); };
        for (const unsigned n : {0u, 1u, 0x20u, 0x80u}) EXPECT_EQ(anyBelow(w, n) != 0, b < n || filler < n) << at() << " below " << n;
        for (const unsigned char c : {'"', '\r', '\0', '\xFF'}) EXPECT_EQ(anyEqual(w, c) != 0, b == c || filler == c) << at();
        EXPECT_EQ(anyHigh(w) != 0, b >= 0x80 || filler >= 0x80) << at();
      }
    }
  }
  EXPECT_NE(anyEqual(wordAt("\"a\"bcdef"), '"'), 0u);
  EXPECT_EQ(anyEqual(wordAt("!#abcdef"), '"'), 0u);  // 0x21 and 0x23 on either side of the quote
  EXPECT_EQ(anyBelow(wordAt("  !~~~~~"), 0x20), 0u);
}

// The first byte a test marks is the first that passes it, where a borrow marks bytes after it
// that do not (0x01 after 0x00 seen "below 1", the quote after a byte below it).
TEST(ByteWords, TheFirstByteMarkedIsTheFirstThatPasses) {
  if (!wordsFindFirst) GTEST_SKIP() << "the first byte in memory is not the word's lowest";
  for (int first = 0; first < 8; ++first) {
    for (const unsigned after : {0x00u, 0x01u, 0x21u, 0x22u, 0x80u}) {
      char bytes[8];
      for (int k = 0; k < 8; ++k) bytes[k] = static_cast<char>(k < first ? 'a' : k == first ? '\0' : after);
      const std::uint64_t w = wordAt(bytes);
      EXPECT_EQ(firstMarked(anyBelow(w, 1)), static_cast<unsigned>(first)) << first << " " << after;
      EXPECT_EQ(firstMarked(anyBelow(w, '"' + 1) | anyHigh(w)), static_cast<unsigned>(first)) << first << " " << after;
    }
  }
  EXPECT_EQ(firstMarked(anyEqual(wordAt("ab\"\x01\"cde"), '"') | anyBelow(wordAt("ab\"\x01\"cde"), 2)), 2u);
  EXPECT_EQ(firstMarked(anyHigh(wordAt("abcdefg\xC3"))), 7u);
}

}  // namespace
}  // namespace tablorix::byte_words
