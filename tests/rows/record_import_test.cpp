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
  if (calls != nullptr) l.db.indexFile.calls = calls;  // the data file is opened through them
  const ImportRows rows = readImportRows(l.db.fields, cp, contents, options, importRoom(l.db.index));
  if (!rows.fault) appendImportedRows(l.db, name, rows);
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

// A record that exists is never written over: where the data file holds records that the
// index does not name (an index made short by a repair that left a deleted record out, or by
// another program), the rows go after the data file's last record.
TEST(Import, TheRowsGoAfterTheDataFilesLastRecord) {
  const std::string lost = dataRecord(kSalesFields, {"Old", "Lost"});
  const struct {
    const char* what;
    IndexLayout layout;
    std::string extraData;  // after the three records the index names
    int firstNumber;
  } cases[] = {
      {"the usual case", IndexLayout::Decimal, "", 4},
      {"a record the index does not name", IndexLayout::Binary, lost, 5},
      {"two, the last of them cut short", IndexLayout::Decimal, lost + lost.substr(0, 10), 6},
  };
  for (const auto& c : cases) {
    FileDir d;
    DatabaseSpec db = threeSales();
    db.layout = c.layout;
    writeDatabase(d.path(""), db);
    const std::string data = d.read("SALES.DTA") + c.extraData;
    d.write("SALES.DTA", data);
    ASSERT_EQ(importInto(d.sales(), "Ann,Rome\nBob,Oslo\n", {&kCsv, false, false}), std::nullopt) << c.what;
    const int length = c.layout == IndexLayout::Decimal ? 8 : 6;
    const auto number = [&](int n) { return c.layout == IndexLayout::Decimal ? decimalNumber(n) : binaryNumber(n); };
    EXPECT_EQ(d.read("SALES.INX").substr(3 * static_cast<size_t>(length)),
              "AnRo" + number(c.firstNumber) + "BoOs" + number(c.firstNumber + 1) + endMarker(length))
        << c.what;
    const std::string after = d.read("SALES.DTA");
    EXPECT_EQ(after.substr(0, data.size()), data) << c.what << ": a record was written over";
    EXPECT_EQ(after.substr(static_cast<size_t>(c.firstNumber - 1) * 36),
              dataRecord(kSalesFields, {"Ann", "Rome"}) + dataRecord(kSalesFields, {"Bob", "Oslo"}))
        << c.what;
  }
  // The index of a repair that left deleted record 3 out: its entries 1 and 2 for the three
  // records of the data file.
  FileDir d;
  writeDatabase(d.path(""), salesDatabase({{{"Smith", "Boston"}}, {{"Jones", "Denver"}}, {{"Brown", "Austin"}, true}}));
  const std::string inx = d.read("SALES.INX");
  d.write("SALES.INX", inx.substr(0, 2 * 8) + endMarker(8));
  const std::string data = d.read("SALES.DTA");
  ASSERT_EQ(importInto(d.sales(), "Ann,Rome\n", {&kCsv, false, false}), std::nullopt);
  EXPECT_EQ(d.read("SALES.DTA").substr(0, data.size()), data);
  EXPECT_EQ(d.read("SALES.INX").substr(2 * 8), "AnRo0004" + endMarker(8));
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
