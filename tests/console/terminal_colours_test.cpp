/*
 * Pins the path from a terminal's colour counts and an attribute byte to the look of a cell. The
 * colour and pair counts choose a depth, and that depth decides how cellLook turns the same byte
 * into foreground, background, bold, underline and reverse. The two colour depths are tried with
 * all 256 bytes, the monochrome one with chosen attributes.
 */
#include "console/terminal_colours.h"

#include <gtest/gtest.h>

namespace tablorix {
namespace {

TEST(TerminalColours, DepthFollowsColoursAndPairs) {
  struct Case {
    const char* name;
    bool hasColours;
    int colours, pairs;
    ColourDepth depth;
  };
  // Colours and pairs both limit the depth: 16 colours with 64 pairs drop to Eight, and 8 colours
  // with 8 pairs to None, as 8 foregrounds on 8 backgrounds take 64 pairs.
  const Case cases[] = {
      {"xterm-256color", true, 256, 65536, ColourDepth::Sixteen},
      {"16 colours, 256 pairs", true, 16, 256, ColourDepth::Sixteen},
      {"screen", true, 8, 64, ColourDepth::Eight},
      {"16 colours but 64 pairs", true, 16, 64, ColourDepth::Eight},
      {"8 colours, 8 pairs", true, 8, 8, ColourDepth::None},
      {"no colours", false, 0, 0, ColourDepth::None},
  };
  for (const Case& c : cases) EXPECT_EQ(colourDepthFor(c.hasColours, c.colours, c.pairs), c.depth) << c.name;
}

TEST(TerminalColours, CgaColoursSwapRedAndBlue) {
  // Bits 0 and 2 change places while bits 1 and 3 stay, so 3 (011) becomes 6 (110) and 9 (1001)
  // becomes 12 (1100).
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int cga = 0; cga < 16; ++cga) EXPECT_EQ(terminalColour(cga), expected[cga]) << "CGA " << cga;
}

// Every attribute shows its own colours: bright foregrounds by themselves with 16 colours, as
// their base colour in bold with 8; the blink bit shows nothing.
TEST(TerminalColours, EveryAttributeShowsItsOwnColours) {
  for (int a = 0; a < 256; ++a) {
    const auto attribute = static_cast<std::uint8_t>(a);
    // Masking the background with 7 drops bit 7, so 0x9E is expected to look just like 0x1E.
    const int fg = a & 15, bg = (a >> 4) & 7;
    const CellLook sixteen = cellLook(attribute, ColourDepth::Sixteen);
    EXPECT_EQ(sixteen, (CellLook{terminalColour(fg), terminalColour(bg), false, false, false})) << "attribute " << a;
    const CellLook eight = cellLook(attribute, ColourDepth::Eight);
    EXPECT_EQ(eight, (CellLook{terminalColour(fg & 7), terminalColour(bg), fg >= 8, false, false})) << "attribute " << a;
  }
  EXPECT_EQ(cellLook(0x1E, ColourDepth::Sixteen), (CellLook{11, 4, false, false, false})) << "yellow on blue";
  EXPECT_EQ(cellLook(0x0F, ColourDepth::Eight), (CellLook{7, 0, true, false, false})) << "bright white as bold";
}

TEST(TerminalColours, AttributesOfTheProgramOnTheMonochromeDisplay) {
  struct Case {
    int attribute;
    bool bold, underline, reverse;
  };
  const Case cases[] = {
      {0x07, false, false, false},  // normal
      {0x0F, true, false, false},   // bright
      {0x01, false, true, false},   // field labels, underlined
      {0x09, true, true, false},    // light blue: bright and underlined
      {0x70, false, false, true},   // value areas, reverse video
      {0x04, false, false, false},  // red prompts show as normal
      {0x0E, true, false, false},   // yellow shows as bright
      {0x02, false, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cellLook(static_cast<std::uint8_t>(c.attribute), ColourDepth::None),
              (CellLook{kOwnColour, kOwnColour, c.bold, c.underline, c.reverse}))
        << "attribute " << c.attribute;
}

}  // namespace
}  // namespace tablorix
