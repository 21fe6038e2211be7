/*
 * Chooses how many colours the screen is drawn with, then turns a cell's attribute byte into
 * colours, bold, underline and reverse for that depth, reordering colour numbers on the way.
 */
#include "console/terminal_colours.h"

#include <array>

namespace tablorix {

namespace {
// Colour combinations a terminal must be able to show at once: every attribute's, 16
// foregrounds on 8 backgrounds; with 8 colours, 8 on 8.
constexpr int kEightPairs = 63;
constexpr int kSixteenPairs = 128;
}  // namespace

ColourDepth colourDepthFor(bool hasColours, int colours, int colourPairs) {
  if (!hasColours) return ColourDepth::None;
  if (colours >= 16 && colourPairs > kSixteenPairs) return ColourDepth::Sixteen;
  // A terminal with 16 colours but only 64 pairs also ends up here.
  if (colours >= 8 && colourPairs > kEightPairs) return ColourDepth::Eight;
  return ColourDepth::None;
}

int terminalColour(int cga) {
  // Swaps bits 0 and 2 and keeps the others: 6 becomes 3, 12 becomes 9.
  constexpr std::array<int, 16> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  return kAnsi[static_cast<unsigned>(cga) & 15];
}

CellLook cellLook(std::uint8_t attribute, ColourDepth depth) {
  const int foreground = attribute & 15;
  // Bit 7 is dropped, so 0xF0 looks the same as 0x70.
  const int background = (attribute >> 4) & 7;
  CellLook look;
  switch (depth) {
    case ColourDepth::Sixteen:
      look.foreground = terminalColour(foreground);
      look.background = terminalColour(background);
      break;
    case ColourDepth::Eight:
      look.foreground = terminalColour(foreground & 7);
      look.background = terminalColour(background);
      look.bold = foreground >= 8;
      break;
    case ColourDepth::None:
      // The mask lets 0x78 reverse too, with bold added below.
      if (background == 7 && (foreground & 7) == 0) {
        look.reverse = true;
      } else {
        look.underline = (foreground & 7) == 1;
      }
      look.bold = foreground >= 8;
      break;
  }
  return look;
}

}  // namespace tablorix
