#include "console/terminal_colours.h"

#include <array>

namespace tablorix {

namespace {
// Pairs numbered from 1 in the order of the attribute's low seven bits (Sixteen) or of
// background * 8 + foreground (Eight). Pair numbers stop below 64 where the terminal has 64
// pairs, so light grey on light grey, the last combination, borrows black on light grey.
// Every attribute has a pair of its own, the normal one too: ncurses ends every update by
// going back to pair 0, which costs 14 bytes for the terminal's own colours but 24 for
// explicit ones, and most updates (typing into a value area) end on another colour.
constexpr int kEightPairs = 63;
constexpr int kSixteenPairs = 128;
}  // namespace

ColourDepth colourDepthFor(bool hasColours, int colours, int colourPairs) {
  if (!hasColours) return ColourDepth::None;
  if (colours >= 16 && colourPairs > kSixteenPairs) return ColourDepth::Sixteen;
  if (colours >= 8 && colourPairs > kEightPairs) return ColourDepth::Eight;
  return ColourDepth::None;
}

short cursesColour(int cga) {
  constexpr std::array<short, 16> kCurses = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  return kCurses[static_cast<unsigned>(cga) & 15];
}

CellLook cellLook(std::uint8_t attribute, ColourDepth depth) {
  const int foreground = attribute & 15;
  const int background = (attribute >> 4) & 7;
  CellLook look;
  switch (depth) {
    case ColourDepth::Sixteen:
      look.pair = static_cast<short>(background * 16 + foreground + 1);
      break;
    case ColourDepth::Eight: {
      int pair = background * 8 + (foreground & 7) + 1;
      if (pair > kEightPairs) pair = background * 8 + 1;
      look.pair = static_cast<short>(pair);
      look.bold = foreground >= 8;
      break;
    }
    case ColourDepth::None:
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

int pairCount(ColourDepth depth) {
  switch (depth) {
    case ColourDepth::Sixteen: return kSixteenPairs;
    case ColourDepth::Eight: return kEightPairs;
    case ColourDepth::None: break;
  }
  return 0;
}

PairColours pairColours(int pair, ColourDepth depth) {
  const int n = pair - 1;
  if (depth == ColourDepth::Sixteen) return PairColours{n & 15, n >> 4};
  return PairColours{n & 7, n >> 3};
}

}  // namespace tablorix
