/*
 * Checks how the editor answers keys in its Edit, Find and Add modes: by ending the run with an
 * outcome, giving a command, or refusing with a short tone. Three tests walk tables of scripts,
 * building a new EditorFixture per case and comparing its sounds, given commands and editor state
 * afterwards. The last one calls runEditor and continueEditor itself, to look at the state between
 * a command and the keys after it.
 */
#include "editor/key_dispatch.h"

#include <gtest/gtest.h>

#include <optional>

#include "editor/editor_fixture.h"

namespace tablorix::testing {
namespace {

constexpr EditorMode Edit = EditorMode::Edit, Find = EditorMode::Find, Add = EditorMode::Add;

// Rows are filled by position, and the sound counts may be left off for a silent key: {Edit,
// {"F2"}, O::F2, 1} expects one beep and no short tone.
struct OutcomeCase {
  EditorMode mode;
  std::vector<std::string> script;
  EditorOutcome outcome;
  int beeps = 0;
  int shortTones = 0;
};

TEST(KeyDispatch, OutcomesPerMode) {
  using O = EditorOutcome;
  // In Add, neither Enter nor F2, F4 and F5 end the run, so those rows close with PgDn; the last
  // expects three short tones before it.
  const OutcomeCase cases[] = {
      {Edit, {"Enter"}, O::Enter},       {Edit, {"PgDn"}, O::PgDn},         {Edit, {"F4"}, O::F4},
      {Edit, {"F5"}, O::F5},             {Edit, {"Alt-U"}, O::AltU},        {Edit, {"F2"}, O::F2, 1},
      {Edit, {"Alt-A"}, O::AltA, 1},     {Edit, {"Alt-S"}, O::AltS, 1},     {Find, {"Enter"}, O::Enter},
      {Find, {"PgDn"}, O::PgDn},         {Find, {"F4"}, O::F4},             {Find, {"F5"}, O::F5},
      {Find, {"Alt-U"}, O::AltU},        {Find, {"F2"}, O::F2, 1},          {Find, {"Alt-A"}, O::AltA, 1},
      {Find, {"Alt-S"}, O::AltS, 1},     {Add, {"Esc"}, O::Escape},         {Add, {"PgDn"}, O::PgDn},
      {Add, {"Alt-U"}, O::AltU},         {Add, {"Alt-A"}, O::AltA, 1},      {Add, {"Alt-S"}, O::AltS, 1},
      {Add, {"Enter", "PgDn"}, O::PgDn}, {Add, {"F2", "F4", "F5", "PgDn"}, O::PgDn, 0, 3},
  };
  for (const auto& c : cases) {
    EditorFixture b({5, 5}, {"ABCDE"}, c.mode);
    EXPECT_EQ(b.run(c.mode, c.script), c.outcome) << c.script.front();
    EXPECT_EQ(b.beeps(), c.beeps) << c.script.front();
    EXPECT_EQ(b.shortTones(), c.shortTones) << c.script.front();
    EXPECT_FALSE(b.editor.changed) << c.script.front();
    EXPECT_TRUE(b.commandsGiven.empty()) << c.script.front();
    // An empty queue shows that the script's last key ended the run: had Enter ended it in Add,
    // PgDn would still be waiting.
    EXPECT_TRUE(b.backend.keys.empty()) << c.script.front();
  }
}

// The keys that give commands, in every mode that takes them; the run goes on after each.
TEST(KeyDispatch, CommandKeys) {
  using C = EditorOutcome;
  const std::pair<const char*, EditorOutcome> keys[] = {
      {"F1", C::Help},        {"Alt-H", C::Help},    {"F3", C::Previous},     {"PgUp", C::Previous},
      {"Ctrl-PgUp", C::First}, {"Ctrl-PgDn", C::Last}, {"F6", C::Delete},     {"Alt-D", C::Delete},
      {"F8", C::Find},        {"Alt-F", C::Find},    {"F9", C::FindNext},     {"Alt-N", C::FindNext},
      {"F10", C::Menu},       {"Alt-Q", C::Menu},    {"Esc", C::Menu},
  };
  for (const EditorMode mode : {Edit, Find, Add}) {
    for (const auto& [key, command] : keys) {
      if (mode == Add && std::string(key) == "Esc") continue;  // ends the add form's run instead
      EditorFixture b({5}, {"ABCDE"}, mode);
      b.runAndEnd(mode, {key});
      // The first letter is enough to tell function keys from Alt-F: in Add, F8 gives no command
      // and one tone, while Alt-F gives Find and no tone.
      const bool taken = mode != Add || key[0] != 'F';
      EXPECT_EQ(b.commandsGiven, taken ? std::vector{command} : std::vector<EditorOutcome>{}) << key;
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
    // Moves the cursor and turns insert on first, so that a refused key which reset either would
    // show.
    std::vector<std::string> all = {"Down", "Right*2", "Ins"};
    all.insert(all.end(), keys.begin(), keys.end());
    b.runAndEnd(mode, all);
    // One tone per refused key and none for the set-up keys: the row of F1 to F10 expects 10.
    EXPECT_EQ(b.shortTones(), static_cast<int>(keys.size())) << keys.front();
    EXPECT_EQ(b.beeps(), 0) << keys.front();
    EXPECT_FALSE(b.editor.changed) << keys.front();
    EXPECT_EQ(b.editor.cursorRow, 4) << keys.front();
    EXPECT_EQ(b.editor.cursorColumn, 16) << keys.front();
    EXPECT_TRUE(b.editor.insert) << keys.front();
    EXPECT_EQ(b.text(1).substr(0, 5), "ABCDE") << keys.front();
    EXPECT_EQ(b.text(2).substr(0, 5), "FGHIJ") << keys.front();
    EXPECT_TRUE(b.commandsGiven.empty()) << keys.front();
  }
}

// A command ends the run with its outcome at once, the state as the key left it; going on, the
// run takes the next key where it stopped.
TEST(KeyDispatch, ACommandReturnsWithTheRunsStateAndTheRunGoesOnFromIt) {
  EditorFixture b({5, 5}, {"ABCDE", "FGHIJ"}, Add);
  for (const Key& k : keysFromScript({"x", "Down", "Ins", "Alt-Q", "y", "PgDn"})) b.backend.keys.push_back(k);
  EXPECT_EQ(runEditor(b.editor, Add, b.view()), EditorOutcome::Menu);
  // Alt-Q is the fourth of six keys, so y and PgDn are still unread.
  EXPECT_EQ(b.backend.keys.size(), 2u);
  EXPECT_TRUE(b.editor.changed);
  EXPECT_TRUE(b.editor.insert);
  EXPECT_EQ(b.editor.cursorRow, 4);
  EXPECT_EQ(continueEditor(b.editor, b.view()), EditorOutcome::PgDn);
  EXPECT_EQ(b.text(1).substr(0, 5), "xBCDE");
  // The x moved the cursor one column on and Down kept that column, so with insert still on, y
  // lands between F and G.
  EXPECT_EQ(b.text(2).substr(0, 6), "FyGHIJ");
  EXPECT_EQ(b.editor.mode, Add);
}

}  // namespace
}  // namespace tablorix::testing
