#include "common/code_page_guess.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/byte_words.h"
#include "common/case_folding.h"
#include "common/code_page.h"

namespace tablorix {

namespace {

// What "far better" takes: a share of the bytes, and the bytes it is of.
constexpr double kFarBetter = 0.25;
constexpr int kEnoughBytes = 3;
// The bytes after which more would not change the guess.
constexpr int kBytesEnough = 500;

bool isAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The letters of the scripts the code pages hold: Latin, Greek and Cyrillic.
bool isLetter(char32_t u) {
  return (u >= 0xC0 && u <= 0x24F && u != 0xD7 && u != 0xF7) || u == 0xAA || u == 0xBA || u == 0xB5 ||
         (u >= 0x386 && u <= 0x3CE) || (u >= 0x400 && u <= 0x4FF);
}

enum class WordCase : std::uint8_t { Either, Lower, Upper };

// The case of a word's ASCII letters when they all have one.
WordCase caseOf(std::string_view word) {
  bool lower = false, upper = false;
  for (const char ch : word) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') lower = true;
    if (c >= 'A' && c <= 'Z') upper = true;
  }
  return lower == upper ? WordCase::Either : lower ? WordCase::Lower : WordCase::Upper;
}

// What each byte above 127 is in one code page: no letter (Either), a small or a capital letter.
struct Letters {
  int codePage;
  std::array<std::optional<WordCase>, 128> kinds;
};

Letters lettersOf(const CodePage& cp) {
  Letters l{cp.number, {}};
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char32_t u = glyphOf(cp, static_cast<std::uint8_t>(b));
    if (!isLetter(u)) continue;
    l.kinds[static_cast<size_t>(b - 0x80)] = foldsToAnother(u) && u != 0xDF ? WordCase::Upper : WordCase::Lower;
  }
  return l;
}

// A word's bytes above 127 as letters of the code page: a whole point for one of the word's
// case, half for one of the other.
double pointsIn(const Letters& letters, std::string_view word, WordCase wordCase) {
  double points = 0;
  for (const char ch : word) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) continue;
    const std::optional<WordCase> kind = letters.kinds[c - 0x80u];
    if (kind) points += wordCase == WordCase::Either || wordCase == *kind ? 1.0 : 0.5;
  }
  return points;
}

// The position of the first byte above 127 from at on; the size of bytes when there is none.
size_t nextHighByte(std::string_view bytes, size_t at) {
  for (; at + 8 <= bytes.size(); at += 8)
    if (byte_words::anyHigh(byte_words::wordAt(bytes.data() + at)) != 0) break;
  while (at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0x80) == 0) ++at;
  return at;
}

}  // namespace

double CodePageGuess::fitOf(int codePage) const {
  const auto found = std::find_if(fits.begin(), fits.end(), [&](const CodePageFit& f) { return f.codePage == codePage; });
  return found == fits.end() ? 0 : found->fit;
}

bool CodePageGuess::farBetterThan(int codePage) const {
  return counted >= kEnoughBytes && best() != codePage && fits.front().fit - fitOf(codePage) >= kFarBetter;
}

CodePageGuess guessCodePage(std::string_view bytes) {
  CodePageGuess guess;
  static const std::vector<Letters> letters = [] {
    std::vector<Letters> all;
    for (const int n : supportedCodePages()) all.push_back(lettersOf(*findCodePage(n)));
    return all;
  }();
  for (const Letters& l : letters) guess.fits.push_back({l.codePage, 0});
  // Words: runs of ASCII letters and bytes above 127 that hold an ASCII letter and a byte above
  // 127 (a run of box drawing alone says nothing of the code page). Only a word with a byte
  // above 127 counts, so the search goes from one such byte to the next, eight bytes at a time,
  // and takes the word around it.
  const auto inWord = [&](size_t i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    return c >= 0x80 || isAsciiLetter(c);
  };
  for (size_t at = 0; guess.counted < kBytesEnough;) {
    const size_t found = nextHighByte(bytes, at);
    if (found == bytes.size()) break;
    size_t start = found, end = found;
    while (start > at && inWord(start - 1)) --start;
    while (end < bytes.size() && inWord(end)) ++end;
    const std::string_view word = bytes.substr(start, end - start);
    at = end;
    const auto high = static_cast<int>(std::count_if(word.begin(), word.end(), [](char c) { return (c & 0x80) != 0; }));
    if (high == 0 || high == static_cast<int>(word.size())) continue;
    guess.counted += high;
    const WordCase wordCase = caseOf(word);
    for (size_t i = 0; i < letters.size(); ++i) guess.fits[i].fit += pointsIn(letters[i], word, wordCase);
  }
  for (CodePageFit& f : guess.fits) f.fit = guess.counted == 0 ? 0 : f.fit / guess.counted;
  std::stable_sort(guess.fits.begin(), guess.fits.end(),
                   [](const CodePageFit& a, const CodePageFit& b) { return a.fit > b.fit; });
  return guess;
}

}  // namespace tablorix
