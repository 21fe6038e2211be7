/*
 * Checks what each key does in the edit, find and add modes: end the run with a RunEnding, return
 * an EditorCommand after which the run can go on, or be refused with a short tone. The tables feed
 * keys through EditorFixture, which records commands and sounds, and the checks also cover what
 * must not change. The later tests compare the key table with two things shown to the user, the
 * help screen and the key bar, so a change to the keys has to agree with both.
 */
#include "editor/key_dispatch.h"

#include <gtest/gtest.h>

#include <optional>

#include "console/help_screen.h"
#include "editor/editor_fixture.h"

namespace tablorix::testing {
namespace {

constexpr EditorMode Edit = EditorMode::Edit, Find = EditorMode::Find, Add = EditorMode::Add;

// A script whose last key ends the run, with the outcome and the sounds it gives.
struct OutcomeCase {
  EditorMode mode;
  std::vector<std::string> script;
  RunEnding outcome;
  int beeps = 0;
  // The add form refuses F2, F4 and F5, so the last row counts three tones before PgDn ends its
  // run.
  int shortTones = 0;
};

TEST(KeyDispatch, OutcomesPerMode) {
  using O = RunEnding;
  const OutcomeCase cases[] = {
      {Edit, {"Enter"}, O::Accept},      {Edit, {"PgDn"}, O::Next},          {Edit, {"F4"}, O::Next},
      {Edit, {"F5"}, O::Undo},           {Edit, {"Alt-U"}, O::StartAfresh},  {Edit, {"F2"}, O::Add, 1},
      {Edit, {"Alt-A"}, O::Add, 1},      {Edit, {"Alt-S"}, O::Next, 1},      {Find, {"Enter"}, O::Accept},
      {Find, {"PgDn"}, O::Next},         {Find, {"F4"}, O::Next},            {Find, {"F5"}, O::Undo},
      {Find, {"Alt-U"}, O::StartAfresh}, {Find, {"F2"}, O::Add, 1},          {Find, {"Alt-A"}, O::Add, 1},
      {Find, {"Alt-S"}, O::Next, 1},     {Add, {"Esc"}, O::Stop},            {Add, {"PgDn"}, O::Next},
      {Add, {"Alt-U"}, O::StartAfresh},  {Add, {"Alt-A"}, O::Add, 1},        {Add, {"Alt-S"}, O::Next, 1},
      {Add, {"Enter", "PgDn"}, O::Next}, {Add, {"F2", "F4", "F5", "PgDn"}, O::Next, 0, 3},
  };
  for (const auto& c : cases) {
    EditorFixture b({5, 5}, {"ABCDE"}, c.mode);
    // Uses run and not runAndEnd, so the key under test has to end the run itself. In the add form
    // Enter just moves on a field, which is why that row needs PgDn after it.
    EXPECT_EQ(b.run(c.mode, c.script), c.outcome) << c.script.front();
    EXPECT_EQ(b.beeps(), c.beeps) << c.script.front();
    EXPECT_EQ(b.shortTones(), c.shortTones) << c.script.front();
    EXPECT_FALSE(b.editor.changed) << c.script.front();
    EXPECT_TRUE(b.commandsGiven.empty()) << c.script.front();
    // Keys left over would mean that the run ended before the last key of the script.
    EXPECT_TRUE(b.backend.keys.empty()) << c.script.front();
  }
}

// The keys that give commands, in every mode that takes them; the run goes on after each.
TEST(KeyDispatch, CommandKeys) {
  using C = EditorCommand;
  const std::pair<const char*, EditorCommand> keys[] = {
      {"F1", C::Help},        {"Alt-H", C::Help},    {"F3", C::Previous},     {"PgUp", C::Previous},
      {"Ctrl-PgUp", C::First}, {"Ctrl-PgDn", C::Last}, {"F6", C::Delete},     {"Alt-D", C::Delete},
      {"F8", C::Find},        {"Alt-F", C::Find},    {"F9", C::FindNext},     {"Alt-N", C::FindNext},
      {"F10", C::Menu},       {"Alt-Q", C::Menu},    {"Esc", C::Menu},
  };
  for (const EditorMode mode : {Edit, Find, Add}) {
    for (const auto& [key, command] : keys) {
      // Its outcome is Stop, so the PgDn that runAndEnd adds would be left unread and no command
      // would be recorded.
      if (mode == Add && std::string(key) == "Esc") continue;  // ends the add form's run instead
      EditorFixture b({5}, {"ABCDE"}, mode);
      b.runAndEnd(mode, {key});
      // Tells function keys by the first letter of the name: F8 is refused in the add form, while
      // Alt-F starts with A and gives the same Find command.
      const bool taken = mode != Add || key[0] != 'F';
      // A refused key must give an empty list, not a different command.
      EXPECT_EQ(b.commandsGiven, taken ? std::vector{command} : std::vector<EditorCommand>{}) << key;
      EXPECT_EQ(b.shortTones(), taken ? 0 : 1) << key;  // the add form refuses every function key
      EXPECT_FALSE(b.editor.changed) << key;
    }
  }
}

// Refused keys sound the short tone and change nothing: not the texts, the cursor or the flag.
TEST(KeyDispatch, RefusedKeys) {
  const std::pair<EditorMode, std::vector<std::string>> cases[] = {
      {Edit, {"F7"}},
      {Find, {"F7"}},
      {Add, {"F7"}},
      {Add, {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"}},
      {Edit, {"Alt-F3", "Alt-F4", "Unknown", "Shift-F1", "Ctrl-F1", "Alt-W", "Alt-Z"}},
      {Find, {"Alt-F3", "Alt-F4", "Unknown"}},
      {Add, {"Alt-F3", "Unknown"}},
  };
  for (const auto& [mode, keys] : cases) {
    EditorFixture b({5, 5}, {"ABCDE", "FGHIJ"}, mode);
    // Moves to row 4, column 16 with insert on, so that a refused key which reset the cursor or
    // the flag would be noticed; the starting state would hide it.
    std::vector<std::string> all = {"Down", "Right*2", "Ins"};
    all.insert(all.end(), keys.begin(), keys.end());
    b.runAndEnd(mode, all);
    // One tone for each refused key: the row with F1 to F10 expects ten.
    EXPECT_EQ(b.shortTones(), static_cast<int>(keys.size())) << keys.front();
    EXPECT_EQ(b.beeps(), 0) << keys.front();
    EXPECT_FALSE(b.editor.changed) << keys.front();
    EXPECT_EQ(b.editor.cursorRow, 4) << keys.front();
    EXPECT_EQ(b.editor.cursorColumn, 16) << keys.front();
    EXPECT_TRUE(b.editor.insert) << keys.front();
    // Cut to five characters because the add form's texts are padded to 65.
    EXPECT_EQ(b.text(1).substr(0, 5), "ABCDE") << keys.front();
    EXPECT_EQ(b.text(2).substr(0, 5), "FGHIJ") << keys.front();
    EXPECT_TRUE(b.commandsGiven.empty()) << keys.front();
  }
}

// A command ends the run with its outcome at once, the state as the key left it; going on, the
// run takes the next key where it stopped.
TEST(KeyDispatch, ACommandReturnsWithTheRunsStateAndTheRunGoesOnFromIt) {
  EditorFixture b({5, 5}, {"ABCDE", "FGHIJ"}, Add);
  // Fills the key queue directly, because the fixture's run would carry on after the command by
  // itself and hide the state in between.
  for (const Key& k : keysFromScript({"x", "Down", "Ins", "Alt-Q", "y", "PgDn"})) b.backend.keys.push_back(k);
  EXPECT_EQ(runEditor(b.editor, Add, b.view()), EditorOutcome{EditorCommand::Menu});
  // The y and PgDn are still waiting: nothing is read after the key that gave the command.
  EXPECT_EQ(b.backend.keys.size(), 2u);
  EXPECT_TRUE(b.editor.changed);
  EXPECT_TRUE(b.editor.insert);
  EXPECT_EQ(b.editor.cursorRow, 4);
  // Takes no mode and still ends with Next on PgDn, so the mode is the one kept in the editor from
  // the first call.
  EXPECT_EQ(continueEditor(b.editor, b.view()), EditorOutcome{RunEnding::Next});
  EXPECT_EQ(b.text(1).substr(0, 5), "xBCDE");
  // The cursor stood at position 2 with insert on, so y goes between F and G. The add form's text
  // has room for the sixth character.
  EXPECT_EQ(b.text(2).substr(0, 6), "FyGHIJ");
  EXPECT_EQ(b.editor.mode, Add);
}

}  // namespace
}  // namespace tablorix::testing

namespace tablorix::testing {
namespace {

// The help screen's rows after its heading, as they read: its lines of the keys come from the
// key table.
TEST(KeyDispatch, TheHelpScreenNamesTheKeysAsItAlwaysHas) {
  // Spaces count: each row is compared as a whole string, and the two empty strings are rows of
  // the screen too.
  const std::string expected[] = {
      "ESCape = quit, return to system       Enter  = accept changes",
      "HOME   = position to column 1         ^HOME  = position to line 1, col 1",
      "END    = position to last char        ^END   = delete from cursor",
      "^right = next word                    ^left  = previous word",
      "",
      "F1   alt-H  = Help, display keys      F2   alt-A  = add a new record",
      "F3   PgUp   = previous record         F4   PgDn   = next record",
      "F5   alt-U  = Undo edit changes       F6   alt-D  = Delete current record",
      "F7   alt-S  = Search (future)         F8   alt-F  = Find a record",
      "F9   alt-N  = find Next record        F10  alt-Q  = Quit, return to system",
      "a-F3 ^PgUp  = top, first record       a-F4 ^PgDn  = bottom, last record",
      "",
  };
  const std::vector<Text> keyLines = keyHelpLines();
  const std::vector<HelpLine> screen = helpScreen(keyLines);
  const std::span<const HelpLine> heading = helpHeading();
  // Fatal, as are the sizes below: the loops and heading[11] index into these rows.
  ASSERT_EQ(heading.size(), 12u);
  ASSERT_EQ(screen.size(), heading.size() + std::size(expected));
  for (size_t i = 0; i < heading.size(); ++i) EXPECT_EQ(screen[i].text, heading[i].text) << "row " << i + 1;
  EXPECT_EQ(heading[11].text, "                      Editing and Positioning keys");
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(screen[heading.size() + i].text, expected[i]) << "row " << heading.size() + i + 1;
    EXPECT_EQ(screen[heading.size() + i].attribute, 2) << "row " << heading.size() + i + 1;
  }
  // The screen has 24 rows: 12 of heading, these 11, and so one that helpScreen adds.
  EXPECT_EQ(keyLines.size(), 11u);
}

// The key bar leaves out the labels of the function keys the key table refuses to a record for
// looking only.
TEST(KeyDispatch, TheKeyBarAndTheKeyTableAgreeOnTheKeysThatChangeRecords) {
  // Entry i of the bar belongs to function key i + 1, whose scan code is F1's plus i; the cast is
  // needed because the sum is an int.
  for (size_t i = 0; i < kKeyBar.size(); ++i) {
    const Key key = extendedKey(static_cast<std::uint8_t>(scan::F1 + i));
    EXPECT_EQ(kKeyBar[i].changesRecords, changesRecords(key)) << "F" << i + 1;
  }
  // The Alt keys must give the same answer as the function keys they stand beside on the help
  // screen, F2 with Alt-A and F6 with Alt-D.
  for (const std::uint8_t scanCode : {scan::Del, scan::CtrlEnd, scan::F2, scan::AltA, scan::F6, scan::AltD})
    EXPECT_TRUE(changesRecords(extendedKey(scanCode))) << int{scanCode};
  for (const std::uint8_t scanCode : {scan::Home, scan::PgDn, scan::F8, scan::AltU, scan::Unknown})
    EXPECT_FALSE(changesRecords(extendedKey(scanCode))) << int{scanCode};
  EXPECT_FALSE(changesRecords(charKey(ascii::Enter)));
  // False even for a character that the editor would type into a field: this question does not
  // cover typing.
  EXPECT_FALSE(changesRecords(charKey('a')));
}

}  // namespace
}  // namespace tablorix::testing
