/*
 * Drives the delete command from the browse screen and from the find form, and checks the
 * question, the marks left in the files and the record shown next. Deleting leaves the record in
 * its place: its data bytes become slashes and the first byte of its index entry becomes a slash.
 * Y or y confirms; the other answers tried here decline.
 */
#include "records/deleting.h"

#include <gtest/gtest.h>

#include "control/sales_fixture.h"

namespace tablorix::testing {
namespace {

TEST(Deleting, ConfirmedMarksBothFilesAndShowsTheEntryBefore) {
  for (const char* yes : {"Y", "y"}) {
    for (const char* key : {"F6", "Alt-D"}) {
      Harness h;
      writeSales(h, fiveSales());
      // Two PgDn reach record 3, whose data starts at byte 72 and whose entry starts at byte 16.
      auto r = h.run({"sales"}, {"PgDn", "PgDn", key, yes, "Esc", "E"});
      EXPECT_EQ(r.exitStatus, exit_status::Normal);
      const TextScreen& question = h.shownAtWait(3);
      EXPECT_EQ(trimmedRow(question, 2), "Delete record? (Y/N)");
      EXPECT_EQ(cellAt(question, 2, 1).attribute, 4);
      EXPECT_EQ(trimmedRow(question, 25), "");
      EXPECT_EQ(recordShown(h.shownAtWait(4)), 2) << key << yes;
      EXPECT_EQ(h.readFile("SALES.DTA").substr(72, 36), std::string(36, '/')) << key << yes;
      EXPECT_EQ(h.readFile("SALES.INX").substr(16, 8), "/lCa0003") << key << yes;
    }
  }
}

TEST(Deleting, DeclinedChangesNothingAndShowsTheNextRecord) {
  for (const char* no : {"N", "Esc", "Enter", "x"}) {
    Harness h;
    writeSales(h, fiveSales());
    const std::string data = h.readFile("SALES.DTA");
    const std::string index = h.readFile("SALES.INX");
    // The typed Qqq is dropped along with the declined question, so both files must stay as they
    // were although the form had changed.
    h.run({"sales"}, {"PgDn", "Qqq", "F6", no, "Esc", "E"});
    EXPECT_EQ(recordShown(h.shownAtWait(6)), 3) << no;
    EXPECT_EQ(h.readFile("SALES.DTA"), data) << no;
    EXPECT_EQ(h.readFile("SALES.INX"), index) << no;
  }
}

TEST(Deleting, AtPositionOneShowsTheNextLiveEntry) {
  Harness h;
  writeSales(h, fiveSales());
  h.run({"sales"}, {"F6", "Y"});
  EXPECT_EQ(recordShown(h.lastWait()), 2);
  EXPECT_EQ(h.program.browse.position, 2);
}

TEST(Deleting, LastRecordWithDeletedNeighbourOpensTheMenu) {
  Harness h;
  DatabaseSpec db = fiveSales();
  db.records.pop_back();
  db.records[1].deleted = true;
  writeSales(h, db);
  // PgDn passes deleted entry 2 and stops at 3. Deleting 3 steps back one entry, to 2, which is
  // not live, so the display moves forward to 4. Deleting 4 steps back to 3 and finds nothing live
  // ahead, so the menu opens although record 1 is still live.
  h.run({"sales"}, {"PgDn", "F6", "Y", "F6", "y"});
  EXPECT_EQ(recordShown(h.shownAtWait(1)), 3);
  EXPECT_EQ(recordShown(h.shownAtWait(3)), 4);  // past the deleted neighbour
  EXPECT_EQ(trimmedRow(h.lastWait(), 3), "         You have reached the end of the database,");
}

TEST(Deleting, InTheFindFormTheFormStaysOpen) {
  Harness h;
  writeSales(h, fiveSales());
  h.run({"sales"}, {"PgDn", "F8", "Alt-D", "y", "Cl"});
  const TextScreen& s = h.lastWait();
  // The question is 20 characters long and overprints just "Enter FIND data for ", leaving the
  // rest of the form's message standing.
  EXPECT_EQ(trimmedRow(s, 2), "Delete record? (Y/N)EXACT match, press Enter when ready:");
  EXPECT_EQ(rowText(s, 3, 14, 15), "Cl");
  EXPECT_EQ(cellAt(s, 3, 14).attribute, 7);  // the key bar's redraw left the write attribute at 7
  EXPECT_EQ(h.beeps(), 1);                   // the find form's beep after the command
  EXPECT_TRUE(isDeleted(entryAt(h.program.db.index, 2)));
}

TEST(Deleting, FindFormAtPositionZeroRefusesTheKey) {
  Harness h;
  writeSales(h, fiveSales());
  h.run({"sales"}, {"F8", "Ctrl-PgUp", "Alt-D"});
  EXPECT_EQ(h.shortTones(), 1);
  EXPECT_EQ(trimmedRow(h.lastWait(), 2), "Enter FIND data for EXACT match, press Enter when ready:");
}

}  // namespace
}  // namespace tablorix::testing
