/*
 * Checks the exact text and colour attributes that the drawing functions leave in the Console's
 * 80-column screen. Each test gets a fresh fixture whose Console points at a ScriptedBackend,
 * calls a drawing or key function, then reads cells back by 1-based row and column. Keys must be
 * queued in the backend before a function that waits for one is called. The help test swaps in a
 * backend of its own, because the screen it checks has been cleared by the time the call returns.
 */
#include "console/screen_layout.h"

#include <gtest/gtest.h>

#include "console/help_screen.h"
#include "console/prompts.h"
#include "harness/program_harness.h"

namespace tablorix {
namespace {

using testing::rowText;

// backend is declared before c, so it is built first and destroyed last, and the address stored by
// the constructor stays valid for as long as c exists.
struct LayoutTest : ::testing::Test {
  ScriptedBackend backend;
  Console c;
  LayoutTest() { c.backend = &backend; }
  std::string row(int r, int from = 1, int to = 80) { return rowText(c.screen, r, from, to); }
};

TEST_F(LayoutTest, RecordRowNumberFieldAndLastMarker) {
  struct Case {
    int position, endPos;
    std::string expected;
  };
  // The number fills columns 9 to 17: a blank or minus sign, then up to eight digits, so 123456789
  // loses its 9. The marker shows once position + 1 reaches endPos: 9 of 10 has it, 5 of 10 does
  // not.
  const Case cases[] = {
      {5, 10, "Record # 5" + std::string(15, ' ')},
      {9, 10, "Record # 9       " " (last) "},
      {10, 10, "Record # 10      " " (last) "},
      {4000, 4001, "Record # 4000    " " (last) "},
      {-1, 10, "Record #-1" + std::string(15, ' ')},
      {123456789, 2, "Record # 12345678 (last) "},
  };
  for (const auto& k : cases) {
    drawRecordRow(c, k.position, k.endPos);
    EXPECT_EQ(row(1, 1, 25), k.expected) << k.position << "/" << k.endPos;
    EXPECT_EQ(cellAt(c.screen, 1, 1).attribute, 15);
  }
}

TEST_F(LayoutTest, TitleRowShowsTwelveCharactersOfTheNameDateAndTime) {
  drawTitleRow(c, "ABC");
  EXPECT_EQ(row(1, 26, 79), "Data Base - ABC         Date 12-22-2026  Time 09:05:07");
  // The name owns columns 38 to 49; fifteen letters are cut to twelve so that the date still
  // starts at column 50.
  drawTitleRow(c, "FIFTEENLETTERSX");
  EXPECT_EQ(row(1, 26, 79), "Data Base - FIFTEENLETTEDate 12-22-2026  Time 09:05:07");
  EXPECT_EQ(row(1, 80, 80), " ");
}

TEST_F(LayoutTest, KeyBarInBothColourSchemes) {
  const std::string bar = "1Help   2Add    3Prev   4Next   5Undo   6Delete 7       8Find   9Again  0Quit   ";
  for (bool mono : {false, true}) {
    c.scheme = colourSchemeFor(mono);
    drawKeyBar(c, false);
    EXPECT_EQ(row(25), bar);
    const auto& s = c.screen;
    EXPECT_EQ(cellAt(s, 25, 1).attribute, mono ? 15 : 14);
    EXPECT_EQ(cellAt(s, 25, 2).attribute, mono ? 0x70 : 15);
    // Slots are eight columns wide, so slot 7 starts at column 49 and its label at 50.
    EXPECT_EQ(cellAt(s, 25, 50).attribute, mono ? 0x70 : 15);  // slot 7's blank label
    EXPECT_EQ(cellAt(s, 25, 8).attribute, 7);                   // column 8i stays cleared
  }
}

TEST_F(LayoutTest, FieldRowsLabelSeparatorAndValueArea) {
  // Field n sits on row n + 2. Values start at column 14, so width 20 ends at column 33 and width
  // 3 at column 16; the cell after keeps attribute 7.
  drawFieldRow(c, 1, "LASTNAME    ", 20);
  drawFieldRow(c, 2, "CITY        ", 3);
  EXPECT_EQ(row(3, 1, 13), "LASTNAME    \xC7");
  EXPECT_EQ(cellAt(c.screen, 3, 13).attribute, 1);
  EXPECT_EQ(row(3, 14, 34), std::string(21, ' '));
  EXPECT_EQ(cellAt(c.screen, 3, 33).attribute, 0x70);
  EXPECT_EQ(cellAt(c.screen, 3, 34).attribute, 7);
  EXPECT_EQ(cellAt(c.screen, 4, 16).attribute, 0x70);
  EXPECT_EQ(cellAt(c.screen, 4, 17).attribute, 7);
}

TEST_F(LayoutTest, KeysMessageOnTheMessageRow) {
  drawKeysMessage(c);
  EXPECT_EQ(row(2, 1, 77), "Keys: PgDn accepts new record, Enter skips to next field, ESCape stops adding");
  EXPECT_EQ(cellAt(c.screen, 2, 77).attribute, 4);
}

TEST_F(LayoutTest, ClearRowLeavesColumn80) {
  putText(c, 2, 1, 15, std::string(80, 'X'));
  clearRow(c, 2);
  EXPECT_EQ(row(2), std::string(79, ' ') + "X");
}

TEST_F(LayoutTest, AskKeyUpperCasesAboveZAndLeavesBrightColours) {
  for (int code = 1; code <= 255; ++code) backend.keys.push_back(charKey(static_cast<std::uint8_t>(code)));
  for (int code = 1; code <= 255; ++code) {
    const unsigned char got = askKey(c, std::nullopt, false);
    // The shift applies to every code above Z, not just letters: 97 gives 65, but '[' (91) gives
    // 59.
    EXPECT_EQ(got, code > 90 ? code - 32 : code) << code;
  }
  EXPECT_EQ(c.screen.print.foreground, 15);
  EXPECT_FALSE(c.screen.cursor.visible);
}

TEST_F(LayoutTest, AskKeyPrintsThePromptInRedAndBeepsWhenAsked) {
  backend.keys = {charKey('y')};
  setCursor(c, 2, 1);
  EXPECT_EQ(askKey(c, std::string("Delete record? (Y/N)"), true), 'Y');
  EXPECT_EQ(row(2, 1, 20), "Delete record? (Y/N)");
  EXPECT_EQ(cellAt(c.screen, 2, 1).attribute, 4);
  EXPECT_EQ(c.screen.cursor.column, 21);
  EXPECT_EQ(backend.sounds, std::vector<Sound>{Sound::Beep});
}

TEST_F(LayoutTest, HelpScreenRowsAreExact) {
  // Capture the help screen as it stands while the pause waits for its key.
  struct Capture : ScriptedBackend {
    TextScreen shown;
    Key waitForKey(const TextScreen& s) override {
      // The copy must come before the key is returned, since showHelp clears the screen after the
      // wait.
      shown = s;
      return ScriptedBackend::waitForKey(s);
    }
  } capture;
  capture.keys = {charKey(' ')};
  c.backend = &capture;
  const Text keyLines[] = {"first line of keys", "", std::string(90, 'k')};
  showHelp(c, keyLines);
  const TextScreen& s = capture.shown;
  const std::span<const HelpLine> heading = helpHeading();
  ASSERT_EQ(heading.size(), 12u);
  // Rows 1 to 12 come from the heading, 13 to 15 from keyLines, and 16 to 24 must be blank in
  // attribute 2.
  for (int r = 1; r <= 24; ++r) {
    const size_t i = static_cast<size_t>(r - 1);
    const HelpLine line = i < heading.size() ? heading[i]
                          : i < heading.size() + 3 ? HelpLine{2, keyLines[i - heading.size()]}
                                                   : HelpLine{2, ""};
    EXPECT_EQ(rowText(s, r, 1, 79), leftJustify(line.text, 79)) << r;
    EXPECT_EQ(cellAt(s, r, 79).attribute, line.attribute) << r;
  }
  EXPECT_EQ(rowText(s, 15, 1, 80), std::string(79, 'k') + " ");  // cut to 79
  EXPECT_EQ(rowText(s, 1, 1, 79), "TABLORIX              Edit PC-FILE Database                V1.3       14 Apr 85");
  EXPECT_EQ(rowText(s, 2, 1, 40).size(), 40u);
  EXPECT_EQ(rowText(s, 2, 1, 25), std::string(25, ' '));
  EXPECT_NE(rowText(s, 2, 26, 40).find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(rowText(s, 2, 41, 79), std::string(39, ' '));
  for (int r : {3, 7, 11, 14, 24}) EXPECT_EQ(rowText(s, r, 1, 79), std::string(79, ' ')) << r;
  EXPECT_EQ(rowText(s, 25, 1, 26), "Press any key to continue:");
  EXPECT_EQ(cellAt(s, 12, 30).attribute, 10);
  // After the key the screen is cleared.
  EXPECT_EQ(rowText(c.screen, 1), std::string(80, ' '));
}

}  // namespace
}  // namespace tablorix
