#include "editor/key_dispatch.h"

#include <gtest/gtest.h>

#include <optional>

#include "editor/editor_bench.h"

namespace tablorix::testing {
namespace {

TEST(KeyTable, ReadAfreshAtEveryEntry) {
  EditorBench b({5}, {}, EditorMode::Edit);
  b.p.editor.keyTable.fill(0xEE);
  b.run(EditorMode::Edit, {"Enter"});
  const std::array<std::uint8_t, 25> expected = {0,  71,  72,  73,  75,  77,  79, 80, 81, 82, 83, 115, 116,
                                                 117, 118, 119, 132, 32, 33, 49, 22, 35, 30, 31, 16};
  EXPECT_EQ(b.p.editor.keyTable, expected);
}

struct OutcomeCase {
  EditorMode mode;
  std::vector<std::string> script;
  EditorOutcome outcome;
  int beeps = 0;
  int shortTones = 0;
};

TEST(KeyDispatch, OutcomesPerMode) {
  const EditorMode Edit = EditorMode::Edit, Find = EditorMode::Find, Add = EditorMode::Add;
  const OutcomeCase cases[] = {
      {Edit, {"Enter"}, 13},       {Edit, {"PgDn"}, 81},        {Edit, {"F4"}, 62},
      {Edit, {"F5"}, 63},          {Edit, {"Alt-U"}, 22},       {Edit, {"F2"}, 60, 1},
      {Edit, {"Alt-A"}, 30, 1},    {Edit, {"Alt-S"}, 31, 1},    {Find, {"Enter"}, 13},
      {Find, {"PgDn"}, 81},        {Find, {"F4"}, 62},          {Find, {"F5"}, 63},
      {Find, {"Alt-U"}, 22},       {Find, {"F2"}, 60, 1},       {Find, {"Alt-A"}, 30, 1},
      {Find, {"Alt-S"}, 31, 1},    {Add, {"Esc"}, 27},          {Add, {"PgDn"}, 81},
      {Add, {"Alt-U"}, 22},        {Add, {"Alt-A"}, 30, 1},     {Add, {"Alt-S"}, 31, 1},
      {Add, {"Enter", "PgDn"}, 81}, {Add, {"F2", "F4", "F5", "PgDn"}, 81, 0, 3},
  };
  for (const auto& c : cases) {
    EditorBench b({5, 5}, {"ABCDE"}, c.mode);
    EXPECT_EQ(b.run(c.mode, c.script), c.outcome) << c.script.front();
    EXPECT_EQ(b.beeps(), c.beeps) << c.script.front();
    EXPECT_EQ(b.shortTones(), c.shortTones) << c.script.front();
    EXPECT_FALSE(b.p.editor.changed) << c.script.front();
    EXPECT_FALSE(b.p.editor.returnedFromMenu) << c.script.front();
    EXPECT_TRUE(b.backend.keys.empty()) << c.script.front();
  }
}

// Refused keys sound the short tone and change nothing: not the texts, the cursor or the flag.
TEST(KeyDispatch, RefusedKeys) {
  const EditorMode Edit = EditorMode::Edit, Find = EditorMode::Find, Add = EditorMode::Add;
  const std::pair<EditorMode, std::vector<std::string>> cases[] = {
      {Edit, {"F7"}},
      {Find, {"F7"}},
      {Add, {"F7"}},
      {Add, {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"}},
      {Add, {"Alt-D"}},  // adding has no current record: its position is the end marker's
      {Edit, {"Alt-F3", "Alt-F4", "Unknown", "Shift-F1", "Ctrl-F1", "Alt-W", "Alt-Z"}},
      {Find, {"Alt-F3", "Alt-F4", "Unknown"}},
      {Add, {"Alt-F3", "Unknown"}},
      {Edit, {"F6", "Alt-D"}},  // position 0: no current record
  };
  for (const auto& [mode, keys] : cases) {
    EditorBench b({5, 5}, {"ABCDE", "FGHIJ"}, mode);
    b.p.browse.position = mode == Add ? b.p.index.endPos : 0;
    const std::vector<std::string> script = std::vector<std::string>{"Down", "Right*2", "Ins"};
    std::vector<std::string> all = script;
    all.insert(all.end(), keys.begin(), keys.end());
    b.runAndEnd(mode, all);
    EXPECT_EQ(b.shortTones(), static_cast<int>(keys.size())) << keys.front();
    EXPECT_EQ(b.beeps(), 0) << keys.front();
    EXPECT_FALSE(b.p.editor.changed) << keys.front();
    EXPECT_EQ(b.p.editor.cursorRow, 4) << keys.front();
    EXPECT_EQ(b.p.editor.cursorColumn, 16) << keys.front();
    EXPECT_TRUE(b.p.editor.insert) << keys.front();
    EXPECT_EQ(b.text(1).substr(0, 5), "ABCDE") << keys.front();
    EXPECT_EQ(b.text(2).substr(0, 5), "FGHIJ") << keys.front();
    EXPECT_EQ(b.row(25), std::string(80, ' ')) << keys.front();  // no question, no key bar
  }
}

}  // namespace
}  // namespace tablorix::testing
