#pragma once
// Eight bytes tested at once as one 64-bit word, for the loops that pass over every byte of a
// file in search of a few (the CSV reader's delimiters and quotes, the UTF-8 conversion's
// characters that are not printable ASCII). Each test is exact: non-zero if and only if a byte
// of the word passes it. Each is inlined even where the program is optimised for size, or a loop
// over megabytes would make a call for every test of every word.
#include <bit>
#include <cstdint>
#include <cstring>

namespace tablorix::byte_words {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The eight bytes at p.
[[gnu::always_inline]] inline std::uint64_t wordAt(const char* p) {
  std::uint64_t w = 0;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Non-zero when a byte of w is below n, for n from 0 to 128.
[[gnu::always_inline]] constexpr std::uint64_t anyBelow(std::uint64_t w, unsigned n) { return (w - kOnes * n) & ~w & kHighBits; }

// Non-zero when a byte of w is c.
[[gnu::always_inline]] constexpr std::uint64_t anyEqual(std::uint64_t w, unsigned char c) { return anyBelow(w ^ (kOnes * c), 1); }

// Non-zero when a byte of w is 128 or above.
[[gnu::always_inline]] constexpr std::uint64_t anyHigh(std::uint64_t w) { return w & kHighBits; }

// Where a borrow runs on, a test may mark bytes after the first that passes it, but never one
// before: so the first byte marked passes, and it is the first that does, of one test or of
// several tests' marks or-ed. Its place in the word (0 to 7), for marks that are not 0; only
// where the first byte in memory is the word's lowest, which wordsFindFirst says.
inline constexpr bool wordsFindFirst = std::endian::native == std::endian::little;
[[gnu::always_inline]] constexpr unsigned firstMarked(std::uint64_t marks) {
  return static_cast<unsigned>(std::countr_zero(marks)) / 8;
}

}  // namespace tablorix::byte_words
