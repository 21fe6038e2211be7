#include "common/utf8_sort_folds.h"

#include <algorithm>
#include <cstring>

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

}  // namespace tablorix
