#pragma once
// A field of a data record looked at sixteen bytes at a time, without a branch for each byte:
// whether it is plain, bytes the export copies as they stand, and how long its value is without
// its trailing blanks. Every x86-64 processor has the vector registers and the byte masks for it
// (SSE2); elsewhere the same is made a byte at a time.
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tablorix {

struct FieldScan {
  // Every byte of the field printable ASCII (code 0 is not) and neither of the two bytes the
  // format escapes.
  bool plain = false;
  std::size_t length = 0;  // of a plain field: up to its last byte that is not a blank
};

// The widest field a scan takes: five groups of sixteen.
inline constexpr int kScannedWidthLimit = 80;

// The bytes a scan of a field reads and copies: its width rounded up to groups of sixteen.
constexpr std::size_t scannedBytes(int width) { return (static_cast<std::size_t>(width) + 15) / 16 * 16; }

// Scans fields for the two bytes a format escapes, a and b.
class FieldScanner {
 public:
  FieldScanner(unsigned char a, unsigned char b) : a_(a), b_(b) {}

  // Looks at the width bytes at from and copies them to to, a group of sixteen at a time:
  // scannedBytes(width) bytes must be readable at from and writable at to. width is 0 to
  // kScannedWidthLimit.
  [[gnu::always_inline]] FieldScan scanAndCopy(const char* from, int width, char* to) const {
    FieldScan scan;
#if defined(__SSE2__)
    // The bits of the field's bytes, the first 64 and those after them: set where a byte is
    // other than plain, and where it is a blank (after 64: where it is not).
    std::uint64_t other = 0, blanks = 0;
    std::uint32_t otherAfter = 0, valueAfter = 0;
    const auto group = [&](int at, std::uint64_t& otherBits, std::uint64_t& blankBits, int shift)
                           __attribute__((always_inline)) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), v);
      // A byte is printable ASCII, 0x20 to 0x7E, when it is less than -33 as a signed byte once
      // 0x60 is added: 0x20 becomes -128, 0x7E -34; code 0 to 0x1F and 0x7F to 0xFF become more.
      const __m128i plain = _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi8(v, first_), _mm_cmpeq_epi8(v, second_)),
                                             _mm_cmpgt_epi8(_mm_set1_epi8(-33), _mm_add_epi8(v, _mm_set1_epi8(0x60))));
      otherBits |= static_cast<std::uint64_t>(~static_cast<unsigned>(_mm_movemask_epi8(plain)) & 0xFFFF) << shift;
      blankBits |= static_cast<std::uint64_t>(
                       static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))))
                   << shift;
    };
    if (width > 0) group(0, other, blanks, 0);
    if (width > 16) group(16, other, blanks, 16);
    if (width > 32) group(32, other, blanks, 32);
    if (width > 48) group(48, other, blanks, 48);
    if (width > 64) {
      std::uint64_t o = 0, b = 0;
      group(64, o, b, 0);
      const std::uint32_t inField = (1u << (width - 64)) - 1;
      otherAfter = static_cast<std::uint32_t>(o) & inField;
      valueAfter = ~static_cast<std::uint32_t>(b) & inField;
    }
    const std::uint64_t inField = width >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
    const std::uint64_t value = ~blanks & inField;
    scan.plain = ((other & inField) | otherAfter) == 0;
    scan.length = valueAfter != 0 ? 96 - static_cast<std::size_t>(__builtin_clz(valueAfter))
                  : value != 0     ? 64 - static_cast<std::size_t>(__builtin_clzll(value))
                                   : 0;
#else
    std::memcpy(to, from, scannedBytes(width));
    scan.plain = true;
    for (int i = 0; i < width; ++i) {
      const auto c = static_cast<unsigned char>(from[i]);
      if (c < 0x20 || c > 0x7E || c == a_ || c == b_) scan.plain = false;
      if (c != ' ') scan.length = static_cast<std::size_t>(i) + 1;
    }
#endif
    return scan;
  }

 private:
  unsigned char a_, b_;
#if defined(__SSE2__)
  __m128i first_ = _mm_set1_epi8(static_cast<char>(a_)), second_ = _mm_set1_epi8(static_cast<char>(b_));
#endif
};

}  // namespace tablorix
