/*
 * Runs the whole program on scripted keys and checks the menu shown at the end of the database:
 * its rows, the keys it refuses and where its choices lead. Each test writes SALES into a harness
 * directory, runs a script, then compares screens and files. A quoted word such as Zzz counts as
 * one key per letter, and shownAtWait(n) is the screen standing when key n, counted from 0, was
 * awaited. Adding or removing a key in a script therefore shifts the later indexes.
 */
#include "control/end_menu.h"

#include <gtest/gtest.h>

#include "control/sales_fixture.h"

namespace tablorix::testing {
namespace {

std::string row(const TextScreen& s, int r) { return trimmedRow(s, r); }

TEST(EndMenu, RowsAndRefusedKeys) {
  Harness h;
  writeSales(h, threeSales());
  h.run({"sales"}, {"Esc", "x", "1", "Enter", "F1"});
  const TextScreen& menu = h.shownAtWait(1);
  const std::vector<std::string> rows = {
      "",
      "         You have reached the end of the database,",
      "",
      "         Select one of the following functions:",
      "",
      "                   E = End, return to system",
      "                   F = Restart from first record",
      "                   L = Restart from last record",
      "                   C = Change to another database",
      "                   A = Add a new record",
      "",
      "         Enter choice:",
  };
  // rows[0] belongs to screen row 2, so rows[11], the prompt, is on row 13; row 1 still holds the
  // record line.
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(row(menu, static_cast<int>(i) + 2), rows[i]) << i + 2;
  for (int r = 14; r <= 25; ++r) EXPECT_EQ(row(menu, r), "") << r;
  EXPECT_EQ(recordShown(menu), 1);
  EXPECT_EQ(cellAt(menu, 7, 20).attribute, 2);
  EXPECT_EQ(menu.cursor.row, 13);
  // Nine blanks and the 13 characters of the prompt fill columns 1 to 22, which puts the cursor on
  // 23.
  EXPECT_EQ(menu.cursor.column, 23);
  EXPECT_TRUE(menu.cursor.visible);
  EXPECT_EQ(h.beeps(), 4);  // x, 1, Enter and the function key
  EXPECT_EQ(h.lastWait().cursor.column, 23);
  EXPECT_EQ(row(h.lastWait(), 3), rows[1]);
}

TEST(EndMenu, EndWithoutChangeWritesNothing) {
  Harness h;
  writeSales(h, threeSales());
  const std::string index = h.readFile("SALES.INX");
  auto r = h.run({"sales"}, {"Esc", "e"});
  EXPECT_EQ(r.exitStatus, exit_status::Normal);
  EXPECT_FALSE(r.scriptEnded);
  EXPECT_FALSE(h.everShown(17, "Re-writing INX file. Stand-by."));
  EXPECT_EQ(h.readFile("SALES.INX"), index);
  EXPECT_EQ(row(h.screen(), 1), "");  // the screen is cleared at the end
}

TEST(EndMenu, EndAfterAChangeRewritesTheIndex) {
  Harness h;
  writeSales(h, threeSales());
  auto r = h.run({"sales"}, {"X", "PgDn", "Esc", "E"});
  EXPECT_EQ(r.exitStatus, exit_status::Normal);
  EXPECT_TRUE(h.everShown(17, "         Re-writing INX file. Stand-by."));
  // An entry holds two letters of each field and a four-digit record number: Xmith, Boston and
  // record 1 give Xm, Bo and 0001.
  EXPECT_EQ(h.readFile("SALES.INX").substr(0, 8), "XmBo0001");
  EXPECT_EQ(h.readFile("SALES.DTA").substr(0, 36), dataRecord(kSalesFields, {"Xmith", "Boston"}));
}

// Each script opens the menu on a record other than the expected one, 3 for F and 1 for L, so
// merely going back to the old record would fail.
TEST(EndMenu, RestartFromFirstAndLast) {
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{"PgDn", "PgDn", "Esc", "f"}, 1},
      {{"PgDn", "PgDn", "Esc", "F"}, 1},
      {{"Esc", "L"}, 5},
      {{"Esc", "l"}, 5},
  };
  for (const auto& [keys, shown] : cases) {
    Harness h;
    writeSales(h, fiveSales());
    h.run({"sales"}, keys);
    EXPECT_EQ(recordShown(h.lastWait()), shown) << keys.back();
    EXPECT_EQ(row(h.lastWait(), 25).substr(0, 5), "1Help") << keys.back();
  }
}

TEST(EndMenu, ChangeDatabaseRewritesPromptsAndDoesNotPause) {
  Harness h;
  writeSales(h, threeSales());
  DatabaseSpec other = fiveSales();
  other.name = "OTHER";
  writeDatabase(h.dir.path.string(), other);
  // The accepted edit changes the entry of record 1, so the index of SALES has to be written
  // before the program moves on to OTHER.
  h.run({"sales"}, {"X", "PgDn", "Esc", "C", "other", "Enter"});
  EXPECT_TRUE(h.everShown(17, "Re-writing INX file. Stand-by."));
  EXPECT_EQ(h.readFile("SALES.INX").substr(0, 2), "Xm");
  EXPECT_EQ(row(h.shownAtWait(4), 4), "Enter database name (without extension)?");
  EXPECT_EQ(h.program.nameSource, NameSource::ChangeRequested);
  EXPECT_EQ(h.program.databaseName, "OTHER");
  EXPECT_EQ(recordShown(h.lastWait()), 1);  // straight to the browse screen, no pause
  EXPECT_EQ(rowText(h.lastWait(), 3, 14, 18), "Adams");
}

// Live entries 1 to 5; the end marker reached by the advance step.
struct AddAtEndCase {
  std::vector<std::string> keys;
  int shown;
};

TEST(EndMenu, AddingFromTheMenuAtTheEndMarker) {
  // Ctrl-PgDn shows record 5 and Enter steps onto the end marker, which opens the menu. Esc is
  // then expected to show the position one before the last entry: two additions make 7 entries and
  // show 6, none shows 4, three make 8 and show 7.
  const AddAtEndCase cases[] = {
      {{"Ctrl-PgDn", "Enter", "A", "New1", "PgDn", "New2", "PgDn", "Esc"}, 6},
      {{"Ctrl-PgDn", "Enter", "A", "Esc"}, 4},
      {{"Ctrl-PgDn", "Enter", "A", "N1", "PgDn", "N2", "PgDn", "N3", "PgDn", "Esc"}, 7},
  };
  for (const auto& c : cases) {
    Harness h;
    writeSales(h, fiveSales());
    h.run({"sales"}, c.keys);
    EXPECT_EQ(recordShown(h.lastWait()), c.shown) << c.keys.size();
  }
}

TEST(EndMenu, AddingFromTheMenuOpenedInTheEditorShowsTheNewLastRecord) {
  Harness h;
  writeSales(h, fiveSales());
  // Zzz goes into record 3 and Esc gives it up as the menu opens. Wait 14 follows the Esc that
  // stops adding and shows the new record 6 itself, not the one before it as when the menu came
  // from the end marker.
  auto r = h.run({"sales"}, {"PgDn", "PgDn", "Zzz", "Esc", "A", "Fresh", "PgDn", "Esc", "Esc", "E"});
  EXPECT_EQ(r.exitStatus, exit_status::Normal);
  EXPECT_EQ(recordShown(h.shownAtWait(14)), 6);
  EXPECT_EQ(rowText(h.shownAtWait(14), 3, 14, 18), "Fresh");
  const std::string data = h.readFile("SALES.DTA");
  EXPECT_EQ(data.substr(2 * 36, 36), dataRecord(kSalesFields, {"Clark", "Camden"}));  // not written
  EXPECT_EQ(data.substr(5 * 36), dataRecord(kSalesFields, {"Fresh"}));
}

// Choice A at the menu an add form opened: adding goes on with a new form where it was, the
// records added before and after kept, and the key that stops it stops adding once.
TEST(EndMenu, AddingChosenFromAnAddFormGoesOnAdding) {
  Harness h;
  writeSales(h, fiveSales());
  const RunResult r = h.run({"sales"}, {"F2", "One", "PgDn", "Alt-Q", "A", "Two", "PgDn", "Esc", "Esc", "E"});
  EXPECT_EQ(r.exitStatus, exit_status::Normal);
  const std::string data = h.readFile("SALES.DTA");
  // Stops the test when records are missing, since substr throws if its offset lies beyond the end
  // of the string.
  ASSERT_EQ(data.size(), 7u * 36);
  EXPECT_EQ(data.substr(5 * 36, 36), dataRecord(kSalesFields, {"One"}));
  EXPECT_EQ(data.substr(6 * 36), dataRecord(kSalesFields, {"Two"}));
  // The form after the menu is a new one at the end marker's slot, on the repainted screen.
  const TextScreen& form = h.shownAtWait(10);
  EXPECT_EQ(recordShown(form), 7);
  EXPECT_EQ(trimmedRow(form, 2), "Keys: PgDn accepts new record, Enter skips to next field, ESCape stops adding");
  EXPECT_EQ(trimmedRow(form, 25), "");
  // The last wait is the menu's for E, so the one before it is the record shown after adding
  // stopped.
  EXPECT_EQ(recordShown(h.shownAtWait(h.backend.shownAtKeyWait.size() - 2)), 7);  // the last record added
}

// The round trip from an add form to the menu and back, however often, takes no more room.
TEST(EndMenu, AddingChosenFromAnAddFormAnyNumberOfTimes) {
  Harness h;
  // 60,000 rounds wait for 120,000 keys, so keepScreens is off and only the result and the data
  // file are checked.
  h.backend.keepScreens = false;
  writeSales(h, fiveSales());
  std::vector<std::string> keys = {"F2"};
  for (int i = 0; i < 60000; ++i) keys.insert(keys.end(), {"Alt-Q", "A"});
  keys.insert(keys.end(), {"Last", "PgDn", "Esc", "Esc", "E"});
  const RunResult r = h.run({"sales"}, keys);
  EXPECT_FALSE(r.scriptEnded);
  EXPECT_EQ(r.exitStatus, exit_status::Normal);
  // Comparing up to the end of the file also shows that the abandoned blank forms left no records
  // behind.
  EXPECT_EQ(h.readFile("SALES.DTA").substr(5 * 36), dataRecord(kSalesFields, {"Last"}));
}

TEST(EndMenu, EmptyDatabase) {
  Harness h;
  writeSales(h, salesDatabase({}));
  // With no record to show, the program starts on the menu, and Esc from an add form returns there
  // while nothing has been added.
  h.run({"sales"}, {"A", "Esc", "A", "Only", "PgDn", "Esc"});
  EXPECT_EQ(row(h.shownAtWait(0), 3), "         You have reached the end of the database,");
  EXPECT_EQ(row(h.shownAtWait(2), 3), "         You have reached the end of the database,");
  EXPECT_EQ(recordShown(h.lastWait()), 1);
  EXPECT_EQ(rowText(h.lastWait(), 3, 14, 17), "Only");
}

}  // namespace
}  // namespace tablorix::testing
