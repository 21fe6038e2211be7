#include "editor/editor_commands.h"

#include <gtest/gtest.h>

#include <optional>

#include "editor/editor_bench.h"

namespace tablorix::testing {
namespace {

// The step at which the run resumed browsing; nothing when it returned.
std::optional<BrowseStep> resumedAt(EditorBench& b, EditorMode mode, const std::vector<std::string>& script) {
  try {
    b.run(mode, script);
  } catch (const Resume& r) {
    return r.step;
  }
  return std::nullopt;
}

// Navigation on the find form moves the position, beeps and keeps the form with what was typed.
TEST(EditorCommands, NavigationOnTheFindFormGoesOn) {
  EditorBench b({5, 5}, {}, EditorMode::Find);
  b.p.browse.position = 1;
  b.p.index.endPos = 4;
  b.p.find.scanPosition = 3;
  EXPECT_EQ(b.run(EditorMode::Find, {"ab", "PgUp", "c", "F3", "d", "Ctrl-PgUp", "e", "Alt-D", "F6", "Enter"}), 13);
  EXPECT_EQ(b.text(1), "abcde");
  EXPECT_EQ(b.beeps(), 3);
  EXPECT_EQ(b.shortTones(), 2);  // position 0 after Ctrl-PgUp: no current record to delete
  EXPECT_EQ(b.p.browse.position, 0);
  EXPECT_EQ(b.p.find.scanPosition, 0);
  EXPECT_TRUE(b.p.editor.changed);
  EXPECT_EQ(b.p.editor.mode, EditorMode::Find);
  EXPECT_EQ(b.row(25), std::string(80, ' '));  // the form stays without the key bar
}

TEST(EditorCommands, NavigationInEditModeResumesBrowsing) {
  struct Case {
    std::vector<std::string> script;
    int position;
  };
  const Case cases[] = {
      {{"x", "PgUp"}, 1},        // at position 1 no step back
      {{"x", "F3"}, 1},
      {{"x", "Ctrl-PgUp"}, 0},
      {{"x", "Ctrl-PgDn"}, 0},   // a single slot before the end marker: the step back reaches 0
  };
  for (const auto& c : cases) {
    EditorBench b({5}, {"ABCDE"}, EditorMode::Edit);
    b.p.browse.position = 1;
    b.p.index.endPos = 1;
    b.p.find.scanPosition = 7;
    EXPECT_EQ(resumedAt(b, EditorMode::Edit, c.script), BrowseStep::Advance) << c.script[1];
    EXPECT_EQ(b.p.browse.position, c.position) << c.script[1];
    EXPECT_EQ(b.p.find.scanPosition, c.script[1] == "Ctrl-PgUp" ? 0 : 7) << c.script[1];
    EXPECT_EQ(b.beeps(), 0) << c.script[1];
  }
}

TEST(EditorCommands, LastLeavesEveryMode) {
  for (EditorMode mode : {EditorMode::Edit, EditorMode::Find, EditorMode::Add}) {
    EditorBench b({5}, {}, mode);
    b.p.browse.position = 1;
    EXPECT_EQ(resumedAt(b, mode, {"a", "Ctrl-PgDn"}), BrowseStep::Advance);
    EXPECT_EQ(b.p.browse.position, 0);
  }
}

TEST(EditorCommands, HelpOnTheFindFormKeepsTheFormGoing) {
  EditorBench b({5, 5}, {}, EditorMode::Find);
  b.p.browse.databaseName = "SALES";
  b.run(EditorMode::Find, {"ab", "Alt-H", "Text: ", "c", "F1", "Text: ", "Enter"});
  ASSERT_EQ(b.backend.shownAtKeyWait.size(), 8u);
  EXPECT_EQ(rowText(b.backend.shownAtKeyWait[3], 25, 1, 26), "Press any key to continue:");
  // After the help: title row, key bar and labels with blank value areas; the criteria stay.
  EXPECT_EQ(b.row(1, 26, 42), "Data Base - SALES");
  EXPECT_EQ(b.row(25, 1, 5), "1Help");
  EXPECT_EQ(b.row(3, 1, 18), "FIELD1      \xC7" "     ");
  EXPECT_EQ(b.text(1), "abc  ");
  EXPECT_EQ(b.beeps(), 2);
  // One forward, no step back from 1; then to 2 and back over the entry at 1, which names no record.
  EXPECT_EQ(b.p.browse.position, 0);
  EXPECT_EQ(b.p.editor.mode, EditorMode::Find);
}

TEST(EditorCommands, HelpInEditModeResumesBrowsing) {
  EditorBench b({5}, {"ABCDE"}, EditorMode::Edit);
  EXPECT_EQ(resumedAt(b, EditorMode::Edit, {"x", "F1", "Enter"}), BrowseStep::Advance);
  EXPECT_EQ(b.p.browse.position, 1);
  EXPECT_EQ(b.beeps(), 0);
}

TEST(EditorCommands, MenuOpensFromEveryModeButF10WhileAdding) {
  const std::pair<EditorMode, const char*> cases[] = {
      {EditorMode::Edit, "Esc"}, {EditorMode::Edit, "F10"}, {EditorMode::Edit, "Alt-Q"},
      {EditorMode::Find, "Esc"}, {EditorMode::Find, "F10"}, {EditorMode::Find, "Alt-Q"},
      {EditorMode::Add, "Alt-Q"},
  };
  for (const auto& [mode, key] : cases) {
    EditorBench b({5}, {"ABCDE"}, mode);
    EXPECT_EQ(resumedAt(b, mode, {"x", key, "E"}), BrowseStep::Exit) << key;
    EXPECT_EQ(b.row(7, 20, 44), "E = End, return to system") << key;
  }
  EditorBench add({5}, {}, EditorMode::Add);
  EXPECT_EQ(add.run(EditorMode::Add, {"F10", "PgDn"}), 81);
  EXPECT_EQ(add.shortTones(), 1);
}

// Choice A at a menu opened from a run: the run returns the key that ended adding, in its own
// mode, marked as come back from the menu.
TEST(EditorCommands, MenuChoiceAddReturnsTheKeyThatEndedAdding) {
  const std::pair<EditorMode, const char*> cases[] = {
      {EditorMode::Edit, "Esc"}, {EditorMode::Find, "F10"}, {EditorMode::Add, "Alt-Q"}};
  for (const auto& [mode, key] : cases) {
    EditorBench b({5}, {"ABCDE"}, mode);
    b.p.browse.position = 1;
    EXPECT_EQ(b.run(mode, {"x", key, "a", "Esc"}), 27) << key;
    EXPECT_EQ(b.p.editor.mode, mode) << key;
    EXPECT_TRUE(b.p.editor.returnedFromMenu) << key;
    EXPECT_FALSE(b.p.editor.changed) << key;  // as the untouched add form left it
    EXPECT_EQ(b.p.browse.position, 0) << key;
  }
}

// The find form left with nothing typed: the texts typed into it must never reach the record or
// a new record.
TEST(EditorCommands, FindFormLeftUntouchedFromEditShowsTheRecordAgain) {
  for (const char* key : {"F8", "Alt-F", "F9", "Alt-N"}) {  // find next without criteria opens the form
    EditorBench b({5, 5}, {"ABCDE", "FGHIJ"}, EditorMode::Edit);
    b.p.browse.position = 3;
    b.p.index.endPos = 5;
    EXPECT_EQ(resumedAt(b, EditorMode::Edit, {"x", key, "abc", "Alt-U", "Enter"}), BrowseStep::Advance) << key;
    EXPECT_EQ(b.p.browse.position, 2) << key;  // the advance step comes back to position 3
    EXPECT_EQ(b.beeps(), 0) << key;
  }
}

TEST(EditorCommands, FindFormLeftUntouchedFromAddStartsABlankForm) {
  for (const char* key : {"Alt-F", "Alt-N"}) {
    EditorBench b({5, 5}, {"ABCDE"}, EditorMode::Add);
    b.p.browse.position = b.p.index.endPos;
    EXPECT_EQ(b.run(EditorMode::Add, {"x", key, "abc", "Alt-U", "PgDn"}), 22) << key;
    EXPECT_EQ(b.p.editor.mode, EditorMode::Add) << key;
    EXPECT_EQ(b.row(2, 1, 30), "Keys: PgDn accepts new record,") << key;
    EXPECT_EQ(b.p.browse.position, b.p.index.endPos) << key;
    EXPECT_EQ(b.beeps(), 0) << key;
  }
}

TEST(EditorCommands, FindFormLeftUntouchedFromTheFindFormGoesOn) {
  EditorBench b({5, 5}, {}, EditorMode::Find);
  b.p.browse.position = 2;
  b.p.index.endPos = 5;
  EXPECT_EQ(b.run(EditorMode::Find, {"x", "F8", "Enter", "y", "Enter"}), 13);
  EXPECT_EQ(b.beeps(), 1);
  EXPECT_EQ(b.text(1), "y    ");  // the new form's texts
  EXPECT_EQ(b.p.editor.mode, EditorMode::Find);
  EXPECT_EQ(b.p.browse.position, 2);
}

}  // namespace
}  // namespace tablorix::testing
