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

// The terminal's colour number (ANSI order, as setaf and setab take it) of CGA colour 0-15: CGA
// has blue in bit 0, ANSI has red there.
int terminalColour(int cga);

inline constexpr int kOwnColour = -1;  // the terminal's own foreground or background

struct CellLook {
  int foreground = kOwnColour;  // a terminal colour number
  int background = kOwnColour;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool operator==(const CellLook&) const = default;
};

// Foreground attribute & 15, background (attribute >> 4) & 7. With 8 colours a bright
// foreground is its base colour in bold. The monochrome display keeps the terminal's own
// colours and shows 0x70 as reverse video, a bright foreground as bold and blue (1) as
// underlined.
CellLook cellLook(std::uint8_t attribute, ColourDepth depth);

}  // namespace tablorix
