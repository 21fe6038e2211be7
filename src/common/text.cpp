/*
 * Cuts, pads, trims, compares and converts byte strings, keeping no state between calls. Positions
 * and lengths arrive as signed ints and are checked before the casts to size_t, where a negative
 * one would become huge. The upper-casing and the comparison of names both rest on
 * upperCasedLetter, so they agree on which bytes are equal.
 */
#include "common/text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tablorix {

void overlay(Text& t, int p, int n, const Text& r) {
  if (p < 1 || n <= 0) return;
  const long present = static_cast<long>(t.size()) - (p - 1);
  // With 5 characters in t, p 4 and n 10, present is 2, so at most 2 are replaced; past the end
  // present is zero or negative and the loop does not run.
  long count = std::min<long>({static_cast<long>(n), static_cast<long>(r.size()), present});
  for (long i = 0; i < count; ++i) t[static_cast<size_t>(p - 1 + i)] = r[static_cast<size_t>(i)];
}

Text substring(const Text& t, int p, int n) {
  if (p < 1) p = 1;
  if (n <= 0 || static_cast<size_t>(p) > t.size()) return {};
  // substr throws for a start beyond the size, hence the check above; a count that is too long,
  // such as kRestOfText, it cuts itself.
  return t.substr(static_cast<size_t>(p - 1), static_cast<size_t>(n));
}

Text leftJustify(const Text& t, int n) {
  if (n <= 0) return {};
  Text r = t.substr(0, static_cast<size_t>(n));
  r.resize(static_cast<size_t>(n), ' ');
  return r;
}

double numericValue(const Text& t) {
  size_t i = 0;
  const size_t len = t.size();
  auto digit = [&](size_t k) { return k < len && std::isdigit(static_cast<unsigned char>(t[k])); };
  while (i < len && t[i] == ' ') ++i;
  const size_t begin = i;
  if (i < len && (t[i] == '+' || t[i] == '-')) ++i;
  bool any = false;
  while (digit(i)) { ++i; any = true; }
  if (i < len && t[i] == '.') {
    ++i;
    while (digit(i)) { ++i; any = true; }
  }
  if (!any) return 0;
  size_t end = i;
  // The exponent counts only with a digit in it: "12e+" leaves end after the 2 and gives 12.
  if (i < len && (t[i] == 'e' || t[i] == 'E')) {
    size_t k = i + 1;
    if (k < len && (t[k] == '+' || t[k] == '-')) ++k;
    if (digit(k)) {
      while (digit(k)) ++k;
      end = k;
    }
  }
  // strtod gets only the span scanned above, as it would also take forms such as hexadecimal:
  // "0x10" gives 0 here, not 16.
  return std::strtod(t.substr(begin, end - begin).c_str(), nullptr);
}

double roundedNumericValue(const Text& t) { return std::round(numericValue(t)); }

// Built in place: the index load reports its progress with it once for every entry.
Text formatNumber(long n) {
  std::array<char, 24> out{};
  out[0] = n < 0 ? '-' : ' ';
  // Negating in unsigned arithmetic keeps LONG_MIN, which has no positive long, from overflowing.
  const unsigned long magnitude = n < 0 ? 0UL - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
  char* end = std::to_chars(out.data() + 1, out.data() + out.size() - 1, magnitude).ptr;
  *end++ = ' ';
  return Text(out.data(), end);
}

// Not only letters change: "{" (123) becomes "[" (91).
unsigned char upperCased(unsigned char c) { return c > 90 ? static_cast<unsigned char>(c - 32) : c; }

unsigned char upperCasedLetter(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}

Text upperCasedLetters(Text t) {
  for (auto& c : t) c = static_cast<char>(upperCasedLetter(static_cast<unsigned char>(c)));
  return t;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return upperCasedLetter(static_cast<unsigned char>(x)) == upperCasedLetter(static_cast<unsigned char>(y));
         });
}

Text trimBlanks(std::string_view t) {
  const size_t first = t.find_first_not_of(' ');
  return first == std::string_view::npos ? Text() : Text(trimTrailingBlanks(t.substr(first)));
}

std::string_view trimTrailingBlanks(std::string_view t) {
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  // The result views the caller's characters, so it must not outlive them.
  return t;
}

Text lastPathPart(const Text& path) {
  const size_t slash = path.rfind('/');
  return slash == Text::npos ? path : path.substr(slash + 1);
}

std::string counted(long n, std::string_view one) { return counted(n, one, std::string(one) + "s"); }

std::string counted(long n, std::string_view one, std::string_view more) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : more);
}

}  // namespace tablorix
