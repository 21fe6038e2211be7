#pragma once
// Which code page a database's bytes were written in, guessed from how well the bytes above 127
// read as letters among the letters beside them: a database read with the wrong code page shows
// box drawing and symbols where its accented letters should be.
#include <cstddef>
#include <string_view>
#include <vector>

namespace tablorix {

// How well the bytes read in one code page: the share (0 to 1) of the bytes above 127 inside
// words that read as letters, one of the case of the letters beside it counting whole, one of
// the other case half.
struct CodePageFit {
  int codePage = 0;
  double fit = 0;
};

struct CodePageGuess {
  int counted = 0;  // the bytes above 127 inside words, which the fits are of
  // Every code page the program knows, the best first; code pages that fit as well as each
  // other keep the order of supportedCodePages (437 first).
  std::vector<CodePageFit> fits;
  int best() const { return fits.front().codePage; }
  double fitOf(int codePage) const;
  // Whether the best fits far better than the code page named, over enough bytes to tell.
  bool farBetterThan(int codePage) const;
};

// The guess over the bytes (the field names, the data records), of which the first
// kCodePageGuessBytes, and in them the first 500 bytes above 127 inside words, are enough:
// some hundreds of records, which the commands read for it beside their own reading.
inline constexpr std::size_t kCodePageGuessBytes = std::size_t{64} << 10;
CodePageGuess guessCodePage(std::string_view bytes);

}  // namespace tablorix
