#include "common/byte_words.h"

#include <gtest/gtest.h>

#include <string>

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

// A block's comparisons mark exactly the bytes that pass them, each at its own bit, whatever
// stands beside it.
TEST(ByteWords, ABlocksMarksAreTheBytesThatPassAtTheirPlaces) {
  for (int place = 0; place < 16; ++place) {
    for (unsigned b = 0; b < 256; ++b) {
      char bytes[16];
      for (char& c : bytes) c = 'a';
      bytes[place] = static_cast<char>(b);
      bytes[(place + 5) % 16] = '\r';
      const Block block = blockAt(bytes);
      const unsigned expected = (b == '"' ? 1u << place : 0u);
      EXPECT_EQ(markBits(static_cast<Block>(block == '"')), expected) << b << " at " << place;
      const unsigned low = (b <= '\r' ? 1u << place : 0u) | 1u << ((place + 5) % 16);
      EXPECT_EQ(markBits(static_cast<Block>(block <= '\r')), low) << b << " at " << place;
    }
  }
}

// Every count of bytes, below a block, of one and of several, is copied whole and nothing
// beside it is touched.
TEST(ByteWords, CopiesEveryCountOfBytesAndNoMore) {
  std::string from(70, ' ');
  for (size_t i = 0; i < from.size(); ++i) from[i] = static_cast<char>('A' + i % 26);
  for (size_t n = 0; n <= 64; ++n) {
    std::string to(n + 6, '.');
    copyBytes(to.data() + 3, from.data(), n);
    EXPECT_EQ(to, "..." + from.substr(0, n) + "...") << n;
  }
}

}  // namespace
}  // namespace tablorix::byte_words
