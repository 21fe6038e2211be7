#include "records/adding.h"

#include <gtest/gtest.h>

#include "control/sales_fixture.h"

namespace tablorix::testing {
namespace {

DatabaseSpec tenSales() {
  std::vector<RecordSpec> records;
  for (int i = 1; i <= 10; ++i) records.push_back({{"Name" + std::to_string(i), "City" + std::to_string(i)}});
  return salesDatabase(records);
}

TEST(Adding, AppendsAtTheEndMarkersSlot) {
  Harness h;
  writeSales(h, tenSales());
  // F2, Ann, Enter, Rome and PgDn are 1 + 3 + 1 + 4 + 1 keys, so wait 10 shows the next blank
  // form, numbered 12. The first Esc drops that form, and wait 11 shows the record just added.
  auto r = h.run({"sales"}, {"F2", "Ann", "Enter", "Rome", "PgDn", "Esc", "Esc", "E"});
  EXPECT_EQ(r.exitStatus, exit_status::Normal);
  const TextScreen& form = h.shownAtWait(1);
  EXPECT_EQ(rowText(form, 1, 1, 25), "Record # 11       (last) ");
  EXPECT_EQ(trimmedRow(form, 2), "Keys: PgDn accepts new record, Enter skips to next field, ESCape stops adding");
  EXPECT_EQ(trimmedRow(form, 25), "");
  EXPECT_EQ(rowText(form, 3, 14, 33), std::string(20, ' '));
  EXPECT_EQ(rowText(h.shownAtWait(10), 1, 1, 25), "Record # 12       (last) ");
  EXPECT_EQ(rowText(h.shownAtWait(10), 3, 14, 16), "   ");
  EXPECT_EQ(recordShown(h.shownAtWait(11)), 11);  // the last record added
  EXPECT_EQ(h.beeps(), 1);                         // F2
  // Entry 11 starts at byte 80, the slot the end marker held before, and the marker now closes the
  // file from byte 88.
  const std::string index = h.readFile("SALES.INX");
  EXPECT_EQ(index.substr(10 * 8, 8), "AnRo0011");
  EXPECT_EQ(index.substr(11 * 8), endMarker(8));
  EXPECT_EQ(h.readFile("SALES.DTA").substr(10 * 36), dataRecord(kSalesFields, {"Ann", "Rome"}));
}

// An index with fewer entries than its data file has records (a repair that left a deleted
// record out, or another program's index): the new record goes after the data file's last one
// instead of over record 3.
TEST(Adding, ANewRecordNeverWritesOverOneThatExists) {
  Harness h;
  writeSales(h, salesDatabase({{{"Smith", "Boston"}}, {{"Jones", "Denver"}}, {{"Brown", "Austin"}, true}}));
  // The index keeps two entries while the data file still holds three records. The new entries
  // therefore take positions 3 and 4 but carry the record numbers 4 and 5: position and number
  // need not agree.
  h.writeFile("SALES.INX", h.readFile("SALES.INX").substr(0, 2 * 8) + endMarker(8));
  const std::string data = h.readFile("SALES.DTA");
  const RunResult r = h.run({"sales"}, {"F2", "Green", "PgDn", "White", "PgDn", "Esc", "Esc", "E"});
  EXPECT_EQ(r.exitStatus, exit_status::Normal);
  EXPECT_EQ(h.readFile("SALES.DTA"), data + dataRecord(kSalesFields, {"Green"}) + dataRecord(kSalesFields, {"White"}));
  EXPECT_EQ(h.readFile("SALES.INX").substr(2 * 8), "Gr  0004Wh  0005" + endMarker(8));
}

// A data file as DOS programs leave it, an end-of-file mark after its last record: the new
// record is written where the mark stood, not after it.
TEST(Adding, ANewRecordTakesThePlaceOfAnEndOfFileMark) {
  Harness h;
  writeSales(h, threeSales());
  const std::string data = h.readFile("SALES.DTA");
  h.writeFile("SALES.DTA", data + kEndOfFileMark);
  const RunResult r = h.run({"sales"}, {"F2", "Green", "PgDn", "Esc", "Esc", "E"});
  EXPECT_EQ(r.exitStatus, exit_status::Normal);
  EXPECT_EQ(h.readFile("SALES.DTA"), data + dataRecord(kSalesFields, {"Green"}));
  EXPECT_EQ(h.readFile("SALES.INX").substr(3 * 8), "Gr  0004" + endMarker(8));
}

TEST(Adding, StoppingWithoutAnAcceptedChangeAppendsNothing) {
  const std::vector<std::string> cases[] = {
      {"F2", "Typed", "Esc"},  // Esc drops what was typed
      {"F2", "PgDn"},          // nothing typed
      {"F2", "Down", "Alt-S"},
      {"F2", "Xyz", "Alt-U", "PgDn"},  // Alt-U blanks the form and starts it again
  };
  for (const auto& keys : cases) {
    Harness h;
    writeSales(h, threeSales());
    const std::string data = h.readFile("SALES.DTA");
    const std::string index = h.readFile("SALES.INX");
    std::vector<std::string> all = keys;
    all.insert(all.end(), {"Esc", "E"});
    h.run({"sales"}, all);
    EXPECT_EQ(h.readFile("SALES.DTA"), data) << keys[1];
    EXPECT_EQ(h.readFile("SALES.INX"), index) << keys[1];
    // The first case is 1 + 5 + 1 keys, so wait 7 is the screen right after its own Esc and before
    // the added Esc and E. Leaving the add form shows the last record, number 3.
    EXPECT_EQ(recordShown(h.shownAtWait(keysFromScript(keys).size())), 3) << keys[1];
  }
}

TEST(Adding, AltUBlanksTheFormAtTheSamePosition) {
  Harness h;
  writeSales(h, threeSales());
  h.run({"sales"}, {"F2", "Xyz", "Alt-U"});
  EXPECT_EQ(rowText(h.lastWait(), 3, 14, 16), "   ");
  EXPECT_EQ(recordShown(h.lastWait()), 4);
  EXPECT_EQ(h.lastWait().cursor.column, 14);
}

TEST(Adding, BlankButChangedFormAppendsABlankRecord) {
  Harness h;
  writeSales(h, threeSales());
  // Backspace on a blank form alters no text but counts as a change, so the second Alt-A accepts
  // the form as a record of blanks. An untouched form would append nothing.
  h.run({"sales"}, {"Alt-A", "Backspace", "Alt-A", "Esc", "Esc", "E"});
  EXPECT_EQ(h.beeps(), 2);
  EXPECT_EQ(h.readFile("SALES.DTA").substr(3 * 36), dataRecord(kSalesFields, {}));
  EXPECT_EQ(h.readFile("SALES.INX").substr(3 * 8, 8), "    0004");
}

TEST(Adding, InsertPushesTextPastTheValueAreaButNotIntoTheRecord) {
  Harness h;
  DatabaseSpec db;
  db.fields = {{"CODE", 5}, {"NAME", 5}};
  db.records = {{{"AAAAA", "B"}}};
  writeDatabase(h.dir.path.string(), db);
  // ABCDE fills the five-wide field and the cursor moves on, so Up goes back to it and two Rights
  // reach C, where X is inserted. That pushes E to column 19, outside the value area of columns 14
  // to 18, and the stored field loses it.
  h.run({"sales"}, {"F2", "ABCDE", "Up", "Right", "Right", "Ins", "X", "PgDn", "Esc", "Esc", "E"});
  // The form after the insert: E shown just right of the value area, the value-area colour to
  // column 78.
  const TextScreen& s = h.shownAtWait(11);
  EXPECT_EQ(rowText(s, 3, 14, 19), "ABXCDE");
  EXPECT_EQ(cellAt(s, 3, 78).attribute, 0x70);
  EXPECT_EQ(cellAt(s, 3, 79).attribute, 7);
  // A record is one byte longer than its fields, 5 + 5 + 1 = 11, so the second one starts at byte
  // 11.
  EXPECT_EQ(h.readFile("SALES.DTA").substr(11), "ABXCD      ");
}

TEST(Adding, FunctionKeysAndDeleteAreRefusedWhileAdding) {
  Harness h;
  writeSales(h, threeSales());
  h.run({"sales"}, {"F2", "F1", "F6", "F8", "F10", "Alt-D"});
  EXPECT_EQ(h.shortTones(), 5);
  EXPECT_EQ(h.beeps(), 1);  // F2 itself
  EXPECT_EQ(trimmedRow(h.lastWait(), 2).substr(0, 5), "Keys:");
  EXPECT_EQ(trimmedRow(h.lastWait(), 25), "");
}

TEST(Adding, StopsAt3999RecordsSoThatTheIndexStillLoads) {
  // An index of 4000 records would be refused for good by the next load.
  for (const int records : {3998, 3999}) {
    Harness h;
    writeSales(h, salesDatabase(std::vector<RecordSpec>(static_cast<size_t>(records), RecordSpec{{"Same", "Town"}})));
    const std::string index = h.readFile("SALES.INX");
    // A 3998th record is added, then the next form is refused; at 3999 the first one is.
    auto r = records == 3998 ? h.run({"sales"}, {"F2", "Last", "PgDn", " ", "Esc", "E"}) : h.run({"sales"}, {"F2", " ", "Esc", "E"});
    EXPECT_EQ(r.exitStatus, exit_status::Normal) << records;
    EXPECT_TRUE(h.everShown(2, "The database is full: no record can be added.")) << records;
    if (records == 3998) {
      // The size is 3999 entries and the end marker. ASSERT stops the test here if the file is
      // shorter, before substr could throw on a start past its end.
      ASSERT_EQ(h.readFile("SALES.INX").size(), 4000u * 8);
      EXPECT_EQ(h.readFile("SALES.INX").substr(3998 * 8, 8), "La  3999");
      EXPECT_EQ(h.readFile("SALES.DTA").size(), 3999u * 36);
    } else {
      // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of 32,000 bytes.
      EXPECT_TRUE(h.readFile("SALES.INX") == index);
      EXPECT_EQ(h.readFile("SALES.DTA").size(), 3999u * 36);
    }
    // A second Harness starts with fresh program state, so the copied files have to pass a real
    // load.
    Harness again;
    again.writeFile("SALES.HDR", h.readFile("SALES.HDR"));
    again.writeFile("SALES.INX", h.readFile("SALES.INX"));
    again.writeFile("SALES.DTA", h.readFile("SALES.DTA"));
    const RunResult reopened = again.run({"sales"}, {"Esc", "E"});
    EXPECT_EQ(reopened.exitStatus, exit_status::Normal) << records;
    EXPECT_EQ(reopened.fatalMessage, "") << records;
  }
}

}  // namespace
}  // namespace tablorix::testing
