#pragma once
// Each byte's sort fold (code_page.h) in UTF-8, made once for a code page: sorting folds every
// value it compares, and a byte at a time through the code points is most of its time. Two
// values' folds are also compared without being made, and a value's first bytes of them told as
// numbers, for the sort to compare most pairs by the numbers alone.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/code_page.h"

namespace tablorix {

class Utf8SortFolds {
 public:
  explicit Utf8SortFolds(const CodePage& cp);

  // Appends text as sorting compares it: each character the code page holds as its fold.
  void append(std::string& out, std::string_view text) const;
  // The most bytes the fold of one character takes: two code points of four bytes.
  static constexpr std::size_t kMostBytes = 8;
  // The same written at out, which has room for kMostBytes for each byte of text: where it ends.
  char* put(char* out, std::string_view text) const;

  // Below 0, 0 or above 0 as the folds of a come before those of b, are the same or come after
  // them (their bytes compared as unsigned, as strings compare), without making them: bytes
  // alike fold alike, so they are folded from the first byte the texts differ in.
  int compare(std::string_view a, std::string_view b) const;

  // The first sixteen bytes of text's folds as two numbers, eight bytes each, the first byte
  // the highest, 0 for each byte past their end. Of two texts whose leads differ, the one of the
  // smaller lead (the first numbers compared first) has the folds that compare first; of two
  // whose leads are the same, compare tells.
  using Lead = std::array<std::uint64_t, 2>;
  Lead lead(std::string_view text) const;

 private:
  struct Fold {
    char bytes[kMostBytes];
    std::uint8_t length;
  };
  std::array<Fold, 256> folds_;
};

}  // namespace tablorix
