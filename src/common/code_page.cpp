#include "common/code_page.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "common/code_page_tables.h"

namespace tablorix {

namespace {

// Bytes 0-127, the same in every code page, sixteen a line in code order: byte 0 a blank, the
// PC graphic glyphs for 1-31 and 127 (not control characters), ASCII between.
constexpr std::array<char32_t, 128> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
};

struct Tables {
  std::array<char32_t, 256> glyphs{};
  std::array<GlyphByte, 255> bytesByGlyph{};  // the first `count` entries are used
  std::size_t count = 0;
  std::array<SortFold, 256> sortFolds{};
};

// Letters A-Z sort as a-z; the characters 128-255 as the generated table says, or as
// themselves where it gives U"".
constexpr std::array<SortFold, 256> makeSortFolds(const std::array<char32_t, 256>& glyphs,
                                                  const std::array<std::u32string_view, 128>& high) {
  std::array<SortFold, 256> folds{};
  for (unsigned b = 0; b < 256; ++b) {
    const char32_t g = glyphs[b];
    const std::u32string_view generated = b >= 128 ? high[b - 128] : U"";
    SortFold& f = folds[b];
    if (generated.empty()) {
      f.units[f.length++] = g >= U'A' && g <= U'Z' ? g + (U'a' - U'A') : g;
    } else {
      for (const char32_t u : generated) f.units[f.length++] = u;
    }
  }
  return folds;
}

// Byte 0 and the bytes without a character get no entry in the glyph-to-byte table, so a blank
// is byte 32. Where a PC graphic byte and one of the code page's own characters show the same
// glyph (850's § and ¶, 1252's •), the code page's own byte wins: that is the byte other
// programs on that code page read as the character.
constexpr Tables makeTables(const std::array<char32_t, 128>& high, const std::array<std::u32string_view, 128>& highFolds) {
  Tables t;
  std::copy(kLowGlyphs.begin(), kLowGlyphs.end(), t.glyphs.begin());
  std::copy(high.begin(), high.end(), t.glyphs.begin() + 128);
  for (unsigned b = 1; b < 256; ++b)
    if (t.glyphs[b] != kNoCharacterGlyph)
      t.bytesByGlyph[t.count++] = {t.glyphs[b], static_cast<std::uint8_t>(b)};
  const auto used = t.bytesByGlyph.begin() + static_cast<std::ptrdiff_t>(t.count);
  std::sort(t.bytesByGlyph.begin(), used, [](const GlyphByte& x, const GlyphByte& y) {
    return x.glyph != y.glyph ? x.glyph < y.glyph : x.byte > y.byte;
  });
  const auto unique = std::unique(t.bytesByGlyph.begin(), used,
                                  [](const GlyphByte& x, const GlyphByte& y) { return x.glyph == y.glyph; });
  t.count = static_cast<std::size_t>(unique - t.bytesByGlyph.begin());
  t.sortFolds = makeSortFolds(t.glyphs, highFolds);
  return t;
}

constexpr Tables k437 = makeTables(code_page_tables::kHighGlyphs437, code_page_tables::kHighSortFolds437);
constexpr Tables k850 = makeTables(code_page_tables::kHighGlyphs850, code_page_tables::kHighSortFolds850);
constexpr Tables k852 = makeTables(code_page_tables::kHighGlyphs852, code_page_tables::kHighSortFolds852);
constexpr Tables k858 = makeTables(code_page_tables::kHighGlyphs858, code_page_tables::kHighSortFolds858);
constexpr Tables k865 = makeTables(code_page_tables::kHighGlyphs865, code_page_tables::kHighSortFolds865);
constexpr Tables k1252 = makeTables(code_page_tables::kHighGlyphs1252, code_page_tables::kHighSortFolds1252);

constexpr CodePage codePage(int number, const Tables& t) {
  return {number, t.glyphs.data(), {t.bytesByGlyph.data(), t.count}, t.sortFolds.data()};
}

// In increasing order of number; 437, the default, first.
constexpr std::array<CodePage, 6> kCodePages = {
    codePage(437, k437), codePage(850, k850),  codePage(852, k852),
    codePage(858, k858), codePage(865, k865), codePage(1252, k1252),
};

constexpr auto kNumbers = [] {
  std::array<int, kCodePages.size()> r{};
  std::transform(kCodePages.begin(), kCodePages.end(), r.begin(), [](const CodePage& cp) { return cp.number; });
  return r;
}();
static_assert(std::is_sorted(kNumbers.begin(), kNumbers.end()) && kNumbers[0] == 437);

}  // namespace

const CodePage* findCodePage(int number) {
  for (const CodePage& cp : kCodePages)
    if (cp.number == number) return &cp;
  return nullptr;
}

const CodePage& defaultCodePage() { return kCodePages[0]; }

std::span<const int> supportedCodePages() { return kNumbers; }

std::optional<std::uint8_t> byteOf(const CodePage& cp, char32_t u) {
  const auto it = std::lower_bound(cp.bytesByGlyph.begin(), cp.bytesByGlyph.end(), u,
                                   [](const GlyphByte& entry, char32_t v) { return entry.glyph < v; });
  if (it == cp.bytesByGlyph.end() || it->glyph != u) return std::nullopt;
  return it->byte;
}

}  // namespace tablorix
