/*
 * Runs the field editor with scripted keys and checks what they leave: working texts, cursor,
 * insert and changed flags, tones and drawn cells. Tests of many cases are tables whose rows give
 * a script and its expected result; the loop makes a fresh EditorFixture for each row, so no state
 * passes from one to the next. Field 1 is on row 3 and the fields follow one to a row, with
 * position p in column p + 13, so a field of width 5 ends in column 18. Tests that run twice on
 * one fixture check what a new run resets.
 */
#include "editor/field_editor.h"

#include <gtest/gtest.h>

#include "editor/editor_fixture.h"

namespace tablorix::testing {
namespace {

const std::string kAlphaBetaGamma = "ALPHA BETA GAMMA    ";  // blanks at 6, 11 and 17 to 20

std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

// One field, a script, and what it leaves. The numbers in the names are positions: Right*13 goes
// from position 1 to 14, which is column 27, and Ctrl-Right from 1 ends in column 20, position 7,
// the B of BETA.
struct OneFieldCase {
  const char* name;
  EditorMode mode;
  int width;
  // The fixture pads this to the width, or to 65 in the add form, so expectedText has to be
  // written at that full length.
  std::string text;
  std::vector<std::string> script;
  std::string expectedText;  // the whole working text
  int column;                // cursor column after the script
  // A refused character sounds one tone, so a row that leaves this at 0 also claims that none of
  // its characters was refused.
  int shortTones = 0;
};

TEST(FieldEditor, OneFieldCases) {
  const EditorMode Edit = EditorMode::Edit, Add = EditorMode::Add;
  const std::string abc = "ABCDE";
  const OneFieldCase cases[] = {
      {"Ctrl-Left from 14", Edit, 20, kAlphaBetaGamma, {"Right*13", "Ctrl-Left"}, kAlphaBetaGamma, 14},
      {"Ctrl-Left from 18", Edit, 20, kAlphaBetaGamma, {"Right*17", "Ctrl-Left"}, kAlphaBetaGamma, 25},
      {"Ctrl-Left from 12", Edit, 20, kAlphaBetaGamma, {"Right*11", "Ctrl-Left"}, kAlphaBetaGamma, 14},
      {"Ctrl-Right from 1", Edit, 20, kAlphaBetaGamma, {"Ctrl-Right"}, kAlphaBetaGamma, 20},
      {"Ctrl-Right from 14", Edit, 20, kAlphaBetaGamma, {"Right*13", "Ctrl-Right"}, kAlphaBetaGamma, 31},
      {"Ctrl-Right from 20 passes the last column", Edit, 20, kAlphaBetaGamma, {"Right*19", "Ctrl-Right"},
       kAlphaBetaGamma, 34},
      {"typing one past the last column", Edit, 20, kAlphaBetaGamma, {"Right*19", "Ctrl-Right", "x"},
       kAlphaBetaGamma, 34, 1},
      {"Ctrl-Right on a blank moves one right", Edit, 20, kAlphaBetaGamma, {"Right*5", "Ctrl-Right"},
       kAlphaBetaGamma, 20},
      {"Ctrl-Right without a blank stays", Edit, 5, abc, {"Right", "Ctrl-Right"}, abc, 15},
      {"End after the last non-blank", Edit, 20, kAlphaBetaGamma, {"End"}, kAlphaBetaGamma, 30},
      {"End on a full field", Edit, 5, abc, {"End"}, abc, 18},
      {"End on a blank field", Edit, 5, "", {"Right*3", "End"}, blanks(5), 14},
      {"End searches only the width in the add form", Add, 5, "ABC  X", {"End"}, leftJustify("ABC  X", 65), 17},
      {"Ctrl-Left on blanks from 5", Edit, 10, "", {"Right*4", "Ctrl-Left"}, blanks(10), 17},
      {"Ctrl-Left on blanks from 3", Edit, 10, "", {"Right*2", "Ctrl-Left"}, blanks(10), 15},
      {"Ctrl-Left on blanks from 2", Edit, 10, "", {"Right", "Ctrl-Left"}, blanks(10), 14},
      {"Ctrl-Left on blanks from 1", Edit, 10, "", {"Ctrl-Left"}, blanks(10), 14},
      {"the first key overwrites position 1", Edit, 5, abc, {"Z"}, "ZBCDE", 15},
      {"insert at a full field loses its last character", Edit, 5, abc, {"Ins", "Right*2", "X"}, "ABXCD", 17},
      {"insert in the add form pushes past the width", Add, 5, abc, {"Ins", "Right*2", "X"},
       leftJustify("ABXCDE", 65), 17},
      {"Del in the add form pulls it back", Add, 5, abc, {"Ins", "Right*2", "X", "Left", "Del"},
       leftJustify(abc, 65), 16},
      {"Backspace at column 14 removes the character under the cursor", Edit, 5, abc, {"Backspace"}, "BCDE ", 14},
      {"Backspace removes the character left of the cursor", Edit, 5, abc, {"Right*3", "Backspace"}, "ABDE ", 16},
      {"Del removes the character under the cursor", Edit, 5, abc, {"Right", "Del"}, "ACDE ", 15},
      {"Ctrl-End at 3", Edit, 5, abc, {"Right*2", "Ctrl-End"}, "AB   ", 16},
      {"Ctrl-End leaves the add form's positions past the width", Add, 5, "ABCDEFG", {"Right*2", "Ctrl-End"},
       leftJustify("AB   FG", 65), 16},
  };
  // The insert flag and the texts would otherwise carry over: a row that presses Ins would change
  // how the next one types.
  for (const auto& c : cases) {
    EditorFixture b({c.width}, {c.text}, c.mode);
    b.runAndEnd(c.mode, c.script);
    EXPECT_EQ(b.text(1), c.expectedText) << c.name;
    // With one field there is no other row to go to, whatever the key does to the column.
    EXPECT_EQ(b.editor.cursorRow, 3) << c.name;
    EXPECT_EQ(b.editor.cursorColumn, c.column) << c.name;
    EXPECT_EQ(b.shortTones(), c.shortTones) << c.name;
    // In the add form the text is 65 long, so it is cut to the width before it is compared with
    // the screen.
    EXPECT_EQ(b.row(3, 14, 13 + c.width), substring(c.expectedText, 1, c.width)) << c.name << ": value area";
  }
}

// X goes in at position 3, which makes six characters in a field of width 5. The fixture draws
// just the first five, so the wider area seen here comes from the run's own redraw.
TEST(FieldEditor, AddFormRedrawShowsCharactersPushedPastTheWidth) {
  EditorFixture b({5}, {"ABCDE"}, EditorMode::Add);
  b.run(EditorMode::Add, {"Ins", "Right*2", "X", "PgDn"});
  EXPECT_EQ(b.row(3, 14, 78), leftJustify("ABXCDE", 65));
  // Column 78 is position 65, the last of the add form's text. Column 79 keeps attribute 7, which
  // shows that the redraw stops there.
  EXPECT_EQ(cellAt(b.console.screen, 3, 78).attribute, 0x70);  // all 65 drawn
  EXPECT_EQ(cellAt(b.console.screen, 3, 79).attribute, 7);
}

// The text has 18 characters, more than the width of 5. Q, at position 17, is pushed out, while R
// at position 18 keeps its place, so the text still reads 18 characters long.
TEST(FieldEditor, InsertWindowInTheAddFormReachesTwelvePastTheWidth) {
  EditorFixture b({5}, {"ABCDEFGHIJKLMNOPQR"}, EditorMode::Add);
  b.run(EditorMode::Add, {"Ins", "X", "PgDn"});
  // Positions 1 to 17 (the last column 18 less 1) take X and the characters from 1 to 16.
  EXPECT_EQ(b.text(1), leftJustify("XABCDEFGHIJKLMNOPR", 65));
}

// A script and the place where the cursor must stand after it, on three fields of different
// widths.
struct WrapCase {
  const char* name;
  std::vector<std::string> script;
  int row, column;
  // True just for the row that presses Ins; the wrap step moves the cursor and leaves the flag on.
  bool insert = false;
};

TEST(FieldEditor, WrapStep) {
  // Last columns 23, 18 and 21 on rows 3, 4 and 5.
  const WrapCase cases[] = {
      {"typing into the last column goes to the next field", {"Right*9", "z"}, 4, 14},
      {"typing into the last field's last column goes to field 1", {"Down*2", "Right*7", "z"}, 3, 14},
      {"Right from the last field's last column goes to field 1", {"Up", "Right*8"}, 3, 14},
      {"Right from the last column goes to the next field", {"Right*10"}, 4, 14},
      {"Left from column 14 goes to the field above at its own last column", {"Down", "Left"}, 3, 18},
      {"Left from column 14 of field 1 goes to the last field", {"Left"}, 5, 23},
      {"Up from field 1 goes to the last field", {"Up"}, 5, 14},
      {"Down from the last field goes to field 1", {"Down*3"}, 3, 14},
      {"Down to a shorter field keeps the column", {"Right*9", "Down"}, 4, 23},
      {"then Up: column 14 of the same field", {"Right*9", "Down", "Up"}, 4, 14},
      {"then Down: two rows further down, past the last to field 1", {"Right*9", "Down", "Down"}, 3, 14},
      {"then Right: the next field", {"Right*9", "Down", "Right"}, 5, 14},
      {"then Ins: the next field", {"Right*9", "Down", "Ins"}, 5, 14, true},
      {"then Left still past: the next field", {"Right*9", "Down", "Left"}, 5, 14},
      {"then Left onto the last column stays", {"Right*5", "Down", "Left"}, 4, 18},
      {"then Home: no wrap step", {"Right*9", "Down", "Home"}, 4, 14},
      {"Ctrl-Home", {"Down", "Right*3", "Ctrl-Home"}, 3, 14},
      {"Ctrl-Right past the last column: no wrap step", {"Right*9", "Ctrl-Right"}, 3, 24},
  };
  for (const auto& c : cases) {
    // A key pressed past the field's last column that leaves the cursor past it goes one row below
    // its own move, to column 14. From row 4, column 23, Up would reach row 3 and ends on row 4;
    // Down would reach row 5, and the row after it is past the last field, so it ends on row 3.
    // Left from column 14 takes the last column of the field it leaves: column 18 from field 2,
    // and column 23 from field 1, though field 3 ends in 21.
    EditorFixture b({10, 5, 8}, {"ABCDEFGHI", "KLMNO", "PQRSTUVW"}, EditorMode::Edit);
    // The closing Enter ends the run without a wrap step, so a cursor left past the last column,
    // as in row 4, column 23, can be checked there.
    EXPECT_EQ(b.runAndEnd(EditorMode::Edit, c.script), RunEnding::Accept) << c.name;
    EXPECT_EQ(b.editor.cursorRow, c.row) << c.name;
    EXPECT_EQ(b.editor.cursorColumn, c.column) << c.name;
    EXPECT_EQ(b.editor.insert, c.insert) << c.name;
    EXPECT_EQ(b.shortTones(), 0) << c.name;
  }
}

// Nine Rights and Down put the cursor in column 23 of a field that ends in 18. A typed character
// is refused there and, unlike Ins or Right at the same place, does not take the cursor to the
// next field.
TEST(FieldEditor, TypingPastAShorterFieldsLastColumnIsRefused) {
  EditorFixture b({10, 5}, {"ABCDEFGHIJ", "KLMNO"}, EditorMode::Edit);
  b.run(EditorMode::Edit, {"Right*9", "Down", "q", "Enter"});
  EXPECT_EQ(b.shortTones(), 1);
  EXPECT_EQ(b.text(2), "KLMNO");
  // Columns 14 to 24 reach one past the cursor, so a q drawn at column 23 would show.
  EXPECT_EQ(b.row(4, 14, 24), "KLMNO      ");
  EXPECT_EQ(b.editor.cursorColumn, 23);
  // The flag is set by the attempt to type, even though the text is as before.
  EXPECT_TRUE(b.editor.changed);
}

TEST(FieldEditor, EnterInTheAddFormGoesToTheNextFieldAndClearsInsert) {
  EditorFixture b({10, 5}, {}, EditorMode::Add);
  b.run(EditorMode::Add, {"Right*3", "Ins", "Enter", "PgDn"});
  EXPECT_EQ(b.editor.cursorRow, 4);
  EXPECT_EQ(b.editor.cursorColumn, 14);
  EXPECT_FALSE(b.editor.insert);
  // A new run starts in field 1 again, so Down is needed to reach field 2; Enter from there, the
  // last field, goes round to field 1.
  b.run(EditorMode::Add, {"Down", "Ins", "Enter", "PgDn"});
  EXPECT_EQ(b.editor.cursorRow, 3);
  EXPECT_EQ(b.editor.cursorColumn, 14);
  EXPECT_FALSE(b.editor.insert);
  EXPECT_FALSE(b.editor.changed);
}

TEST(FieldEditor, OneFieldWrapsOntoItself) {
  // Width 6 ends in column 19. Six Rights would reach column 20 and so come back to 14, Left from
  // 14 goes to 19, and Up after two Rights keeps column 16.
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{"Up"}, 14}, {{"Down"}, 14}, {{"Left"}, 19}, {{"Right*6"}, 14}, {{"Right*2", "Up"}, 16}};
  for (const auto& [script, column] : cases) {
    EditorFixture b({6}, {"ABCDEF"}, EditorMode::Edit);
    b.runAndEnd(EditorMode::Edit, script);
    EXPECT_EQ(b.editor.cursorRow, 3) << script.front();
    EXPECT_EQ(b.editor.cursorColumn, column) << script.front();
  }
}

TEST(FieldEditor, WhatSetsTheChangedFlag) {
  // In the row with y, four Rights reach column 18 and Down keeps it, but the second field of
  // width 3 ends in 16. The character is refused and still sets the flag.
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{}, false},
      {{"Home", "Up", "Left", "Right", "End", "Down", "Ins", "Ctrl-Left", "Ctrl-Right", "Ctrl-Home"}, false},
      {{"F7", "Unknown", "Alt-F3", "Alt-W"}, false},  // refused extended keys
      {{"x"}, true},
      {{"Text: "}, true},
      {{"Tab"}, true},                    // control characters are typed like any other
      {{"Right*4", "Down", "y"}, true},   // refused by the acceptance test
      {{"Down", "Backspace"}, true},      // on a blank field: nothing moves
      {{"Del"}, true},
      {{"Ctrl-End"}, true},
  };
  for (const auto& [script, changed] : cases) {
    EditorFixture b({5, 3}, {"ABCDE", ""}, EditorMode::Edit);
    // Starting from the opposite value makes both results count: an expected false has to be
    // cleared by the run, and an expected true has to be set by a key.
    b.editor.changed = !changed;  // every run starts with it clear
    EXPECT_EQ(b.runAndEnd(EditorMode::Edit, script), RunEnding::Accept);
    // The empty script has no front element to name, and taking one would be undefined behaviour.
    EXPECT_EQ(b.editor.changed, changed) << (script.empty() ? "Enter" : script.front());
  }
}

// Tab has no meaning as a movement here: it overwrites A with character 9, and the cell holds that
// code itself.
TEST(FieldEditor, ControlCharacterIsStoredAndDrawn) {
  EditorFixture b({5}, {"ABCDE"}, EditorMode::Edit);
  b.run(EditorMode::Edit, {"Tab", "Enter"});
  EXPECT_EQ(b.text(1), "\tBCDE");
  EXPECT_EQ(cellAt(b.console.screen, 3, 14).character, 9);
}

TEST(FieldEditor, DrawsInTheValueAreasAttributeUntilACommandDrawsSomethingElseLast) {
  EditorFixture b({5, 5}, {"ABCDE", "FGHIJ"}, EditorMode::Find);
  // Set before the run, since the fixture calls it as soon as Alt-D returns its command and then
  // lets the run go on.
  b.carryOut = [](EditorCommand, FieldEditor& state) {
    state.typingAttribute = 7;  // as a command that draws the key bar last leaves it
  };
  // After w and x the cursor is in column 16; Left and Down bring it to column 15 of field 2,
  // where Del removes G.
  b.run(EditorMode::Find, {"w", "Alt-D", "x", "Left", "Down", "Del", "Enter"});
  const TextScreen& s = b.console.screen;
  EXPECT_EQ(cellAt(s, 3, 14), (Cell{'w', 0x70}));
  EXPECT_EQ(cellAt(s, 3, 15), (Cell{'x', 7}));
  // Typing over a character draws that one cell, so the C beside it keeps the earlier attribute.
  EXPECT_EQ(cellAt(s, 3, 16), (Cell{'C', 0x70}));
  EXPECT_EQ(b.row(4, 14, 18), "FHIJ ");
  // Del draws the whole value area again, including column 14 to the left of the cursor, so all
  // five cells take the new attribute.
  for (int column = 14; column <= 18; ++column) EXPECT_EQ(cellAt(s, 4, column).attribute, 7) << column;
  EXPECT_EQ(b.commandsGiven, std::vector{EditorCommand::Delete});
}

TEST(FieldEditor, CursorShownOnlyWhileWaitingWithTheTypingShape) {
  for (bool mono : {false, true}) {
    EditorFixture b({5}, {"ABCDE"}, EditorMode::Edit);
    // The fixture sets up the colour scheme, so the one under test has to replace it before the
    // run starts.
    b.console.scheme = colourSchemeFor(mono);
    b.console.screen.cursor = CursorState{};
    b.run(EditorMode::Edit, {"Right", "Ins", "Right", "Ins", "Enter"});
    const int start = mono ? 11 : 5, stop = mono ? 13 : 7;
    struct Seen {
      int column, start;
    };
    // One entry for each of the five keys read, as the cursor stood before that key. Ins changes
    // the start line to 1 and a second Ins changes it back; the stop line stays the same.
    const Seen expected[] = {{14, start}, {15, start}, {15, 1}, {16, 1}, {16, start}};
    // Fatal, because the loop below indexes the recorded screens by the expected count.
    ASSERT_EQ(b.backend.shownAtKeyWait.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
      const CursorState& c = b.backend.shownAtKeyWait[i].cursor;
      EXPECT_TRUE(c.visible) << i;
      EXPECT_EQ(c.row, 3) << i;
      EXPECT_EQ(c.column, expected[i].column) << i;
      EXPECT_EQ(c.startLine, expected[i].start) << i;
      EXPECT_EQ(c.stopLine, stop) << i;
    }
    EXPECT_FALSE(b.console.screen.cursor.visible);
  }
}

// The first run leaves the cursor in field 2, insert on and, by hand, another attribute. The
// second has to type over the A of field 1 in 0x70, while field 2 keeps the first run's edit, in
// which the inserted x pushed J out.
TEST(FieldEditor, EveryRunStartsAfresh) {
  EditorFixture b({5, 5}, {"ABCDE", "FGHIJ"}, EditorMode::Edit);
  b.run(EditorMode::Edit, {"Down", "Right*2", "Ins", "x", "Enter"});
  // Without insert on at this point, finding it off after the second run would prove nothing.
  ASSERT_TRUE(b.editor.insert);
  b.editor.typingAttribute = 7;
  b.run(EditorMode::Edit, {"y", "Enter"});
  EXPECT_EQ(b.text(1), "yBCDE");
  EXPECT_EQ(b.text(2), "FGxHI");
  EXPECT_FALSE(b.editor.insert);
  EXPECT_EQ(cellAt(b.console.screen, 3, 14).attribute, 0x70);
}

// Backspace, Del and Ctrl-End from past a field's last column name no character of the field:
// the text stays, and the cursor follows the wrap step as for any other key.
struct PastTheTextCase {
  const char* name;
  std::vector<std::string> script;
  // The whole text of field 2 afterwards, five characters with any blank that was pulled in.
  std::string field2;
  int row, column;
};

// Five Rights and Down leave the cursor in column 19, one past. Backspace acts on the column to
// its left, so from 19 it removes the O in 18 and stays there; from 20 it would reach 19, still
// past the end, and the wrap step takes it to field 3.
TEST(FieldEditor, EditingKeysPastTheLastColumn) {
  // Field 2: width 5, last column 18.
  const PastTheTextCase cases[] = {
      {"Del one past", {"Right*5", "Down", "Del"}, "KLMNO", 5, 14},
      {"Del far past", {"Right*9", "Down", "Del"}, "KLMNO", 5, 14},
      {"Ctrl-End one past", {"Right*5", "Down", "Ctrl-End"}, "KLMNO", 5, 14},
      {"Ctrl-End far past", {"Right*9", "Down", "Ctrl-End"}, "KLMNO", 5, 14},
      {"Backspace one past removes the last character", {"Right*5", "Down", "Backspace"}, "KLMN ", 4, 18},
      {"Backspace two past", {"Right*6", "Down", "Backspace"}, "KLMNO", 5, 14},
      {"Backspace far past", {"Right*9", "Down", "Backspace"}, "KLMNO", 5, 14},
  };
  for (const auto& c : cases) {
    EditorFixture b({10, 5, 8}, {"ABCDEFGHIJ", "KLMNO", "PQRSTUVW"}, EditorMode::Edit);
    b.runAndEnd(EditorMode::Edit, c.script);
    EXPECT_EQ(b.text(2), c.field2) << c.name;
    // The fields on both sides are checked too, since the cursor has passed through one and often
    // ends in the other.
    EXPECT_EQ(b.text(1), "ABCDEFGHIJ") << c.name;
    EXPECT_EQ(b.text(3), "PQRSTUVW") << c.name;
    // Eleven columns: the five of the field and six blanks after it, where a redraw at the
    // cursor's own column would show.
    EXPECT_EQ(b.row(4, 14, 24), c.field2 + blanks(6)) << c.name;
    EXPECT_EQ(b.editor.cursorRow, c.row) << c.name;
    EXPECT_EQ(b.editor.cursorColumn, c.column) << c.name;
    EXPECT_TRUE(b.editor.changed) << c.name;
  }
}

// The add form's texts hold 65 characters: a field of 66 takes nothing in its last position.
TEST(FieldEditor, AddFormFieldWiderThanItsText) {
  EditorFixture b({66}, {}, EditorMode::Add);
  // Position 66 is column 79. The x is refused there, Del finds nothing to remove, and Backspace
  // takes out position 65, which is blank already.
  b.run(EditorMode::Add, {"Right*65", "x", "Del", "Backspace", "PgDn"});
  EXPECT_EQ(b.shortTones(), 1);
  EXPECT_EQ(b.text(1), blanks(65));
  EXPECT_EQ(b.row(3, 14, 80), blanks(67));

  EditorFixture full({66}, {std::string(65, 'A')}, EditorMode::Add);
  // Insert at position 65 has no room to push into, so y takes the place of the last A. End then
  // stands after position 65, where z is refused.
  full.run(EditorMode::Add, {"Ins", "Right*64", "y", "End", "z", "PgDn"});
  EXPECT_EQ(full.text(1), std::string(64, 'A') + "y");
  EXPECT_EQ(full.editor.cursorColumn, 79);  // after position 65, and refused there
  EXPECT_EQ(full.shortTones(), 1);
  EXPECT_EQ(full.row(3, 79, 80), "  ");
}

}  // namespace
}  // namespace tablorix::testing
