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
  const short expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int cga = 0; cga < 16; ++cga) EXPECT_EQ(cursesColour(cga), expected[cga]) << "CGA " << cga;
}

// Every attribute's pair holds the attribute's own colours: bright ones by themselves with 16
// colours, as their base colour in bold with 8.
TEST(TerminalColours, EveryAttributeGetsAPairOfItsOwnColours) {
  for (int a = 0; a < 128; ++a) {
    const auto attribute = static_cast<std::uint8_t>(a);
    const int fg = a & 15, bg = a >> 4;
    const CellLook sixteen = cellLook(attribute, ColourDepth::Sixteen);
    ASSERT_GE(sixteen.pair, 0);
    ASSERT_LE(sixteen.pair, pairCount(ColourDepth::Sixteen));
    EXPECT_EQ(pairColours(sixteen.pair, ColourDepth::Sixteen).foreground, fg) << "attribute " << a;
    EXPECT_EQ(pairColours(sixteen.pair, ColourDepth::Sixteen).background, bg) << "attribute " << a;
    EXPECT_FALSE(sixteen.bold || sixteen.underline || sixteen.reverse) << "attribute " << a;

    const CellLook eight = cellLook(attribute, ColourDepth::Eight);
    ASSERT_GE(eight.pair, 0);
    ASSERT_LE(eight.pair, pairCount(ColourDepth::Eight)) << "attribute " << a;  // 64 pairs: 0-63
    EXPECT_EQ(eight.bold, fg >= 8) << "attribute " << a;
    EXPECT_EQ(pairColours(eight.pair, ColourDepth::Eight).background, bg) << "attribute " << a;
    if (bg != 7 || (fg & 7) != 7) {
      EXPECT_EQ(pairColours(eight.pair, ColourDepth::Eight).foreground, fg & 7) << "attribute " << a;
    }
  }
  EXPECT_EQ(cellLook(0x7F, ColourDepth::Eight).pair, cellLook(0x78, ColourDepth::Eight).pair);
}

// Pair 0 stays the terminal's own colours, to which ncurses returns after each update: every
// attribute, the normal one too, has an explicit pair.
TEST(TerminalColours, EveryAttributeHasAPairOfItsOwn) {
  EXPECT_EQ(cellLook(0x07, ColourDepth::Sixteen).pair, 8);
  EXPECT_EQ(cellLook(0x07, ColourDepth::Eight).pair, 8);
  EXPECT_EQ(cellLook(0x0F, ColourDepth::Eight), (CellLook{8, true, false, false}));
  EXPECT_EQ(cellLook(0x0F, ColourDepth::Sixteen).pair, 16);
}

TEST(TerminalColours, AttributesOfTheProgramOnTheMonochromeDisplay) {
  struct Case {
    int attribute;
    CellLook look;
  };
  const Case cases[] = {
      {0x07, {}},                          // normal
      {0x0F, {0, true, false, false}},     // bright
      {0x01, {0, false, true, false}},     // field labels, underlined
      {0x09, {0, true, true, false}},      // light blue: bright and underlined
      {0x70, {0, false, false, true}},     // value areas, reverse video
      {0x04, {}},                          // red prompts show as normal
      {0x0E, {0, true, false, false}},     // yellow shows as bright
      {0x02, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cellLook(static_cast<std::uint8_t>(c.attribute), ColourDepth::None), c.look) << "attribute " << c.attribute;
}

}  // namespace
}  // namespace tablorix
