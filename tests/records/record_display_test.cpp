/*
 * Checks how a record is drawn for editing and when leaving it writes it back. A write-back
 * depends on whether an editing key was pressed, not on whether the text differs, and it renews
 * both the data record and the key part of its index entry. Undo, help-like detours and the add
 * keys drop what was typed. Values begin at column 14; the last name's area runs to column 33, and
 * the city stands on the row below.
 */
#include "records/record_display.h"

#include <gtest/gtest.h>

#include "control/sales_fixture.h"

namespace tablorix::testing {
namespace {

TEST(RecordDisplay, ShowsTheRecordForEditing) {
  Harness h;
  writeSales(h, threeSales());
  h.run({"sales"}, {});
  const TextScreen& s = h.lastWait();
  EXPECT_EQ(trimmedRow(s, 3), "LASTNAME    \xC7Smith");
  // Columns 14 to 34 are the 20 of the value area and one more, which must be blank.
  EXPECT_EQ(rowText(s, 3, 14, 34), leftJustify("Smith", 20) + " ");
  EXPECT_EQ(cellAt(s, 3, 33).attribute, 0x70);
  // The literal is split because B is a hex digit and would otherwise be read as part of the \xC7
  // escape.
  EXPECT_EQ(trimmedRow(s, 4), "CITY        \xC7""Boston");
  EXPECT_EQ(trimmedRow(s, 2), "");
  EXPECT_EQ(s.cursor.row, 3);
  EXPECT_EQ(s.cursor.column, 14);
  EXPECT_TRUE(s.cursor.visible);
  // What is typed shows in the value area's attribute.
  Harness typed;
  writeSales(typed, threeSales());
  typed.run({"sales"}, {"Q"});
  EXPECT_EQ(cellAt(typed.lastWait(), 3, 14), (Cell{'Q', 0x70}));
}

TEST(RecordDisplay, UndoRestoresTheRecordAsReadAndWritesNothing) {
  for (const char* undo : {"F5", "Alt-U"}) {
    Harness h;
    writeSales(h, threeSales());
    const std::string data = h.readFile("SALES.DTA");
    const std::string index = h.readFile("SALES.INX");
    // Four letters overtype Smith into Wxyzh by wait 4, and undo brings Smith back at wait 5. Undo
    // also clears the changed state, so the Enter that follows moves on without writing.
    h.run({"sales"}, {"Wxyz", undo, "Enter", "Esc", "E"});
    EXPECT_EQ(rowText(h.shownAtWait(4), 3, 14, 18), "Wxyzh") << undo;
    EXPECT_EQ(rowText(h.shownAtWait(5), 3, 14, 18), "Smith") << undo;
    EXPECT_EQ(recordShown(h.shownAtWait(6)), 2) << undo;
    EXPECT_EQ(h.readFile("SALES.DTA"), data) << undo;
    EXPECT_EQ(h.readFile("SALES.INX"), index) << undo;
  }
}

TEST(RecordDisplay, LeavingWithoutAnEditingKeyWritesNothing) {
  for (const char* next : {"Enter", "PgDn", "F4", "Alt-S"}) {
    Harness h;
    writeSales(h, threeSales());
    const std::string data = h.readFile("SALES.DTA");
    const std::string index = h.readFile("SALES.INX");
    // Moving the cursor and switching insert mode do not count as editing.
    h.run({"sales"}, {"Right", "End", "Ins", next, "Esc", "E"});
    EXPECT_EQ(h.readFile("SALES.DTA"), data) << next;
    EXPECT_EQ(h.readFile("SALES.INX"), index) << next;
    EXPECT_FALSE(h.everShown(17, "Re-writing")) << next;
  }
}

TEST(RecordDisplay, AnyEditingKeyWritesTheRecordBack) {
  // A character refused past the city's value area (Left from column 14 of the first field
  // lands on the last row at the first field's last column) and a Backspace that changes
  // nothing count as editing.
  const std::vector<std::string> edits[] = {{"Left", "x"}, {"Down", "Backspace"}};
  for (const auto& edit : edits) {
    Harness h;
    DatabaseSpec db = threeSales();
    db.records[0].values = {"Smith", ""};
    writeSales(h, db);
    std::string data = h.readFile("SALES.DTA");
    // Byte 35 is the last of record 1 and lies outside its fields. A write-back puts a blank
    // there, which shows that the record was written even though no field changed.
    data[35] = 'T';  // a trailing character other than a blank
    h.writeFile("SALES.DTA", data);
    std::vector<std::string> keys = edit;
    keys.insert(keys.end(), {"Enter", "Esc", "E"});
    h.run({"sales"}, keys);
    EXPECT_EQ(h.readFile("SALES.DTA").substr(0, 36), dataRecord(kSalesFields, {"Smith", ""})) << edit.back();
    EXPECT_TRUE(h.everShown(17, "Re-writing INX file. Stand-by.")) << edit.back();
  }
}

TEST(RecordDisplay, WriteBackSetsTheKeyPartOfTheEntry) {
  Harness h;
  writeSales(h, threeSales());
  // Ctrl-End empties the city before Q is typed, so its key part is Q and a blank. Only those
  // characters change; the record number 0002 stays.
  h.run({"sales"}, {"PgDn", "Down", "Ctrl-End", "Q", "PgDn", "Esc", "E"});
  const std::string index = h.readFile("SALES.INX");
  EXPECT_EQ(index.substr(8, 8), "JoQ 0002");
  EXPECT_EQ(h.readFile("SALES.DTA").substr(36, 36), dataRecord(kSalesFields, {"Jones", "Q"}));
  EXPECT_EQ(index.substr(24), endMarker(8));
}

TEST(RecordDisplay, FieldOfWidthOneGivesItsCharacterAndABlankAsKey) {
  Harness h;
  DatabaseSpec db;
  db.fields = {{"FLAG", 1}, {"NAME", 5}};
  db.records = {{{"Y", "Ann"}}};
  writeDatabase(h.dir.path.string(), db);
  h.run({"sales"}, {"N", "Enter", "Esc", "E"});
  // The one-wide field is padded in the key instead of borrowing the A of the next field. The data
  // record is 1 + 5 + 1 = 7 bytes long.
  EXPECT_EQ(h.readFile("SALES.INX").substr(0, 8), "N An0001");
  EXPECT_EQ(h.readFile("SALES.DTA"), "NAnn   ");
}

TEST(RecordDisplay, FirstFieldBeginningWithSlashDeletesTheRecordInBothFiles) {
  Harness h;
  writeSales(h, threeSales());
  // A slash as the first byte is what marks a record deleted, so typing one over the S of Smith
  // has the same effect as the delete command. Ctrl-PgUp then finds record 2 as the first live
  // one.
  h.run({"sales"}, {"/", "Enter", "Ctrl-PgUp", "Esc", "E"});
  EXPECT_EQ(recordShown(h.shownAtWait(3)), 2);  // first is now record 2
  EXPECT_EQ(h.readFile("SALES.INX").substr(0, 1), "/");
  EXPECT_EQ(h.readFile("SALES.DTA").substr(0, 1), "/");
}

TEST(RecordDisplay, RecordRowShowsTheIndexPositionNotTheRecordNumber) {
  Harness h;
  writeSales(h, threeSales());
  std::string index = h.readFile("SALES.INX");
  index.replace(4, 4, "0003");  // entry 1 names data record 3
  h.writeFile("SALES.INX", index);
  h.run({"sales"}, {});
  EXPECT_EQ(recordShown(h.lastWait()), 1);
  EXPECT_EQ(rowText(h.lastWait(), 3, 14, 18), "Brown");
}

TEST(RecordDisplay, AddKeysDropTheChangesOnScreen) {
  for (const char* add : {"F2", "Alt-A"}) {
    Harness h;
    writeSales(h, threeSales());
    const std::string data = h.readFile("SALES.DTA");
    h.run({"sales"}, {"Zzz", add, "Esc", "Esc", "E"});
    // The typed Zzz belonged to record 1 and must not reach the file when the add form replaces
    // it.
    EXPECT_EQ(h.readFile("SALES.DTA"), data) << add;
    EXPECT_EQ(recordShown(h.shownAtWait(5)), 3) << add;  // adding ended: the last live record
  }
}


// Leaving the add or find form for a record brings back the whole browse screen: the key bar,
// and nothing that insert typing pushed right of a value area.
TEST(RecordDisplay, RecordAfterAFormHasItsKeyBarAndNoLeftoverText) {
  const std::vector<std::string> ways[] = {
      {"F2", "Zed", "Home", "Ins", "yyyyyyyyyyyyyyyyyyyyyyy", "PgUp"},
      {"F2", "Zed", "Ctrl-PgUp"},
      {"PgDn", "F8", "Ctrl-PgDn"},
      {"PgDn", "F8", "Enter"},
  };
  for (const auto& keys : ways) {
    Harness h;
    writeSales(h, threeSales());
    h.run({"sales"}, keys);
    EXPECT_EQ(trimmedRow(h.lastWait(), 25).substr(0, 5), "1Help") << keys.back();
    // Columns 34 to 79 are the 46 to the right of the value area.
    EXPECT_EQ(rowText(h.lastWait(), 3, 34, 79), std::string(46, ' ')) << keys.back();
    EXPECT_EQ(cellAt(h.lastWait(), 3, 34).attribute, 7) << keys.back();
  }
}

}  // namespace
}  // namespace tablorix::testing
