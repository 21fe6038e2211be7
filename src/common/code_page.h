#pragma once
// The DOS and Windows code pages a database's characters are read in: the glyph each byte
// shows as on the screen, and the byte a typed or imported character is stored as.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tablorix {

// The glyph shown for a byte its code page has no character for; no character maps back.
inline constexpr char32_t kNoCharacterGlyph = U'\uFFFD';

// A glyph and the byte it is stored as.
struct GlyphByte {
  char32_t glyph;
  std::uint8_t byte;
};

// What a byte sorts as (see sortFoldOf): one or two code points.
struct SortFold {
  char32_t units[2];
  std::uint8_t length;
};

// One code page's tables, built when the program is compiled. In every code page byte 0
// shows as a blank, bytes 1-31 and 127 as the PC graphic glyphs, 32-126 as ASCII.
struct CodePage {
  int number;
  const char32_t* glyphs;                  // 256 entries, indexed by byte
  std::span<const GlyphByte> bytesByGlyph;  // sorted by glyph, each glyph once
  const SortFold* sortFolds;               // 256 entries, indexed by byte
};

// The code page with this number, or nullptr when the program does not know it.
const CodePage* findCodePage(int number);

// The code page used when none is named: 437.
const CodePage& defaultCodePage();

// The numbers findCodePage knows, in increasing order.
std::span<const int> supportedCodePages();

// The Unicode code point of byte b's glyph.
inline char32_t glyphOf(const CodePage& cp, std::uint8_t b) { return cp.glyphs[b]; }

// What byte b sorts as: its character without case and accents, as its base letters in small
// letters ("E", "é" and "É" sort as "e", "ß" as "ss", "Ł" as "l"); a character that is no
// letter, as itself. Texts compared by their folds' code points have accented letters beside
// their base letters.
inline std::u32string_view sortFoldOf(const CodePage& cp, std::uint8_t b) {
  const SortFold& f = cp.sortFolds[b];
  return {f.units, f.length};
}

// The byte whose glyph is code point u, if there is one. A blank is byte 32, never byte 0; a
// glyph that both a PC graphic byte (1-31) and a character 128-255 show is that character's.
std::optional<std::uint8_t> byteOf(const CodePage& cp, char32_t u);

}  // namespace tablorix
