// Faults the fuzz targets found, each as a small database and the keys that showed it.
#include <gtest/gtest.h>

#include "harness/fixtures.h"
#include "harness/program_harness.h"

namespace tablorix::testing {
namespace {

// Insert typing in the add form pushes a character past a one-character field, into the part
// of the working text that is never written. The index key came from that part too, so the
// new record's entry did not hold the record's own first characters and the find's prefilter
// passed the record over.
TEST(FoundFaults, AddedRecordIsKeyedByWhatItHolds) {
  Harness h;
  const std::vector<FieldSpec> fields{{"CODE", 1}, {"NAME", 5}};
  DatabaseSpec db;
  db.name = "FZ";
  db.fields = fields;
  db.records = {{{"x", "yyyyy"}}};
  writeDatabase(h.dir.path.string(), db);
  const RunResult r = h.run({"FZ"}, {"F2", "Ins", "b", "Up", "a", "PgDn", "Esc", "Ctrl-PgUp", "Alt-F", "a", "Enter"});
  EXPECT_TRUE(r.scriptEnded);
  EXPECT_FALSE(h.everShown(2, "Search field not found"));
  EXPECT_EQ(h.program.browse.position, 2) << "the find, given on record 1, shows the added record";
  EXPECT_EQ(std::string(entryAt(h.program.db.index, 2)), keyPart(fields, {"a", ""}) + decimalNumber(2));
  EXPECT_EQ(h.readFile("FZ.DTA").substr(7), dataRecord(fields, {"a", ""}));
}

// In an empty database the add form stands on the end marker's slot, and previous (PgUp) does
// not step back from slot 1. The advance that followed went on past the end marker, through
// slots that hold nothing, until the position overflowed.
TEST(FoundFaults, PreviousInTheAddFormOfAnEmptyDatabaseStopsAtTheEndMarker) {
  Harness h;
  DatabaseSpec db;
  db.name = "FZ";
  db.fields = {{"NAME", 10}};
  writeDatabase(h.dir.path.string(), db);
  const RunResult r = h.run({"FZ"}, {"a", "zz", "PgUp"});
  EXPECT_TRUE(r.scriptEnded);
  EXPECT_EQ(h.program.browse.position, 1);
  EXPECT_EQ(trimmedRow(h.lastWait(), 3), "         You have reached the end of the database,");
  EXPECT_EQ(h.readFile("FZ.DTA"), "") << "the form given up is not written";
}

}  // namespace
}  // namespace tablorix::testing
