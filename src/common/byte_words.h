#pragma once
// Eight bytes tested at once as one 64-bit word, for the loops that pass over every byte of a
// file in search of a few (the CSV reader's delimiters and quotes, the UTF-8 conversion's
// characters that are not printable ASCII). Each test is exact: non-zero if and only if a byte
// of the word passes it. Each is inlined even where the program is optimised for size, or a loop
// over megabytes would make a call for every test of every word.
#include <cstddef>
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

// Sixteen bytes tested at once, as the compiler's vectors of bytes (SSE2 on x86-64, NEON on
// ARM, plain words elsewhere): each comparison of a block marks each byte that passes it with
// 0xFF and every other with 0, exactly.
using Block = unsigned char __attribute__((vector_size(16)));
inline constexpr std::size_t kBlockBytes = sizeof(Block);

// The sixteen bytes at p.
[[gnu::always_inline]] inline Block blockAt(const char* p) {
  Block b;
  std::memcpy(&b, p, sizeof b);
  return b;
}

// A block's marks as bits, bit k for byte k: the place of the first byte marked is its count of
// trailing zeros.
[[gnu::always_inline]] inline unsigned markBits(Block marks) {
#if defined(__SSE2__)
  return static_cast<unsigned>(__builtin_ia32_pmovmskb128(reinterpret_cast<__attribute__((vector_size(16))) char>(marks)));
#else
  unsigned bits = 0;
  for (unsigned k = 0; k < kBlockBytes; ++k) bits |= (marks[k] & 1u) << k;
  return bits;
#endif
}

// Copies n bytes from `from` to `to` (apart), a block at a time, the last block ending where
// they end: where the program is optimised for size the compiler copies bytes of a count it
// does not know with a string instruction, whose start costs as much as a short copy.
[[gnu::always_inline]] inline void copyBytes(char* to, const char* from, std::size_t n) {
  if (n >= kBlockBytes) {
    for (std::size_t at = 0; at + kBlockBytes < n; at += kBlockBytes) std::memcpy(to + at, from + at, kBlockBytes);
    std::memcpy(to + n - kBlockBytes, from + n - kBlockBytes, kBlockBytes);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else {
    for (std::size_t at = 0; at < n; ++at) to[at] = from[at];
  }
}

}  // namespace tablorix::byte_words
