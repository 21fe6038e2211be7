// The program opened for looking only (-R).
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>

#include "control/database_load.h"
#include "control/sales_fixture.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

constexpr const char* kNotice = "Opened for looking only: no record can be changed, added or deleted.";

// Writes the database and copies its three files before the run, so that a test can show byte for
// byte that looking changed nothing.
struct ReadOnlyRun {
  Harness h;
  std::string header, index, data;
  explicit ReadOnlyRun(const DatabaseSpec& db = threeSales()) {
    writeSales(h, db);
    header = h.readFile("SALES.HDR");
    index = h.readFile("SALES.INX");
    data = h.readFile("SALES.DTA");
    h.program.readOnly = true;
  }
  void expectFilesUnchanged(const std::string& what) const {
    EXPECT_EQ(h.readFile("SALES.HDR"), header) << what;
    EXPECT_EQ(h.readFile("SALES.INX"), index) << what;
    EXPECT_EQ(h.readFile("SALES.DTA"), data) << what;
  }
};

TEST(ReadOnly, TheMessageRowSaysSoOnTheFirstRecordOnly) {
  ReadOnlyRun r;
  r.h.run({"sales"}, {"PgDn", "Esc", "E"});
  EXPECT_EQ(trimmedRow(r.h.shownAtWait(0), 2), kNotice);
  EXPECT_EQ(cellAt(r.h.shownAtWait(0), 2, 1).attribute, 4);
  EXPECT_EQ(recordShown(r.h.shownAtWait(1)), 2);
  EXPECT_EQ(trimmedRow(r.h.shownAtWait(1), 2), "");
}

// An empty database opens on the menu: the notice stands on its row 2.
TEST(ReadOnly, TheNoticeStandsOnTheMenuWhenThatComesFirst) {
  ReadOnlyRun r(salesDatabase({}));
  r.h.run({"sales"}, {"E"});
  EXPECT_EQ(trimmedRow(r.h.shownAtWait(0), 2), kNotice);
  EXPECT_EQ(trimmedRow(r.h.shownAtWait(0), 3), "         You have reached the end of the database,");
}

// The key bar leaves the refused keys' labels blank wherever it is drawn: with the record, after
// the help, after a find; the menu offers no A.
TEST(ReadOnly, KeyBarAndMenuOfferOnlyWhatCanBeDone) {
  // Slots 2 and 6 keep their digits but lose their labels, as F2 and F6 are refused. Each slot is
  // eight columns wide, so the other labels stay in place.
  const std::string bar = "1Help   2       3Prev   4Next   5Undo   6       7       8Find   9Again  0Quit";
  ReadOnlyRun r;
  // The x only closes the help, so wait 2 is the record again. F8, J, o and Enter lead to wait 6,
  // and Esc to the menu at wait 7.
  r.h.run({"sales"}, {"F1", "x", "F8", "Jo", "Enter", "Esc", "E"});
  EXPECT_EQ(trimmedRow(r.h.shownAtWait(0), 25), bar);
  EXPECT_EQ(trimmedRow(r.h.shownAtWait(2), 25), bar);  // after the help
  EXPECT_EQ(rowText(r.h.shownAtWait(6), 3, 14, 18), "Jones");
  EXPECT_EQ(trimmedRow(r.h.shownAtWait(6), 25), bar);  // the found record
  const TextScreen& menu = r.h.shownAtWait(7);
  EXPECT_EQ(trimmedRow(menu, 10), "                   C = Change to another database");
  // The line for A would stand on this row; the prompt keeps its row 13 without it.
  EXPECT_EQ(trimmedRow(menu, 11), "");
  EXPECT_EQ(trimmedRow(menu, 13), "         Enter choice:");
}

TEST(ReadOnly, KeysThatWouldChangeARecordAreRefused) {
  // The number is how many short tones the keys must give. In the last case only y and z are
  // refused, while Right, Ins and Down stay silent, hence 2.
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{"x"}, 1},          {{"Backspace"}, 1}, {{"Del"}, 1},    {{"Ctrl-End"}, 1}, {{"Tab"}, 1},
      {{"F2"}, 1},         {{"Alt-A"}, 1},     {{"F6"}, 1},     {{"Alt-D"}, 1},
      {{"F8", "F6"}, 1},   // delete from the find form
      {{"Right", "Ins", "y", "Down", "z"}, 2},
  };
  for (const auto& [keys, tones] : cases) {
    ReadOnlyRun r;
    std::vector<std::string> script = keys;
    // From the find form the first Esc goes back and the second opens the menu. From a record the
    // first already opens it, and the second must add no short tone there.
    script.insert(script.end(), {"Esc", "Esc", "E"});
    const RunResult result = r.h.run({"sales"}, script);
    EXPECT_EQ(result.exitStatus, exit_status::Normal) << keys.front();
    EXPECT_EQ(r.h.shortTones(), tones) << keys.front();
    // Every entry in the table is a single key, so keys.size() is the wait right after the last of
    // them; a word of several letters would shift it.
    EXPECT_EQ(rowText(r.h.shownAtWait(keys.size()), 3, 14, 18), keys.front() == "F8" ? "     " : "Smith") << keys.front();
    r.expectFilesUnchanged(keys.front());
  }
}

TEST(ReadOnly, TheMenuRefusesAddingAndTheRestWorks) {
  ReadOnlyRun r;
  const RunResult result = r.h.run({"sales"}, {"Ctrl-PgDn", "Enter", "A", "F", "F8", "Jo", "Enter", "PgDn", "Esc", "E"});
  EXPECT_EQ(result.exitStatus, exit_status::Normal);
  EXPECT_EQ(trimmedRow(r.h.shownAtWait(3), 13), "         Enter choice:");  // A refused: the menu waits again
  // The menu's refusal is counted by beeps, whereas keys refused on a record are counted by
  // shortTones.
  EXPECT_EQ(r.h.beeps(), 1);
  EXPECT_EQ(recordShown(r.h.shownAtWait(4)), 1);  // F: from the first record
  EXPECT_EQ(recordShown(r.h.shownAtWait(8)), 2);  // the find shows Jones
  EXPECT_EQ(rowText(r.h.shownAtWait(8), 3, 14, 18), "Jones");
  r.expectFilesUnchanged("menu");
}

TEST(ReadOnly, NoFileIsCreated) {
  Harness h;
  h.program.readOnly = true;
  writeSales(h, threeSales());
  // The header and index remain, so the database still opens and the record's first field reads as
  // zero bytes, not blanks.
  std::filesystem::remove(h.dir.path / "SALES.DTA");
  const RunResult r = h.run({"sales"}, {"Esc", "E"});
  EXPECT_EQ(r.exitStatus, exit_status::Normal);
  EXPECT_FALSE(h.fileExists("SALES.DTA"));
  EXPECT_EQ(rowText(h.shownAtWait(0), 3, 14, 18), std::string(5, '\0'));  // reads as empty
}

// Readers share the database with each other; an editor holds it alone.
TEST(ReadOnly, ReadersShareTheDatabaseAndAnEditorHoldsItAlone) {
  Harness files;
  writeSales(files, threeSales());
  const std::string name = (files.dir.path / "SALES").string();
  const auto holding = [&](bool readOnly) {
    auto holder = std::make_unique<Harness>();
    Settled settled;
    loadReportedDatabase(holder->program.console, holder->program.db, name,
                         OpenOptions{systemFileCalls(), IndexLayout::Decimal, readOnly}, settled);
    return holder;
  };
  {
    const auto reader = holding(true);
    Harness second;
    second.program.readOnly = true;
    EXPECT_TRUE(second.run({name}, {}).scriptEnded);
    EXPECT_EQ(rowText(second.lastWait(), 3, 14, 18), "Smith");
    Harness editor;
    EXPECT_EQ(editor.run({name}, {"x"}).fatalMessage, "SALES is in use by another TABLORIX.");
  }
  const auto editor = holding(false);
  Harness reader;
  reader.program.readOnly = true;
  const RunResult refused = reader.run({name}, {"x"});
  EXPECT_EQ(refused.exitStatus, exit_status::Refused);
  EXPECT_EQ(refused.fatalMessage, "SALES is in use by another TABLORIX.");
}

}  // namespace
}  // namespace tablorix::testing

namespace tablorix::testing {
namespace {

// Another user's file under the room's name, in a directory all may write to, is not the
// program's to remove: the database opens for looking only, and the notice names the file and
// its owner rather than a full disk.
TEST(ReadOnly, AnotherUsersFileUnderTheRoomsNameIsNamedWithItsOwner) {
  SKIP_UNLESS_ROOT();
  Harness h;
  writeSales(h, threeSales());
  h.writeFile("SALES.INX.ROOM", "");
  ASSERT_EQ(chown((h.dir.path / "SALES.INX.ROOM").c_str(), 1000, 1000), 0);
  const passwd* user = getpwuid(1000);
  const std::string owner = user != nullptr ? user->pw_name : "user 1000";
  const RunResult r = h.run({"sales"}, {"Esc", "E"});
  EXPECT_EQ(r.exitStatus, exit_status::Normal);
  EXPECT_EQ(trimmedRow(h.shownAtWait(0), 2), "SALES.INX.ROOM is " + owner + "'s: opened for looking only.");
  EXPECT_TRUE(h.fileExists("SALES.INX.ROOM"));
}

}  // namespace
}  // namespace tablorix::testing
