#pragma once
// Each byte's sort fold (code_page.h) in UTF-8, made once for a code page: sorting folds every
// value it compares, and a byte at a time through the code points is most of its time.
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

 private:
  struct Fold {
    char bytes[kMostBytes];
    std::uint8_t length;
  };
  std::array<Fold, 256> folds_;
};

}  // namespace tablorix
