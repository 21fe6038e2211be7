// Changes made in a real terminal reach the files: written back on leaving the record, the
// index on leaving the database, also when the window changes size or the terminal goes away.
#include <signal.h>

#include "common/transliteration.h"
#include "e2e/e2e_fixture.h"

namespace tablorix::e2e {
namespace {

using Editing = TerminalTest;

TEST_P(Editing, ChangeIsInTheFilesAfterEndAtTheMenu) {
  openPeople();
  const std::string indexBefore = pane->readFile("PEOPLE.INX");
  changeRecordTwo();
  // The data record is written on leaving it; the index waits for the end.
  expectRecordTwoWritten();
  EXPECT_EQ(pane->readFile("PEOPLE.INX"), indexBefore);
  endThroughMenu(0);
  expectRecordTwoChanged();
  expectTerminalRestored();
  // The other records are untouched.
  const auto db = peopleDatabase();
  for (int n : {1, 3, 4, 5})
    EXPECT_EQ(dataRecordOf(pane->readFile("PEOPLE.DTA"), n), testing::dataRecord(kPeopleFields, db.records[n - 1].values));
}

TEST_P(Editing, ShrunkWindowShowsTheNoticeAndGrownBackLosesNothing) {
  openPeople();
  typeIntoRecordTwo();  // typed, not yet written
  const Shot before = pane->last;

  pane->resize(80, 24);
  ASSERT_TRUE(pane->waitFor([](const Shot& s) { return s.text().find("80 x 25") != std::string::npos; },
                            "the notice that the window is too small"));

  pane->resize(80, 25);
  ASSERT_TRUE(pane->waitFor([&](const Shot& s) { return s.cells.size() == 25 && s.row(3) == before.row(3); },
                            "the record screen redrawn"));
  ASSERT_TRUE(pane->waitForCursor(3, 16));
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(pane->last.row(row), before.row(row)) << "row " << row;
  EXPECT_EQ(seenColours(pane->last.at(3, 14)), (SeenColours{0, 7}));

  // The typed change is still the editor's: leaving the record writes it.
  pane->key("NPage");
  ASSERT_TRUE(pane->waitForRow(3, "Brown"));
  endThroughMenu(0);
  expectRecordTwoChanged();
}

TEST_P(Editing, ClosedTerminalRewritesTheIndex) {
  pane->runProgramAsPaneProcess({"people"});
  ASSERT_TRUE(pane->waitForRow(3, "Alpha Beta Gamma"));
  changeRecordTwo();
  pane->killServer();
  ASSERT_TRUE(pane->waitForProgramGone()) << "the program did not end after the terminal closed";
  expectRecordTwoChanged();
}

// The terminal closes under a shell that does not pass the hang-up on: the program sees only
// the end of its input, and must end as for the hang-up rather than wait for keys forever.
TEST_P(Editing, LostTerminalWithoutHangUpSignalRewritesTheIndex) {
  pane->runShell("trap : HUP\nsh -c 'echo $$ > program.pid; exec \"$TABLORIX\" people'");
  ASSERT_TRUE(pane->waitForRow(3, "Alpha Beta Gamma"));
  changeRecordTwo();
  pane->killServer();
  const auto status = pane->waitForExit();
  ASSERT_TRUE(status.has_value()) << "the program did not end after its terminal went away";
  EXPECT_EQ(*status, 128 + SIGHUP) << "counted as a hang-up";
  expectRecordTwoChanged();
}

// A typed character the code page lacks is stored as its nearest equivalent, as an import with
// --translit stores it; one without an equivalent is refused and the rest goes on.
TEST_P(Editing, CharactersTheCodePageLacksAreStoredAsTheirEquivalents) {
  if (!Transliteration(defaultCodePage()).available()) GTEST_SKIP() << "the C library cannot transliterate";
  openPeople();
  pane->type("\u0141\u201C\u2603\u20AC");  // L with a stroke, a quotation mark, a snowman, the euro sign
  ASSERT_TRUE(pane->waitForRow(3, "L\"EUR Beta Gamma"));
  ASSERT_TRUE(pane->waitForCursor(3, 19));
  pane->key("NPage");
  ASSERT_TRUE(pane->waitForRow(3, "Jones"));
  endThroughMenu(0);
  EXPECT_EQ(dataRecordOf(pane->readFile("PEOPLE.DTA"), 1),
            testing::dataRecord(kPeopleFields, {"L\"EUR Beta Gamma", "Boston", "555-0101"}));
}

INSTANTIATE_TEST_SUITE_P(Terminals, Editing, ::testing::ValuesIn(kTerminalTypes), termName);

}  // namespace
}  // namespace tablorix::e2e
