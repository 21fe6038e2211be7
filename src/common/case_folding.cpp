#include "common/case_folding.h"

#include "common/utf8.h"

namespace tablorix {

namespace {

// Runs of Latin Extended-A (and its neighbours) where an upper-case letter at one parity is
// followed by its lower-case one.
struct PairedRun {
  char32_t first, last;  // the first upper-case letter, the last lower-case one
};
constexpr PairedRun kPairedRuns[] = {
    {0x0100, 0x012F}, {0x0132, 0x0137}, {0x0139, 0x0148}, {0x014A, 0x0177}, {0x0179, 0x017E},
    {0x01CD, 0x01DC}, {0x01DE, 0x01EF}, {0x0200, 0x021F}, {0x0222, 0x0233}, {0x0460, 0x0481}, {0x048A, 0x04BF},
};

// The simple case fold of u, one code point for one.
char32_t folded(char32_t u) {
  if (u >= 'A' && u <= 'Z') return u + 0x20;
  if (u < 0xB5) return u;
  if (u == 0xB5) return 0x03BC;  // the micro sign as Greek mu
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return u + 0x20;
  for (const PairedRun& r : kPairedRuns)
    if (u >= r.first && u <= r.last) return (u - r.first) % 2 == 0 ? u + 1 : u;
  switch (u) {
    case 0x0130: return 'i';     // I with a dot above
    case 0x017F: return 's';     // long s
    case 0x0178: return 0x00FF;  // Y with diaeresis
    case 0x03C2: return 0x03C3;  // final sigma
    case 0x0386: return 0x03AC;
    case 0x0388: case 0x0389: case 0x038A: return u + 0x25;
    case 0x038C: return 0x03CC;
    case 0x038E: case 0x038F: return u + 0x3F;
    default: break;
  }
  if (u >= 0x0391 && u <= 0x03AB && u != 0x03A2) return u + 0x20;  // Greek
  if (u >= 0x0410 && u <= 0x042F) return u + 0x20;                  // Cyrillic
  if (u >= 0x0400 && u <= 0x040F) return u + 0x50;
  return u;
}

// Sharp s, small and capital: their full folding is "ss".
bool foldsAsSs(char32_t u) { return u == 0x00DF || u == 0x1E9E; }

}  // namespace

bool foldsToAnother(char32_t u) { return foldsAsSs(u) || folded(u) != u; }

std::string caseFolded(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    const Utf8Char c = decodeUtf8(utf8, at);
    if (c.fault != Utf8Fault::kNone) {
      out.append(utf8.substr(at, c.length));
    } else if (foldsAsSs(c.codePoint)) {
      out += "ss";
    } else {
      appendUtf8(out, folded(c.codePoint));
    }
    at += c.length;
  }
  return out;
}

bool sameFolded(std::string_view a, std::string_view b) { return caseFolded(a) == caseFolded(b); }

}  // namespace tablorix
