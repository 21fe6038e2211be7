// Keys as a terminal sends them reach the program as the PC keys they stand for, under each
// terminal type: every kind of key is pressed once and its effect read off the screen.
#include "e2e/e2e_fixture.h"

namespace tablorix::e2e {
namespace {

using Keys = TerminalTest;

// Record n of PEOPLE on screen, by its name field and record row.
bool showsRecord(TmuxPane& p, int n, const std::string& name) {
  return p.waitFor(
      [&](const Shot& s) {
        return s.span(1, 1, 11) == "Record # " + std::to_string(n) + " " && s.row(3).ends_with(name) &&
               s.cursor.shown && s.cursor.y == 2 && s.cursor.x == 13;
      },
      "record " + std::to_string(n) + " (" + name + ") with the cursor on its first field");
}

TEST_P(Keys, PagingKeysMoveBetweenRecords) {
  openPeople();
  const struct {
    const char* key;
    int record;
    const char* name;
  } steps[] = {
      {"NPage", 2, "Jones"},   {"PPage", 1, "Alpha Beta Gamma"}, {"C-NPage", 5, "Evans"},
      {"C-PPage", 1, "Alpha Beta Gamma"}, {"F4", 2, "Jones"},    {"Enter", 3, "Brown"},
      {"F3", 2, "Jones"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.key);
    pane->key(step.key);
    ASSERT_TRUE(showsRecord(*pane, step.record, step.name));
  }
  pane->key("C-NPage");
  ASSERT_TRUE(showsRecord(*pane, 5, "Evans"));
  EXPECT_EQ(pane->last.span(1, 18, 24), " (last)");
  endThroughMenu(0);
}

TEST_P(Keys, CursorKeysMoveTheCursorOverTheFields) {
  openPeople();
  // NAME holds "Alpha Beta Gamma" in a field of width 20, columns 14 to 33.
  const struct {
    const char* key;
    int row, column;
  } steps[] = {
      {"C-Right", 3, 20},  // to the B of Beta
      {"C-Right", 3, 25},  // to the G of Gamma
      {"End", 3, 30},      // after the last character
      {"C-Left", 3, 20},   // three blanks back: Beta
      {"Home", 3, 14},     {"Right", 3, 15}, {"Down", 4, 15}, {"Down", 5, 15}, {"Up", 4, 15},
      {"Up", 3, 15},       {"Up", 5, 15},    // from the first field to the last
      {"Left", 5, 14},     {"Left", 4, 25},  // past the first column: the field above, at PHONE's end
      {"C-Home", 3, 14},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.key);
    pane->key(step.key);
    ASSERT_TRUE(pane->waitForCursor(step.row, step.column));
  }
  EXPECT_EQ(pane->last.row(3), "NAME        \u255FAlpha Beta Gamma") << "cursor keys change nothing";
  endThroughMenu(0);
}

TEST_P(Keys, EditingKeysChangeTheFieldAndUndoTakesItBack) {
  openPeople();
  const struct {
    std::vector<std::string> keys;
    const char* text;  // typed literally after the keys
    const char* name;  // what the NAME field shows then
    int column;        // and where the cursor stands
  } steps[] = {
      {{"IC"}, "X", "XAlpha Beta Gamma", 15},  // insert typing
      {{"DC"}, "", "Xlpha Beta Gamma", 15},    // Del removes the character under the cursor
      {{"BSpace"}, "", "lpha Beta Gamma", 14},
      {{"C-Right", "C-End"}, "", "lpha ", 19},  // blank to the end of the field
      {{"IC", "Home"}, "ab", "abha", 16},       // overwrite typing again
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    pane->keys(step.keys);
    if (*step.text) pane->type(step.text);
    const std::string want = std::string("NAME        \u255F") + step.name;
    ASSERT_TRUE(pane->waitFor(
        [&](const Shot& s) { return s.row(3) == want.substr(0, want.find_last_not_of(' ') + 1); },
        std::string("NAME showing \"") + step.name + "\""));
    ASSERT_TRUE(pane->waitForCursor(3, step.column));
  }
  pane->key("F5");  // undo: the record as read
  ASSERT_TRUE(pane->waitForRow(3, "Alpha Beta Gamma"));
  ASSERT_TRUE(pane->waitForCursor(3, 14));
  endThroughMenu(0);
  EXPECT_EQ(dataRecordOf(pane->readFile("PEOPLE.DTA"), 1),
            testing::dataRecord(kPeopleFields, peopleDatabase().records[0].values))
      << "nothing was written";
}

TEST_P(Keys, AltLettersLoneEscAndRefusedKeys) {
  openPeople();
  // An Alt-letter: Alt-H shows the help screen, any key brings the record back.
  pane->key("M-h");
  ASSERT_TRUE(pane->waitForRow(12, "Editing and Positioning keys"));
  ASSERT_TRUE(pane->waitForRow(25, "Press any key to continue:"));
  pane->type("x");
  ASSERT_TRUE(showsRecord(*pane, 1, "Alpha Beta Gamma"));

  // Alt-F3 is in no key table: refused with a sound, nothing else changes.
  const Shot before = pane->last;
  const int bells = pane->bells();
  pane->key("M-F3");
  ASSERT_TRUE(pane->waitForBells(bells + 1));
  const Shot after = pane->shot();
  EXPECT_EQ(after.text(), before.text());

  // F7 likewise; a typed character after it lands in the field, so F7 left nothing behind.
  pane->key("F7");
  ASSERT_TRUE(pane->waitForBells(bells + 2));
  pane->type("Q");
  ASSERT_TRUE(pane->waitForRow(3, "Qlpha Beta Gamma"));
  ASSERT_TRUE(pane->waitForCursor(3, 15));

  // A lone Esc opens the menu without waiting for another key.
  pane->key("Escape");
  ASSERT_TRUE(pane->waitForRow(13, "Enter choice:"));
  ASSERT_TRUE(pane->waitForCursor(13, 23));
  EXPECT_EQ(pane->last.row(3), "         You have reached the end of the database,");
  EXPECT_EQ(seenColours(pane->last.at(3, 10)), (SeenColours{2, 0}));
  // A wrong choice beeps and leaves the menu waiting; F restarts from the first record, whose
  // typed change the menu dropped.
  pane->type("x");
  ASSERT_TRUE(pane->waitForBells(bells + 3));
  pane->type("f");
  ASSERT_TRUE(showsRecord(*pane, 1, "Alpha Beta Gamma"));

  // Alt-Q opens the menu too.
  pane->key("M-q");
  ASSERT_TRUE(pane->waitForRow(13, "Enter choice:"));
  pane->type("e");
  const auto status = pane->waitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
}

// urxvt sends Alt with a function or cursor key as Esc before the key's own sequence: Alt-F3,
// Alt-F4, Alt-Up and Alt-PgDn are each refused with the short tone as xterm's forms are, and
// open no menu, so the letter typed after them lands in the field.
TEST_P(Keys, UrxvtsAltFormsAreRefusedAsXtermsAre) {
  openPeople();
  const std::vector<std::vector<std::string>> forms = {
      {"1b", "1b", "5b", "31", "33", "7e"}, {"1b", "1b", "5b", "31", "34", "7e"}, {"1b", "1b", "5b", "41"},
      {"1b", "1b", "5b", "36", "7e"}};
  int bells = pane->bells();
  for (const auto& bytes : forms) {
    std::vector<std::string> args = {"send-keys", "-t", "e2e", "-H"};
    args.insert(args.end(), bytes.begin(), bytes.end());
    pane->tmux(args);
    ASSERT_TRUE(pane->waitForBells(++bells)) << bytes[3];
  }
  pane->type("e");
  ASSERT_TRUE(pane->waitForRow(3, "NAME        \u255Felpha Beta Gamma"));
  ASSERT_TRUE(pane->waitForCursor(3, 15));
  EXPECT_EQ(pane->last.row(13), "") << "no menu";
  endThroughMenu(0);
}

// The terminal is raw: Ctrl-C, Ctrl-Z, Ctrl-S and Ctrl-Q neither interrupt, stop nor pause the
// program but are typed into the field as characters 3, 26, 19 and 17.
TEST_P(Keys, ControlCharactersAreTypedLikeOthers) {
  openPeople();
  pane->keys({"C-c", "C-z", "C-s", "C-q"});
  ASSERT_TRUE(pane->waitForRow(3, "\u2665\u2192\u203C\u25C4a Beta Gamma"));
  ASSERT_TRUE(pane->waitForCursor(3, 18));
  endThroughMenu(0);
}

// The cursor is an underline in overwrite typing and a block in insert typing; where the
// terminal cannot set the shape (screen, the Linux console), insert shows its "very visible"
// cursor. The terminal's own shape comes back at the end.
TEST_P(Keys, InsertTypingChangesTheCursorShape) {
  struct Shapes {
    std::string insert, overwrite, atEnd;
  };
  const Shapes shapes = GetParam().starts_with("screen") ? Shapes{"\x1b[34l", "\x1b[34h", "\x1b[?25h"}
                        : GetParam() == "linux"          ? Shapes{"\x1b[?8c", "\x1b[?0c", "\x1b[?25h"}
                                                         : Shapes{"\x1b[2 q", "\x1b[4 q", "\x1b[0 q"};
  openPeople();
  pane->recordOutput("output.log");
  pane->key("IC");
  size_t at = pane->waitForFileText("output.log", shapes.insert);
  ASSERT_NE(at, std::string::npos);
  pane->key("IC");
  at = pane->waitForFileText("output.log", shapes.overwrite, at);
  ASSERT_NE(at, std::string::npos);
  endThroughMenu(0);
  EXPECT_NE(pane->waitForFileText("output.log", shapes.atEnd, at), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Terminals, Keys, ::testing::ValuesIn(kTerminalTypes), termName);

}  // namespace
}  // namespace tablorix::e2e
