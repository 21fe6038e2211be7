#pragma once
// How a cell's attribute shows on a terminal, by how many colours the terminal has.
#include <cstdint>

namespace tablorix {

enum class ColourDepth {
  None,     // no colours (or too few pairs): the monochrome display
  Eight,    // 8 colours and 64 pairs (screen, the Linux console): bright foregrounds as bold
  Sixteen,  // 16 colours or more and a pair for every attribute
};

ColourDepth colourDepthFor(bool hasColours, int colours, int colourPairs);

// The curses colour number of CGA colour 0-15: CGA has blue in bit 0, curses has red there.
short cursesColour(int cga);

struct CellLook {
  short pair = 0;  // the colour pair; 0 on the monochrome display
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool operator==(const CellLook&) const = default;
};

// Foreground attribute & 15, background (attribute >> 4) & 7. The monochrome display shows
// 0x70 as reverse video, a bright foreground as bold and blue (1) as underlined.
CellLook cellLook(std::uint8_t attribute, ColourDepth depth);

// The pairs cellLook uses are 0 (ncurses' own light grey on black) and 1 to pairCount, each a
// CGA foreground on a CGA background.
int pairCount(ColourDepth depth);
struct PairColours {
  int foreground = 7;
  int background = 0;
};
PairColours pairColours(int pair, ColourDepth depth);

}  // namespace tablorix
