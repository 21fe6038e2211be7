/*
 * Drives a Console over a ScriptedBackend and reads the outcome from the screen's cells, cursor
 * and print colours. putText brings its own position and attribute and leaves the cursor alone,
 * while printText and printLine write at the cursor in the print colours and move it. The screen
 * has 25 rows of 80 columns, both counted from 1. The backend supplies the keys and says whether
 * the display is mono.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include "console/scripted_backend.h"
#include "harness/program_harness.h"

namespace tablorix {
namespace {

using testing::rowText;

struct ConsoleTest : ::testing::Test {
  ScriptedBackend backend;
  Console c;
  // GoogleTest builds a new fixture for each test, so no screen content, colours or keys carry
  // over from one test to the next.
  ConsoleTest() { c.backend = &backend; }
};

// The start is cell index 24 * 80 + 74 = 1994 of 2000, which leaves room for six characters. The
// other four are dropped and nothing scrolls.
TEST_F(ConsoleTest, PutTextClipsAtTheLastCell) {
  putText(c, 25, 75, 7, "ABCDEFGHIJ");
  EXPECT_EQ(rowText(c.screen, 25, 75, 80), "ABCDEF");
  for (int row = 1; row < 25; ++row) EXPECT_EQ(rowText(c.screen, row), std::string(80, ' ')) << row;
}

TEST_F(ConsoleTest, PutTextWrapsIntoTheNextRow) {
  putText(c, 3, 75, 0x70, "ABCDEFGHIJ");
  EXPECT_EQ(rowText(c.screen, 3, 75, 80), "ABCDEF");
  EXPECT_EQ(rowText(c.screen, 4, 1, 5), "GHIJ ");
  EXPECT_EQ(cellAt(c.screen, 4, 4).attribute, 0x70);
  EXPECT_EQ(cellAt(c.screen, 4, 5).attribute, 7);
}

// 256 counts as 0 and writes nothing; 300 counts as 44.
TEST_F(ConsoleTest, PutTextCountsTheLengthModulo256) {
  putText(c, 1, 1, 7, std::string(256, 'X'));
  EXPECT_EQ(rowText(c.screen, 1), std::string(80, ' '));
  putText(c, 1, 1, 7, std::string(300, 'Y'));
  EXPECT_EQ(rowText(c.screen, 1), std::string(44, 'Y') + std::string(36, ' '));
}

// The index is (row - 1) * 80 + column - 1, here -80 + 77 = -3, so A, B and C are skipped and D
// lands in the first cell.
TEST_F(ConsoleTest, PutTextSkipsCellsBeforeTheScreen) {
  putText(c, 0, 78, 7, "ABCDE");  // cell indexes -3 to 1
  EXPECT_EQ(rowText(c.screen, 1, 1, 3), "DE ");
  putText(c, -5, 1, 7, "Z");
  EXPECT_EQ(cellAt(c.screen, 1, 1).character, 'D');
}

// Byte 7 makes no sound, byte 13 does not move the cursor and byte 0 does not end the text.
TEST_F(ConsoleTest, PutTextStoresControlCodesAsGlyphsAndTouchesNothingElse) {
  c.screen.cursor = {7, 9, true, 1, 13};
  setPrintColours(c, 4, 0, 1);
  putText(c, 5, 1, 15, std::string("\x07\x0d\x00", 3));
  EXPECT_EQ(cellAt(c.screen, 5, 1).character, 7);
  EXPECT_EQ(cellAt(c.screen, 5, 2).character, 13);
  EXPECT_EQ(cellAt(c.screen, 5, 3).character, 0);
  EXPECT_EQ(cellAt(c.screen, 5, 1).attribute, 15);
  EXPECT_EQ(c.screen.cursor.row, 7);
  EXPECT_EQ(c.screen.cursor.column, 9);
  EXPECT_EQ(c.screen.print.foreground, 4);
  EXPECT_TRUE(backend.sounds.empty());
}

// "first" goes from row 24 to row 25 without a scroll. Ending "second" on row 25 scrolls once,
// which lifts the two lines to rows 23 and 24 and leaves row 25 blank for the cursor.
TEST_F(ConsoleTest, PrintLineMovesToTheNextRowAndScrollsFromTheLast) {
  setPrintColours(c, 2, 0);
  setCursor(c, 24, 1);
  printLine(c, "first");
  EXPECT_EQ(c.screen.cursor.row, 25);
  EXPECT_EQ(c.screen.cursor.column, 1);
  printLine(c, "second");
  EXPECT_EQ(rowText(c.screen, 23, 1, 5), "first");
  EXPECT_EQ(rowText(c.screen, 24, 1, 6), "second");
  EXPECT_EQ(rowText(c.screen, 25), std::string(80, ' '));
  EXPECT_EQ(cellAt(c.screen, 24, 1).attribute, 2);
  EXPECT_EQ(c.screen.cursor.row, 25);
}

TEST_F(ConsoleTest, PrintTextWrapsAtTheRowEnd) {
  setCursor(c, 1, 78);
  printText(c, "ABCD");
  EXPECT_EQ(rowText(c.screen, 1, 78, 80), "ABC");
  EXPECT_EQ(rowText(c.screen, 2, 1, 1), "D");
  EXPECT_EQ(c.screen.cursor.row, 2);
  EXPECT_EQ(c.screen.cursor.column, 2);
  // From the last row the wrap scrolls, and the rest of the text goes on the new last row.
  setCursor(c, 25, 79);
  // X and Y fill the last two columns of row 25; the scroll carries them to row 24 before Z is
  // written in column 1.
  printText(c, "XYZ");
  EXPECT_EQ(rowText(c.screen, 24, 79, 80), "XY");
  EXPECT_EQ(rowText(c.screen, 25, 1, 2), "Z ");
  EXPECT_EQ(c.screen.cursor.row, 25);
  EXPECT_EQ(c.screen.cursor.column, 2);
}

TEST_F(ConsoleTest, ClearScreenUsesThePrintColoursAndHomesTheCursor) {
  setPrintColours(c, 15, 1);
  setCursor(c, 9, 9);
  clearScreen(c);
  // The attribute holds the background in its high four bits: 1 * 16 + 15 = 0x1F.
  for (const Cell& cell : c.screen.cells) ASSERT_EQ(cell, (Cell{' ', 0x1F}));
  EXPECT_EQ(c.screen.cursor.row, 1);
  EXPECT_EQ(c.screen.cursor.column, 1);
}

TEST_F(ConsoleTest, SetCursorKeepsWhatIsNotGiven) {
  setCursor(c, 4, 10, true, 1, 7);
  // The empty braces stand for a row that is not given.
  setCursor(c, {}, 20);
  EXPECT_EQ(c.screen.cursor.row, 4);
  EXPECT_EQ(c.screen.cursor.column, 20);
  EXPECT_TRUE(c.screen.cursor.visible);
  EXPECT_EQ(c.screen.cursor.startLine, 1);
}

TEST_F(ConsoleTest, PresetsSetPrintColours) {
  brightPreset(c);
  EXPECT_EQ(c.screen.print.foreground, 15);
  EXPECT_EQ(c.screen.print.border, 1);
  normalPreset(c);
  EXPECT_EQ(c.screen.print.foreground, 7);
  setPrintColours(c, 2, 0);
  EXPECT_EQ(c.screen.print.border, 1);  // border left as it was
}

// The same console is prepared twice, so the second call has to replace the scheme and cursor
// lines of the first.
TEST_F(ConsoleTest, PrepareScreenChoosesTheSchemeFromTheDisplay) {
  backend.mono = true;
  prepareScreen(c);
  EXPECT_EQ(c.scheme.keyDigitAttribute, 15);
  EXPECT_EQ(c.scheme.keyLabelAttribute, 0x70);
  EXPECT_EQ(c.screen.cursor.startLine, 11);
  EXPECT_EQ(c.screen.cursor.stopLine, 13);
  EXPECT_FALSE(c.screen.cursor.visible);
  backend.mono = false;
  prepareScreen(c);
  EXPECT_EQ(c.scheme.keyDigitAttribute, 14);
  EXPECT_EQ(c.scheme.keyLabelAttribute, 15);
  EXPECT_EQ(c.screen.cursor.startLine, 5);
  EXPECT_EQ(c.screen.cursor.stopLine, 7);
}

// The extended key is used up by the one read that gives 0: its scan code does not follow as a
// second character.
TEST_F(ConsoleTest, ReadCharGivesZeroForAnExtendedKey) {
  backend.keys = {extendedKey(scan::F1), charKey('x')};
  EXPECT_EQ(readChar(c), 0);
  EXPECT_EQ(readChar(c), 'x');
  EXPECT_THROW(readChar(c), ScriptEnded);
}

}  // namespace
}  // namespace tablorix
