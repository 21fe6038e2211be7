// The commands the editor's keys give, carried out on a program state set up by hand.
#include "control/editor_commands.h"

#include <gtest/gtest.h>

#include <optional>

#include "dbfiles/index_table.h"
#include "editor/editor_fixture.h"

namespace tablorix::testing {
namespace {

constexpr EditorMode Edit = EditorMode::Edit, Find = EditorMode::Find, Add = EditorMode::Add;

// A program with fields of given widths and its working texts drawn, an index whose entries up
// to the end position name no record unless made live, and no file open.
struct ProgramBench {
  ScriptedBackend backend;
  Program p;
  FieldEditor editor;
  RunEnd end;  // of the last run

  ProgramBench(const std::vector<int>& widths, const std::vector<std::string>& contents, EditorMode mode) {
    p.console.backend = &backend;
    p.console.scheme = colourSchemeFor(false);
    backend.keepScreens = true;
    p.db.fields = fieldsOfWidths(widths);
    for (size_t i = 0; i < widths.size(); ++i) {
      const std::string content = i < contents.size() ? contents[i] : "";
      text(static_cast<int>(i + 1)) = leftJustify(content, mode == Add ? kAddTextLength : widths[i]);
      drawFieldValue(p.console, static_cast<int>(i + 1), substring(text(static_cast<int>(i + 1)), 1, widths[i]));
    }
    setEndPos(1);
  }

  void setEndPos(int endPos) {
    IndexTable& t = p.db.index;
    t = makeIndexTable(p.db.fields.count, IndexLayout::Decimal);
    t.entries.assign(static_cast<size_t>(endPos * t.entryLength), '\0');
    t.endPos = endPos;
  }
  // Entry n names record n.
  void makeLive(int position) {
    IndexTable& t = p.db.index;
    const std::string entry = std::string(static_cast<size_t>(t.keyLength), 'K') + decimalNumber(position);
    t.entries.replace(static_cast<size_t>((position - 1) * t.entryLength), entry.size(), entry);
  }

  Text& text(int field) { return p.browse.workingTexts[static_cast<size_t>(field)]; }

  // The outcome the run ended with for its activity.
  RunEnding run(EditorMode mode, const std::vector<std::string>& script) {
    for (const Key& k : keysFromScript(expanded(script))) backend.keys.push_back(k);
    end = runGivingCommands(p, editor, mode);
    EXPECT_FALSE(end.leaveTo) << "the run gave up for a browse step";
    return end.outcome;
  }

  // The step at which the run gave up every activity; nothing when it ended for its activity.
  LeaveTo resumedAt(EditorMode mode, const std::vector<std::string>& script) {
    for (const Key& k : keysFromScript(expanded(script))) backend.keys.push_back(k);
    end = runGivingCommands(p, editor, mode);
    return end.leaveTo;
  }

  std::string row(int r, int from = 1, int to = 80) const { return rowText(p.console.screen, r, from, to); }
  bool everShown(int r, const std::string& text) const {
    for (const TextScreen& s : backend.shownAtKeyWait)
      if (rowText(s, r).find(text) != std::string::npos) return true;
    return false;
  }
  int count(Sound s) const { return static_cast<int>(std::count(backend.sounds.begin(), backend.sounds.end(), s)); }
  int shortTones() const { return count(Sound::ShortTone); }
  int beeps() const { return count(Sound::Beep); }
};

// Navigation on the find form moves the position, beeps and keeps the form with what was typed.
TEST(EditorCommands, NavigationOnTheFindFormGoesOn) {
  ProgramBench b({5, 5}, {}, Find);
  b.p.browse.position = 1;
  b.setEndPos(4);
  b.p.find.scanPosition = 3;
  EXPECT_EQ(b.run(Find, {"ab", "PgUp", "c", "F3", "d", "Ctrl-PgUp", "e", "Alt-D", "F6", "Enter"}), RunEnding::Accept);
  EXPECT_EQ(b.text(1), "abcde");
  EXPECT_EQ(b.beeps(), 3);
  EXPECT_EQ(b.shortTones(), 2);  // position 0 after Ctrl-PgUp: no current record to delete
  EXPECT_EQ(b.p.browse.position, 0);
  EXPECT_EQ(b.p.find.scanPosition, 0);
  EXPECT_TRUE(b.editor.changed);
  EXPECT_EQ(b.editor.mode, Find);
  EXPECT_EQ(b.row(25), std::string(80, ' '));  // the form stays without the key bar
}

TEST(EditorCommands, NavigationInEditModeResumesBrowsing) {
  struct Case {
    std::vector<std::string> script;
    int position;
  };
  const Case cases[] = {
      {{"x", "PgUp"}, 1},  // at position 1 no step back
      {{"x", "F3"}, 1},
      {{"x", "Ctrl-PgUp"}, 0},
      {{"x", "Ctrl-PgDn"}, 0},  // a single slot before the end marker: the step back reaches 0
  };
  for (const auto& c : cases) {
    ProgramBench b({5}, {"ABCDE"}, Edit);
    b.p.browse.position = 1;
    b.p.find.scanPosition = 7;
    EXPECT_EQ(b.resumedAt(Edit, c.script), BrowseStep::Advance) << c.script[1];
    EXPECT_EQ(b.p.browse.position, c.position) << c.script[1];
    EXPECT_EQ(b.p.find.scanPosition, c.script[1] == "Ctrl-PgUp" ? 0 : 7) << c.script[1];
    EXPECT_EQ(b.beeps(), 0) << c.script[1];
  }
}

TEST(EditorCommands, LastLeavesEveryMode) {
  for (EditorMode mode : {Edit, Find, Add}) {
    ProgramBench b({5}, {}, mode);
    b.p.browse.position = 1;
    EXPECT_EQ(b.resumedAt(mode, {"a", "Ctrl-PgDn"}), BrowseStep::Advance);
    EXPECT_EQ(b.p.browse.position, 0);
  }
}

TEST(EditorCommands, DeleteWithoutACurrentRecordIsRefused) {
  const std::pair<EditorMode, std::vector<std::string>> cases[] = {
      {Add, {"Alt-D"}},         // adding has no current record: its position is the end marker's
      {Edit, {"F6", "Alt-D"}},  // position 0
  };
  for (const auto& [mode, keys] : cases) {
    ProgramBench b({5}, {"ABCDE"}, mode);
    b.p.browse.position = mode == Add ? b.p.db.index.endPos : 0;
    std::vector<std::string> script = {"Right", "Ins"};
    script.insert(script.end(), keys.begin(), keys.end());
    script.push_back(mode == Add ? "PgDn" : "Enter");
    b.run(mode, script);
    EXPECT_EQ(b.shortTones(), static_cast<int>(keys.size())) << keys.front();
    EXPECT_EQ(b.beeps(), 0) << keys.front();
    EXPECT_FALSE(b.editor.changed) << keys.front();
    EXPECT_EQ(b.editor.cursorColumn, 15) << keys.front();
    EXPECT_TRUE(b.editor.insert) << keys.front();
    EXPECT_EQ(b.row(25), std::string(80, ' ')) << keys.front();  // no question, no key bar
  }
}

// After a delete declined on the find form the key bar was drawn last: what is typed then shows
// in its attribute.
TEST(EditorCommands, TypingAfterADeleteOnTheFindFormShowsInTheNormalAttribute) {
  ProgramBench b({5, 5}, {}, Find);
  b.setEndPos(3);
  b.makeLive(1);
  b.p.browse.position = 1;
  EXPECT_EQ(b.run(Find, {"a", "F6", "n", "b", "Enter"}), RunEnding::Accept);
  EXPECT_EQ(rowText(b.backend.shownAtKeyWait[2], 2, 1, 20), "Delete record? (Y/N)");
  EXPECT_EQ(cellAt(b.p.console.screen, 3, 14), (Cell{'a', 0x70}));
  EXPECT_EQ(cellAt(b.p.console.screen, 3, 15), (Cell{'b', 7}));
  EXPECT_EQ(b.row(25, 1, 5), "1Help");
  EXPECT_EQ(b.beeps(), 1);
  EXPECT_EQ(b.p.browse.position, 1);
}

TEST(EditorCommands, HelpOnTheFindFormKeepsTheFormGoing) {
  ProgramBench b({5, 5}, {}, Find);
  b.p.shownName = "SALES";
  b.run(Find, {"ab", "Alt-H", "Text: ", "c", "F1", "Text: ", "Enter"});
  ASSERT_EQ(b.backend.shownAtKeyWait.size(), 8u);
  EXPECT_EQ(rowText(b.backend.shownAtKeyWait[3], 25, 1, 26), "Press any key to continue:");
  // After the help: title row, key bar and labels with blank value areas; the criteria stay.
  EXPECT_EQ(b.row(1, 26, 42), "Data Base - SALES");
  EXPECT_EQ(b.row(25, 1, 5), "1Help");
  EXPECT_EQ(b.row(3, 1, 18), "FIELD1      \xC7" "     ");
  EXPECT_EQ(b.text(1), "abc  ");
  EXPECT_EQ(cellAt(b.p.console.screen, 3, 16).attribute, 0x70);  // typed after the help
  EXPECT_EQ(b.beeps(), 2);
  // One forward, no step back from 1; then to 2 and back over the entry at 1, which names no record.
  EXPECT_EQ(b.p.browse.position, 0);
  EXPECT_EQ(b.editor.mode, Find);
}

TEST(EditorCommands, HelpInEditModeResumesBrowsing) {
  ProgramBench b({5}, {"ABCDE"}, Edit);
  EXPECT_EQ(b.resumedAt(Edit, {"x", "F1", "Enter"}), BrowseStep::Advance);
  EXPECT_EQ(b.p.browse.position, 1);
  EXPECT_EQ(b.beeps(), 0);
}

TEST(EditorCommands, MenuOpensFromEveryModeButF10WhileAdding) {
  const std::pair<EditorMode, const char*> cases[] = {
      {Edit, "Esc"}, {Edit, "F10"}, {Edit, "Alt-Q"}, {Find, "Esc"}, {Find, "F10"}, {Find, "Alt-Q"}, {Add, "Alt-Q"},
  };
  for (const auto& [mode, key] : cases) {
    ProgramBench b({5}, {"ABCDE"}, mode);
    EXPECT_EQ(b.resumedAt(mode, {"x", key, "E"}), BrowseStep::Exit) << key;
    EXPECT_EQ(b.row(7, 20, 44), "E = End, return to system") << key;
  }
  ProgramBench add({5}, {}, Add);
  EXPECT_EQ(add.run(Add, {"F10", "PgDn"}), RunEnding::Next);
  EXPECT_EQ(add.shortTones(), 1);
}

// Choice A at a menu opened from a run: adding runs, and the run ends with the key that ended
// adding; on the find form with the changed flag adding left; on an add form at once, for its
// adding to go on.
TEST(EditorCommands, MenuChoiceAddGoesOnAsTheRunsModeWants) {
  ProgramBench edit({5}, {"ABCDE"}, Edit);
  edit.p.browse.position = 1;
  // The record's run ends with the key that ended adding and without its changes, for the
  // browse cycle to act on: the record on screen is not written back.
  EXPECT_EQ(edit.run(Edit, {"x", "Esc", "a", "Esc"}), RunEnding::Stop);
  EXPECT_FALSE(edit.end.changed);
  EXPECT_TRUE(edit.everShown(2, "Keys: PgDn accepts new record"));
  EXPECT_EQ(edit.p.browse.position, 0);

  ProgramBench find({5}, {"ABCDE"}, Find);
  find.p.browse.position = 1;
  EXPECT_EQ(find.run(Find, {"x", "F10", "a", "Esc"}), RunEnding::Stop);
  EXPECT_FALSE(find.end.changed);  // as the untouched add form left it
  EXPECT_EQ(find.editor.mode, Find);
  EXPECT_EQ(find.p.browse.position, 0);

  ProgramBench typed({5}, {"ABCDE"}, Find);
  EXPECT_EQ(typed.run(Find, {"F10", "a", "q", "Esc"}), RunEnding::Stop);
  EXPECT_TRUE(typed.end.changed);  // the add form was typed into, then left with Esc

  ProgramBench add({5}, {"ABCDE"}, Add);
  add.p.browse.position = 1;
  add.run(Add, {"x", "Alt-Q", "a"});
  EXPECT_TRUE(add.end.addingChosen);
  EXPECT_EQ(add.backend.keys.size(), 0u);
  EXPECT_EQ(add.row(2), std::string(80, ' '));  // no add form of its own: the browse screen repainted
  EXPECT_EQ(add.row(25, 1, 5), "1Help");
  EXPECT_EQ(add.p.browse.position, 1);
}

// The find form left with nothing typed: the texts typed into it must never reach the record or
// a new record.
TEST(EditorCommands, FindFormLeftUntouchedFromEditShowsTheRecordAgain) {
  for (const char* key : {"F8", "Alt-F", "F9", "Alt-N"}) {  // find next without criteria opens the form
    ProgramBench b({5, 5}, {"ABCDE", "FGHIJ"}, Edit);
    b.p.browse.position = 3;
    b.setEndPos(5);
    EXPECT_EQ(b.resumedAt(Edit, {"x", key, "abc", "Alt-U", "Enter"}), BrowseStep::Advance) << key;
    EXPECT_EQ(b.p.browse.position, 2) << key;  // the advance step comes back to position 3
    EXPECT_EQ(b.beeps(), 0) << key;
  }
}

TEST(EditorCommands, FindFormLeftUntouchedFromAddStartsABlankForm) {
  for (const char* key : {"Alt-F", "Alt-N"}) {
    ProgramBench b({5, 5}, {"ABCDE"}, Add);
    b.p.browse.position = b.p.db.index.endPos;
    EXPECT_EQ(b.run(Add, {"x", key, "abc", "Alt-U", "PgDn"}), RunEnding::StartAfresh) << key;
    EXPECT_EQ(b.editor.mode, Add) << key;
    EXPECT_EQ(b.row(2, 1, 30), "Keys: PgDn accepts new record,") << key;
    EXPECT_EQ(b.p.browse.position, b.p.db.index.endPos) << key;
    EXPECT_EQ(b.beeps(), 0) << key;
  }
}

TEST(EditorCommands, FindFormLeftUntouchedFromTheFindFormGoesOn) {
  ProgramBench b({5, 5}, {}, Find);
  b.p.browse.position = 2;
  b.setEndPos(5);
  EXPECT_EQ(b.run(Find, {"x", "F8", "Down", "Enter", "y", "Enter"}), RunEnding::Accept);
  EXPECT_EQ(b.beeps(), 1);
  EXPECT_EQ(b.text(1), "     ");  // the new form's texts
  EXPECT_EQ(b.text(2), "y    ");  // typed where the new form's run left the cursor
  EXPECT_EQ(b.editor.mode, Find);
  EXPECT_TRUE(b.editor.changed);
  EXPECT_EQ(b.p.browse.position, 2);
}

}  // namespace
}  // namespace tablorix::testing
