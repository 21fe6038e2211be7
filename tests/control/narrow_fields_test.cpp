// Fields one character wide before other fields: the key pair of such a field is its character
// and a blank, whoever makes the entry (the file format, adding, import), so that check, repair,
// pack and find read every record as sound; and a CSV of one column whose values hold ";".
#include <gtest/gtest.h>

#include "control/commands/command_run.h"
#include "control/sales_fixture.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

const std::vector<FieldSpec> kGradedFields = {{"GRADE", 1}, {"LASTNAME", 10}, {"CLASS", 1}, {"CITY", 8}};

DatabaseSpec graded() {
  DatabaseSpec db;
  db.fields = kGradedFields;
  db.records = {{{"A", "Smith", "x", "Boston"}}, {{"B", "Jones", "y", "Denver"}}, {{"A", "Brown", "z", "Austin"}}};
  return db;
}

// What the files of SALES hold.
std::string filesOf(const Harness& h) {
  return h.readFile("SALES.HDR") + "|" + h.readFile("SALES.INX") + "|" + h.readFile("SALES.DTA");
}

TEST(NarrowFields, EveryWayOfMakingAnEntryAgreesWithCheckRepairAndPack) {
  Harness h;
  writeSales(h, graded());
  const std::string sales = (h.dir.path / "SALES").string();
  const Ran fromTheFormat = run("check", {sales});
  EXPECT_EQ(fromTheFormat.status, 0) << fromTheFormat.out;
  EXPECT_EQ(fromTheFormat.out, sales + ": ok; 3 entries (3 live, 0 deleted), 3 data records\n");

  ASSERT_EQ(h.run({"sales"}, {"F2", "C", "Green", "Enter", "w", "Rome", "PgDn", "Esc", "Esc", "E"}).exitStatus,
            exit_status::Normal);
  EXPECT_EQ(h.readFile("SALES.INX").substr(3 * 12, 12), "C Grw Ro0004") << "added";
  h.writeFile("rows.csv", "GRADE,LASTNAME,CLASS,CITY\r\nD,White,v,Oslo\r\n");
  const Ran imported = run("import", {sales, (h.dir.path / "rows.csv").string()});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(h.readFile("SALES.INX").substr(4 * 12, 12), "D Whv Os0005") << "imported";

  const Ran checked = run("check", {sales});
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_EQ(checked.out, sales + ": ok; 5 entries (5 live, 0 deleted), 5 data records\n");
  const std::string files = filesOf(h);
  for (const char* command : {"repair", "pack"}) {
    const Ran r = run(command, {sales});
    EXPECT_EQ(r.status, 0) << command << ": " << r.err;
    EXPECT_EQ(filesOf(h), files) << command << " found something to mend";
    EXPECT_FALSE(h.fileExists("SALES.INX.~1~")) << command;
  }
}

TEST(NarrowFields, FindMatchesOnTheOneCharacterAndOnTheFieldsAfterIt) {
  const struct {
    const char* what;
    std::vector<std::string> keys;
    int shown;  // 0: not found
  } cases[] = {
      {"the one-character field", {"F8", "B", "Enter"}, 2},
      {"the field after it", {"F8", "Down", "Br", "Enter"}, 3},
      {"the second one-character field", {"F8", "Down", "Down", "z", "Enter"}, 3},
      // A full field of one character moves the cursor on by itself.
      {"both together", {"F8", "A", "Down", "z", "Enter"}, 3},
      {"none matching", {"F8", "B", "Down", "z", "Enter"}, 0},
  };
  for (const auto& c : cases) {
    Harness h;
    writeSales(h, graded());
    h.run({"sales"}, c.keys);
    const TextScreen& s = h.lastWait();
    if (c.shown == 0)
      EXPECT_EQ(trimmedRow(s, 2), "Search field not found. Press enter to continue:") << c.what;
    else
      EXPECT_EQ(recordShown(s), c.shown) << c.what;
  }
}

// A ";" in the values of one column is data: the file is CSV whenever "," fits as well.
TEST(NarrowFields, AOneColumnCsvWithSemicolonsInItsValuesIsReadAsCommas) {
  Harness h;
  const std::string note = (h.dir.path / "NOTE").string();
  h.writeFile("notes.csv", "REMARK\r\nlate; paid\r\nsee A;B\r\n");
  const Ran created = run("create", {note}, [&](CommandLine& l) { give(l, "fields-from", (h.dir.path / "notes.csv").string()); });
  ASSERT_EQ(created.status, 0) << created.err;
  EXPECT_EQ(h.readFile("NOTE.HDR"), "REMARK\r\n10\r\n");
  for (const auto& [file, bytes, noHeader] :
       {std::tuple{"notes.csv", "REMARK\r\nlate; paid\r\nsee A;B\r\n", false},
        std::tuple{"bare.csv", "x;y\r\n;\r\n", true}}) {
    h.writeFile(file, bytes);
    const Ran r = run("import", {note, (h.dir.path / file).string()}, [&](CommandLine& l) {
      if (noHeader) give(l, "no-header");
    });
    EXPECT_EQ(r.status, 0) << file << ": " << r.err;
  }
  const Ran exported = run("export", {note});
  EXPECT_EQ(exported.out, "REMARK\r\nlate; paid\r\nsee A;B\r\nx;y\r\n;\r\n");
}

}  // namespace
}  // namespace tablorix::testing
