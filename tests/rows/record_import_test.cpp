#include "rows/record_import.h"

#include <gtest/gtest.h>

#include <sstream>

#include "control/sales_fixture.h"
#include "dbfiles/database_create.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/unit_support.h"
#include "rows/record_export.h"

namespace tablorix::testing {
namespace {

// Loads SALES of the directory, imports the contents into it; the fault, if any.
std::optional<ImportFault> importInto(const std::string& name, const std::string& contents, ImportOptions options = {},
                                      const CodePage& cp = defaultCodePage(), FileCalls* calls = nullptr) {
  LoadedDatabase l;
  load(l, name);
  EXPECT_EQ(l.refusal, LoadRefusal::None);
  openDataFile(l.db, name);
  if (calls != nullptr) l.db.dataFile.calls = l.db.indexFile.calls = calls;
  const ImportRows rows = readImportRows(l.db.fields, cp, contents, options, importRoom(l.db.index));
  if (!rows.fault) appendImportedRows(l.db, rows);
  return rows.fault;
}

TEST(Import, WritesTheRecordsAsAddingInTheEditorDoes) {
  Harness edited;
  writeSales(edited, threeSales());
  edited.run({"sales"}, {"F2", "Ann", "Enter", "Rome", "PgDn", "\\Bo", "Enter", "Oslo", "PgDn", "Esc", "Esc", "E"});
  FileDir imported;
  writeDatabase(imported.path(""), threeSales());
  EXPECT_EQ(importInto(imported.sales(), "CITY,LASTNAME\r\nRome,Ann\r\nOslo,\\Bo\r\n"), std::nullopt);
  EXPECT_EQ(imported.read("SALES.DTA"), edited.readFile("SALES.DTA"));
  EXPECT_EQ(imported.read("SALES.INX"), edited.readFile("SALES.INX"));
}

TEST(Import, TakesTheLayoutOfTheIndexAndItsEndMarkersSlot) {
  FileDir d;
  DatabaseSpec db = threeSales();
  db.layout = IndexLayout::Binary;
  writeDatabase(d.path(""), db);
  // The data file runs on past the index: the new record takes the end marker's slot's number.
  d.write("SALES.DTA", d.read("SALES.DTA") + dataRecord(kSalesFields, {"Old", "Lost"}));
  ASSERT_EQ(importInto(d.sales(), "Ann,Rome\n", {&kCsv, false, false}), std::nullopt);
  const std::string inx = d.read("SALES.INX");
  EXPECT_EQ(inx.substr(3 * 6), "AnRo" + binaryNumber(4) + endMarker(6));
  EXPECT_EQ(d.read("SALES.DTA").substr(3 * 36), dataRecord(kSalesFields, {"Ann", "Rome"}));
}

TEST(Import, RefusesBadInputNamingTheLineAndWritesNothing) {
  const struct {
    std::string contents;
    ImportOptions options;
    int line;
    std::string text;
  } cases[] = {
      {"LASTNAME,CITY\r\nAnn,Rome\r\nBob,Far Too Long A Name\r\n", {}, 3,
       "column 2 (CITY): a value of 19 characters; the field holds 15"},
      {"LASTNAME,CITY\nAnn,Rome \xE2\x82\xAC\n", {}, 2,
       "column 2 (CITY): character 6, U+20AC \"€\", is not in code page 437"},
      {"LASTNAME,CITY\nAnn,Ro\xFFme\n", {}, 2, "column 2 (CITY): not UTF-8 at character 3"},
      {"LASTNAME,TOWN\nAnn,Rome\n", {}, 1, "column 2: \"TOWN\" is not a field of the database"},
      {"LASTNAME,lastname\nAnn,Rome\n", {}, 1, "column 2: the field \"lastname\" is named twice"},
      {"LASTNAME,CITY\nAnn,Rome,x\n", {}, 2, "3 values, 2 expected"},
      {"Ann\n", {&kCsv, false, false}, 1, "1 values, 2 expected"},
      {"LASTNAME,CITY\nAnn,\"Ro\tme\"\n", {}, 2, "column 2 (CITY): a tab inside the value, which a field cannot hold"},
      {"LASTNAME,CITY\nAnn,\"Ro\r\nme\"\n", {}, 2,
       "column 2 (CITY): a line end inside the value, which a field cannot hold"},
      {std::string("LASTNAME,CITY\nAnn,R\0me\n", 23), {}, 2,
       "column 2 (CITY): a NUL character inside the value, which a field cannot hold"},
      // A control character is named before a fault that stands ahead of it.
      {"LASTNAME,CITY\nAnn,\"R\xFFo\tme\"\n", {}, 2,
       "column 2 (CITY): a tab inside the value, which a field cannot hold"},
      {"LASTNAME,CITY\nAnn,\"\xE2\x82\xAC\nme\"\n", {}, 2,
       "column 2 (CITY): a line end inside the value, which a field cannot hold"},
      {"LASTNAME,CITY\nAnn,Rome \xE2\x82\xAC Far Too Long\n", {}, 2,
       "column 2 (CITY): character 6, U+20AC \"€\", is not in code page 437"},
      {"LASTNAME,CITY\nAnn,Ro\"me\n", {}, 2, "character 7: a quote inside a value that does not begin with one"},
      {"LASTNAME,CITY\nAnn,\"Rome\n", {}, 2, "character 5: a quoted value runs to the end of the file"},
      {"LASTNAME,CITY\n/Ann,Rome\n", {}, 2,
       "column 1 (LASTNAME): begins with \"/\", which would make the record read as deleted"},
      {"", {}, 1, "no header row naming the fields"},
  };
  for (const auto& c : cases) {
    FileDir d;
    writeDatabase(d.path(""), threeSales());
    const std::string inx = d.read("SALES.INX"), dta = d.read("SALES.DTA");
    const std::optional<ImportFault> fault = importInto(d.sales(), c.contents, c.options);
    ASSERT_TRUE(fault.has_value()) << c.contents;
    EXPECT_EQ(fault->line, c.line) << c.contents;
    EXPECT_EQ(fault->text, c.text) << c.contents;
    EXPECT_EQ(d.read("SALES.INX"), inx);
    EXPECT_EQ(d.read("SALES.DTA"), dta);
  }
}

TEST(Import, TakesColumnsInAnyOrderAndCaseAndCutsLongValuesWhenAsked) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  ASSERT_EQ(importInto(d.sales(), " city ,LastName\nA Town Called Alice,Gr\xC3\xBCn\n", {&kCsv, true, true}), std::nullopt);
  EXPECT_EQ(d.read("SALES.DTA").substr(3 * 36), dataRecord(kSalesFields, {"Gr\x81n", "A Town Called A"}));
  ASSERT_EQ(importInto(d.sales(), "CITY\nRome\n"), std::nullopt);  // a field not named is left blank
  EXPECT_EQ(d.read("SALES.DTA").substr(4 * 36), dataRecord(kSalesFields, {"", "Rome"}));
}

// Its value goes straight into the record: what is too long for its field must not reach the
// next one, and a field of width 0 takes only an empty value (or one cut to nothing).
TEST(Import, AValueNeverRunsIntoTheNextField) {
  const std::vector<FieldSpec> fields = {{"A", 0}, {"B", 3}, {"C", 2}};
  const struct {
    std::string contents;
    bool truncate;
    std::optional<std::string> refusal;
    std::vector<std::string> record;
  } cases[] = {
      {"C,B,A\nxy,abc,\n", false, std::nullopt, {"", "abc", "xy"}},
      {"C,B,A\nxy,abcd,\n", false, "column 2 (B): a value of 4 characters; the field holds 3", {}},
      {"C,B,A\nxyz,abc,\n", true, std::nullopt, {"", "abc", "xy"}},
      {"A,B\n/,\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC \n", true, std::nullopt, {"", "\x81\x81\x81", ""}},
      {"A,B\nq,b\n", false, "column 1 (A): a value of 1 characters; the field holds 0", {}},
  };
  for (const auto& c : cases) {
    FileDir d;
    DatabaseSpec db;
    db.fields = fields;
    writeDatabase(d.path(""), db);
    const std::optional<ImportFault> fault = importInto(d.sales(), c.contents, {&kCsv, true, c.truncate});
    if (c.refusal) {
      ASSERT_TRUE(fault.has_value()) << c.contents;
      EXPECT_EQ(fault->text, *c.refusal);
      EXPECT_EQ(d.read("SALES.DTA"), "");
    } else {
      ASSERT_EQ(fault, std::nullopt) << c.contents;
      EXPECT_EQ(d.read("SALES.DTA"), dataRecord(fields, c.record)) << c.contents;
    }
  }
}

TEST(Import, NeverFillsTheIndexPast3999Records) {
  FileDir d;
  std::vector<RecordSpec> records(3997, RecordSpec{{"x", "y"}});
  writeDatabase(d.path(""), salesDatabase(records));
  const std::string inx = d.read("SALES.INX");
  const std::optional<ImportFault> fault = importInto(d.sales(), "a,b\nc,d\ne,f\n", {&kCsv, false, false});
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->line, 3);
  EXPECT_EQ(fault->text, "the index has room for 2 more records (3999 in all)");
  EXPECT_EQ(d.read("SALES.INX"), inx);
  EXPECT_EQ(importInto(d.sales(), "a,b\nc,d\n", {&kCsv, false, false}), std::nullopt);
  LoadedDatabase l;
  load(l, d.sales());
  EXPECT_EQ(l.db.index.endPos, 4000);
}

// A failing write or sync gives the data file back its old contents and leaves the index as it
// was, also where the new records overwrote records the index did not name.
TEST(Import, AFailureLeavesTheDatabaseAsItWas) {
  for (const bool longerData : {false, true}) {
    for (int sync = 1; sync <= 4; ++sync) {
      FileDir d;
      writeDatabase(d.path(""), threeSales());
      if (longerData) d.write("SALES.DTA", d.read("SALES.DTA") + dataRecord(kSalesFields, {"Old", "Lost"}) + "tail");
      const std::string inx = d.read("SALES.INX"), dta = d.read("SALES.DTA");
      FaultPlan plan{0, 0, FaultPlan::Outcome::Fails, sync, ENOSPC};
      const auto failure = failureOf([&] { importInto(d.sales(), "a,b\nc,d\n", {&kCsv, false, false}, defaultCodePage(), &plan); });
      const std::string newInx = d.read("SALES.INX");
      if (failure.first == 0) continue;  // no sync left to fail
      EXPECT_EQ(failure.first, ENOSPC) << sync;
      // The rewrite turns the old end marker's slot into a record last: until then the file
      // reads as the old index.
      EXPECT_EQ(newInx.substr(0, 3 * 8), inx.substr(0, 3 * 8));
      if (newInx[3 * 8] == kEndMarker) {
        EXPECT_EQ(d.read("SALES.DTA"), dta) << sync << longerData;
      } else {
        // The rewrite's last step was done: the import stands, only its last sync failed.
        EXPECT_EQ(newInx.substr(3 * 8, 16), "a b 0004c d 0005") << sync;
      }
    }
  }
}

// The hint that starts the writing back may fail: the import goes on. When the data file cannot
// be given back its old length after a failure, what the index names is still as it was, and the
// failure told is the import's own.
TEST(Import, TheHintMayFailAndAFailureOfTheWayBackIsNotTheOneTold) {
  using Call = FaultPlan::Call;
  FileDir hinted;
  writeDatabase(hinted.path(""), threeSales());
  FaultPlan failingHint = FaultPlan::failingCall(Call::SyncFileRange, 1, EIO);
  EXPECT_EQ(importInto(hinted.sales(), "a,b\nc,d\n", {&kCsv, false, false}, defaultCodePage(), &failingHint),
            std::nullopt);
  EXPECT_EQ(failingHint.madeOf(Call::SyncFileRange), 1);
  EXPECT_EQ(hinted.read("SALES.INX").substr(3 * 8, 16), "a b 0004c d 0005");

  for (const Call wayBack : {Call::Ftruncate, Call::Pread}) {
    FileDir d;
    writeDatabase(d.path(""), threeSales());
    const std::string inx = d.read("SALES.INX"), dta = d.read("SALES.DTA");
    FaultPlan plan{0, 0, FaultPlan::Outcome::Fails, 1, ENOSPC};  // the data file's sync
    plan.failing = wayBack;  // the read of the index's slot, or the cut back to the old length
    LoadedDatabase l;
    load(l, d.sales());
    openDataFile(l.db, d.sales());
    l.db.dataFile.calls = l.db.indexFile.calls = &plan;
    const ImportRows rows = readImportRows(l.db.fields, defaultCodePage(), "a,b\nc,d\n", {&kCsv, false, false},
                                           importRoom(l.db.index));
    EXPECT_EQ(failureOf([&] { appendImportedRows(l.db, rows); }), failedAt(ENOSPC, site::DataSync));
    EXPECT_EQ(plan.madeOf(wayBack), plan.failingAt);
    EXPECT_EQ(d.read("SALES.INX"), inx);
    EXPECT_EQ(d.read("SALES.DTA").substr(0, dta.size()), dta);
  }
}

TEST(Import, RoundTripsAnExportIntoAFreshDatabase) {
  FileDir d;
  writeDatabase(d.path(""), salesDatabase({{{"Smith, Jr.", "\"Quoted\""}}, {{" lead", "M\x94nchen \x01\x7f"}},
                                           {{"\\Back", ""}}, {{"", "Tab\x09"}}}));
  std::string inx = d.read("SALES.INX");
  inx[2 * 8] = kEndMarkerStandIn;  // as adding keys a first field that begins with "\"
  d.write("SALES.INX", inx);
  LoadedDatabase l;
  load(l, d.sales(), OpenOptions{IndexLayout::Decimal, true});
  for (const RowFormat format : {RowFormat::Csv, RowFormat::Tsv}) {
    StringOutput out;
    exportRecords(l.db, d.read("SALES.DTA"), defaultCodePage(), {format, false}, out);
    FileDir fresh;
    ASSERT_EQ(createDatabase(fresh.sales(), {{"LASTNAME", 20}, {"CITY", 15}}).refusal, CreateRefusal::None);
    ImportOptions options;
    options.format = format == RowFormat::Csv ? &kCsv : &kTsv;
    ASSERT_EQ(importInto(fresh.sales(), out.text, options), std::nullopt) << out.text;
    EXPECT_EQ(fresh.read("SALES.DTA"), d.read("SALES.DTA"));
    EXPECT_EQ(fresh.read("SALES.INX").substr(0, 4 * 8), d.read("SALES.INX").substr(0, 4 * 8));
  }
}

// A file of thousands of rows, read one record at a time: lines counted on through quoted
// values and line ends of each kind, and a fault near the end found at its line.
TEST(Import, ReadsALargeFileWithTheLinesCountedOn) {
  std::string file = "LASTNAME,CITY\r\n";
  const std::string padding(300, ' ');  // trailing blanks do not count against the width
  const char* const ends[] = {"\r\n", "\n", "\r"};
  for (int row = 1; row <= 2000; ++row)
    file += "\"N," + std::to_string(row) + "\",C" + std::to_string(row) + padding + ends[row % 3];
  for (const int bad : {0, 1900}) {
    FileDir d;
    ASSERT_EQ(createDatabase(d.sales(), {{"LASTNAME", 20}, {"CITY", 15}}).refusal, CreateRefusal::None);
    std::string contents = file;
    if (bad != 0) contents.replace(contents.find("\"N," + std::to_string(bad) + "\""), 1, "x");
    const std::optional<ImportFault> fault = importInto(d.sales(), contents);
    if (bad == 0) {
      ASSERT_EQ(fault, std::nullopt);
      const std::string dta = d.read("SALES.DTA");
      ASSERT_EQ(dta.size(), 2000u * 36);
      EXPECT_EQ(dta.substr(1999 * 36), dataRecord(kSalesFields, {"N,2000", "C2000"}));
    } else {
      ASSERT_TRUE(fault.has_value());
      EXPECT_EQ(fault->line, bad + 1);
      EXPECT_EQ(fault->text, "character 8: a quote inside a value that does not begin with one");
      EXPECT_EQ(d.read("SALES.DTA"), "");
    }
  }
}

TEST(ImportFormat, ComesFromTheNameOrElseTheFirstLine) {
  EXPECT_EQ(&importFormatOf("x.TSV", "a,b"), &kTsv);
  EXPECT_EQ(&importFormatOf("x.tab", ""), &kTsv);
  EXPECT_EQ(&importFormatOf("x.csv", "a\tb"), &kCsv);
  EXPECT_EQ(&importFormatOf("-", "a\tb\nc,d"), &kTsv);
  EXPECT_EQ(&importFormatOf("-", "a\tb,c"), &kCsv);
}

}  // namespace
}  // namespace tablorix::testing
