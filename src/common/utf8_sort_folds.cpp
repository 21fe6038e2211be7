#include "common/utf8_sort_folds.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/byte_words.h"
#include "common/utf8.h"

namespace tablorix {

Utf8SortFolds::Utf8SortFolds(const CodePage& cp) {
  for (int b = 0; b < 256; ++b) {
    std::string bytes;
    for (const char32_t u : sortFoldOf(cp, static_cast<std::uint8_t>(b))) appendUtf8(bytes, u);
    Fold& f = folds_[static_cast<size_t>(b)];
    std::copy_n(bytes.data(), std::min(bytes.size(), sizeof f.bytes), f.bytes);
    f.length = static_cast<std::uint8_t>(std::min(bytes.size(), sizeof f.bytes));
  }
}

void Utf8SortFolds::append(std::string& out, std::string_view text) const {
  // Room made once for the longest the text's folds can be, then trimmed to what they took.
  const size_t from = out.size();
  out.resize(from + text.size() * kMostBytes);
  out.resize(static_cast<size_t>(put(out.data() + from, text) - out.data()));
}

char* Utf8SortFolds::put(char* out, std::string_view text) const {
  for (const char c : text) {
    const Fold& f = folds_[static_cast<std::uint8_t>(c)];
    std::memcpy(out, f.bytes, sizeof f.bytes);
    out += f.length;
  }
  return out;
}

namespace {

// How many bytes a and b begin with alike, of the first n.
size_t sameBytes(const char* a, const char* b, size_t n) {
  size_t same = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; same + 8 <= n; same += 8) {
      const std::uint64_t differ = byte_words::wordAt(a + same) ^ byte_words::wordAt(b + same);
      if (differ != 0) return same + static_cast<size_t>(std::countr_zero(differ) / 8);
    }
  }
  while (same < n && a[same] == b[same]) ++same;
  return same;
}

}  // namespace

int Utf8SortFolds::compare(std::string_view a, std::string_view b) const {
  const size_t same = sameBytes(a.data(), b.data(), std::min(a.size(), b.size()));
  // Each text's folds a byte at a time from there: the next byte, or -1 past their end.
  struct Folding {
    const std::array<Fold, 256>& folds;
    const char* at;
    const char* end;
    const Fold* fold = nullptr;
    std::uint8_t taken = 0;
    int next() {
      while (fold == nullptr || taken == fold->length) {
        if (at == end) return -1;
        fold = &folds[static_cast<std::uint8_t>(*at++)];
        taken = 0;
      }
      return static_cast<std::uint8_t>(fold->bytes[taken++]);
    }
  };
  Folding x{folds_, a.data() + same, a.data() + a.size()}, y{folds_, b.data() + same, b.data() + b.size()};
  for (;;) {
    const int p = x.next(), q = y.next();
    if (p != q) return p < q ? -1 : 1;
    if (p < 0) return 0;
  }
}

Utf8SortFolds::Lead Utf8SortFolds::lead(std::string_view text) const {
  // The folds of the first bytes, enough for the lead, each written whole (as append does) and
  // the room past the last one cleared.
  constexpr size_t kLeadBytes = sizeof(Lead);
  char bytes[kLeadBytes + sizeof(Fold::bytes)];
  size_t made = 0;
  for (size_t i = 0; i < text.size() && made < kLeadBytes; ++i) {
    const Fold& f = folds_[static_cast<std::uint8_t>(text[i])];
    std::memcpy(bytes + made, f.bytes, sizeof f.bytes);
    made += f.length;
  }
  if (made < kLeadBytes) std::memset(bytes + made, 0, kLeadBytes - made);
  Lead lead{};
  for (size_t w = 0; w < lead.size(); ++w)
    for (size_t i = 0; i < 8; ++i) lead[w] = lead[w] << 8 | static_cast<std::uint8_t>(bytes[w * 8 + i]);
  return lead;
}

}  // namespace tablorix
