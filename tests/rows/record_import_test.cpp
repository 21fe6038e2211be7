#include "rows/record_import.h"

#include <gtest/gtest.h>

#include <sstream>

#include "control/sales_fixture.h"
#include "dbfiles/database_create.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/record_append.h"
#include "dbfiles/unit_support.h"
#include "common/transliteration.h"
#include "dbfiles/database_check.h"
#include "rows/json_rows.h"
#include "rows/record_export.h"

namespace tablorix::testing {
namespace {

// The options of a file without a header row, and of one whose long values are cut.
ImportOptions withoutHeader() {
  ImportOptions o;
  o.header = false;
  return o;
}
ImportOptions cutting() {
  ImportOptions o;
  o.truncate = true;
  return o;
}

// Loads SALES of the directory, imports the contents into it; what reading the rows found.
ImportRows rowsImported(const std::string& name, const std::string& contents, ImportOptions options = {},
                        const CodePage& cp = defaultCodePage(), FileCalls* calls = nullptr) {
  LoadedDatabase l;
  load(l, name);
  EXPECT_EQ(l.refusal, LoadRefusal::None);
  if (calls != nullptr) l.db.indexFile.calls = calls;  // the data file is opened through them
  const ImportRows rows = readImportRows(l.db.fields, cp, contents, options, importRoom(l.db.index));
  if (rows.faultCount == 0) appendRecords(l.db, rows.records, rows.count);
  return rows;
}

// The same; the first problem, if any.
std::optional<ImportFault> importInto(const std::string& name, const std::string& contents, ImportOptions options = {},
                                      const CodePage& cp = defaultCodePage(), FileCalls* calls = nullptr) {
  const ImportRows rows = rowsImported(name, contents, options, cp, calls);
  if (rows.faultCount == 0) return std::nullopt;
  return rows.faults.at(0);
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
    ASSERT_EQ(importInto(d.sales(), "Ann,Rome\nBob,Oslo\n", withoutHeader()), std::nullopt) << c.what;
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
  ASSERT_EQ(importInto(d.sales(), "Ann,Rome\n", withoutHeader()), std::nullopt);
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
      {"LASTNAME,CITY\nAnn,Ro\xFFme\n", {}, 2,
       "column 2 (CITY): not UTF-8 at character 3 (--encoding=NAME reads another encoding)"},
      {"LASTNAME,TOWN\nAnn,Rome\n", {}, 1,
       "column 2: \"TOWN\" is not a field of the database (its fields: LASTNAME, CITY; --ignore-unknown leaves out the columns that name none)"},
      {"LASTNAME,lastname\nAnn,Rome\n", {}, 1, "column 2: the field \"lastname\" is named twice"},
      {"LASTNAME,CITY\nAnn,Rome,x\n", {}, 2, "3 values, 2 expected"},
      {"Ann\n", withoutHeader(), 1, "1 value, 2 expected"},
      {"LASTNAME,CITY\nAnn,\"Ro\tme\"\n", {}, 2, "column 2 (CITY): a tab inside the value, which a field cannot hold"},
      {"LASTNAME,CITY\nAnn,\"Ro\r\nme\"\n", {}, 2,
       "column 2 (CITY): a line end inside the value, which a field cannot hold (--join-lines makes it a blank)"},
      {std::string("LASTNAME,CITY\nAnn,R\0me\n", 23), {}, 2,
       "column 2 (CITY): a NUL character inside the value, which a field cannot hold"},
      // A control character is named before a fault that stands ahead of it.
      {"LASTNAME,CITY\nAnn,\"R\xFFo\tme\"\n", {}, 2,
       "column 2 (CITY): a tab inside the value, which a field cannot hold"},
      {"LASTNAME,CITY\nAnn,\"\xE2\x82\xAC\nme\"\n", {}, 2,
       "column 2 (CITY): a line end inside the value, which a field cannot hold (--join-lines makes it a blank)"},
      {"LASTNAME,CITY\nAnn,Rome \xE2\x82\xAC Far Too Long\n", {}, 2,
       "column 2 (CITY): character 6, U+20AC \"€\", is not in code page 437"},
      {"LASTNAME,CITY\nAnn,Ro\"me\n", {}, 2,
       "column 2 (CITY): character 7: a quote inside a value that does not begin with one"},
      {"LASTNAME,CITY\nAnn,\"Rome\n", {}, 2, "column 2 (CITY): character 5: a quoted value runs to the end of the file"},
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
  ASSERT_EQ(importInto(d.sales(), " city ,LastName\nA Town Called Alice,Gr\xC3\xBCn\n", cutting()), std::nullopt);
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
      {"A,B\nq,b\n", false, "column 1 (A): a value of 1 character; the field holds 0", {}},
      // B holds the record's first character, which would make the record read as deleted.
      {"C,B\nxy,/ab\n", false, "column 2 (B): begins with \"/\", which would make the record read as deleted", {}},
  };
  for (const auto& c : cases) {
    FileDir d;
    DatabaseSpec db;
    db.fields = fields;
    writeDatabase(d.path(""), db);
    ImportOptions options;
    options.truncate = c.truncate;
    const std::optional<ImportFault> fault = importInto(d.sales(), c.contents, options);
    if (c.refusal) {
      ASSERT_TRUE(fault.has_value()) << c.contents;
      EXPECT_EQ(fault->text, *c.refusal);
      EXPECT_EQ(d.read("SALES.DTA"), "");
    } else {
      ASSERT_EQ(fault, std::nullopt) << c.contents;
      EXPECT_EQ(d.read("SALES.DTA"), dataRecord(fields, c.record)) << c.contents;
    }
  }
  // Without a header row too.
  FileDir d;
  DatabaseSpec db;
  db.fields = fields;
  writeDatabase(d.path(""), db);
  const std::optional<ImportFault> fault = importInto(d.sales(), ",/ab,cd\n", withoutHeader());
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->text, "column 2 (B): begins with \"/\", which would make the record read as deleted");
}

TEST(Import, NeverFillsTheIndexPast3999Records) {
  FileDir d;
  std::vector<RecordSpec> records(3997, RecordSpec{{"x", "y"}});
  writeDatabase(d.path(""), salesDatabase(records));
  const std::string inx = d.read("SALES.INX");
  const std::optional<ImportFault> fault = importInto(d.sales(), "a,b\nc,d\ne,f\n", withoutHeader());
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->line, 3);
  EXPECT_EQ(fault->text, "the index has room for 2 more records (3999 in all)");
  EXPECT_EQ(d.read("SALES.INX"), inx);
  EXPECT_EQ(importInto(d.sales(), "a,b\nc,d\n", withoutHeader()), std::nullopt);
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
  load(l, d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
  for (const RowFormat format : {RowFormat::Csv, RowFormat::Tsv, RowFormat::Json, RowFormat::JsonLines}) {
    StringOutput out;
    const std::string data = d.read("SALES.DTA");
    DataRecords records(l.db.fields, data);
    exportRecords(l.db, records, defaultCodePage(), {format, false}, out);
    FileDir fresh;
    ASSERT_EQ(createDatabase(fresh.sales(), {{"LASTNAME", 20}, {"CITY", 15}}, defaultCodePage(), systemFileCalls()).refusal, CreateRefusal::None);
    ImportOptions options;
    options.json = looksLikeJson(out.text);
    EXPECT_EQ(options.json, format == RowFormat::Json || format == RowFormat::JsonLines);
    options.format = format == RowFormat::Tsv ? kTsv : kCsv;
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
    ASSERT_EQ(createDatabase(d.sales(), {{"LASTNAME", 20}, {"CITY", 15}}, defaultCodePage(), systemFileCalls()).refusal, CreateRefusal::None);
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
      EXPECT_EQ(fault->text, "column 2 (CITY): character 8: a quote inside a value that does not begin with one");
      EXPECT_EQ(d.read("SALES.DTA"), "");
    }
  }
}

// The rows of a file read against SALES without writing anything, with room for `room` more.
ImportRows rowsRead(const std::string& contents, const ImportOptions& options = {}, int room = 100,
                    const CodePage& cp = defaultCodePage()) {
  FileDir d;
  writeDatabase(d.path(""), threeSales());
  return readImportRows(readFieldTable(d.path("SALES.HDR"), systemFileCalls()), cp, contents, options, room);
}

std::vector<std::pair<int, std::string>> faultsOf(const ImportRows& rows) {
  std::vector<std::pair<int, std::string>> faults;
  for (const ImportFault& f : rows.faults) faults.emplace_back(f.line, f.text);
  return faults;
}

// Every row is checked and every bad value told, with its line, column and field; after a
// quote where none belongs the next line is read on; a header that names no field is told
// alone, since no row can be read against it.
TEST(Import, ChecksEveryRowAndTellsEveryProblem) {
  using Faults = std::vector<std::pair<int, std::string>>;
  const std::string notIn437 = ", is not in code page 437";
  const struct {
    const char* what;
    std::string contents;
    int room;
    Faults faults;
  } cases[] = {
      {"bad rows among good ones",
       "LASTNAME,CITY\r\nAnn,Rome\r\n\xC5\x81ukasz,\xC5\x81\xC3\xB3\x64\xC5\xBA\r\nBob,Far Too Long A Name\r\n"
       "x\"y,Oslo\r\nEve,Paris,extra\r\n/Zed,Nice\r\nOk,Fine\r\n",
       100,
       {{3, "column 1 (LASTNAME): character 1, U+0141 \"\xC5\x81\"" + notIn437},
        {3, "column 2 (CITY): character 1, U+0141 \"\xC5\x81\"" + notIn437},
        {4, "column 2 (CITY): a value of 19 characters; the field holds 15"},
        {5, "column 1 (LASTNAME): character 2: a quote inside a value that does not begin with one"},
        {6, "3 values, 2 expected"},
        {7, "column 1 (LASTNAME): begins with \"/\", which would make the record read as deleted"}}},
      {"text after a closing quote, then a row read on", "CITY\n\"Rome\"x\n\"Oslo\" \nA Town Called Alice\n", 100,
       {{2, "column 1 (CITY): character 7: text after the closing quote of a value"},
        {3, "column 1 (CITY): character 7: text after the closing quote of a value"},
        {4, "column 1 (CITY): a value of 19 characters; the field holds 15"}}},
      {"a quoted value to the end ends the reading", "CITY\nR\xFFme\n\"Oslo\nA,B\n", 100,
       {{2, "column 1 (CITY): not UTF-8 at character 2 (--encoding=NAME reads another encoding)"},
        {3, "column 1 (CITY): character 1: a quoted value runs to the end of the file"}}},
      {"the header's names, and no row", "LASTNAME,TOWN,lastname,\xE2\x82\xAC\x1b[2J\nAnn,Rome,x,\xFF\n", 100,
       {{1, "column 2: \"TOWN\" is not a field of the database (its fields: LASTNAME, CITY; --ignore-unknown leaves "
            "out the columns that name none)"},
        {1, "column 3: the field \"lastname\" is named twice"},
        {1, "column 4: \"\xE2\x82\xAC\\x1b[2J\" is not a field of the database"}}},
      {"more rows than room, and bad values after them", "CITY\nA\nB\nC\n\xE2\x98\x83\n", 2,
       {{4, "the index has room for 2 more records (3999 in all)"},
        {5, "column 1 (CITY): character 1, U+2603 \"\xE2\x98\x83\"" + notIn437}}},
      {"a Ctrl-Z before the end is a character", "CITY\nR\x1Am\n", 100,
       {{2, "column 1 (CITY): character 2, U+001A \"\\x1a\"" + notIn437}}},
      {"a binary file", std::string("\x7F" "ELF\x02\x01\x01\0\0\0,\x1b]0;x\x07\n", 18), 100,
       {{1, "column 1: \"\\x7fELF\\x02\\x01\\x01\\x00\\x00\\x00\" is not a field of the database"
            " (its fields: LASTNAME, CITY; --ignore-unknown leaves out the columns that name none)"},
        {1, "column 2: \"\\x1b]0;x\\x07\" is not a field of the database"}}},
  };
  for (const auto& c : cases) {
    const ImportRows rows = rowsRead(c.contents, {}, c.room);
    EXPECT_EQ(faultsOf(rows), c.faults) << c.what;
    EXPECT_EQ(rows.faultCount, static_cast<int>(c.faults.size())) << c.what;
    EXPECT_EQ(rows.count, 0) << c.what;
    EXPECT_EQ(rows.records, "") << c.what;
  }
}

TEST(Import, KeepsTheFirstTwentyProblemsAndCountsTheRest) {
  std::string file = "LASTNAME,CITY\n";
  for (int row = 1; row <= 30; ++row) file += "Name " + std::to_string(row) + ",\xE2\x82\xAC\n";
  const ImportRows rows = rowsRead(file);
  ASSERT_EQ(rows.faults.size(), kImportFaultsKept);
  EXPECT_EQ(rows.faultCount, 30);
  EXPECT_EQ(rows.faults.back().line, 21);
}

TEST(Import, EndsAtTheEndOfFileMarksOfDos) {
  for (const std::string end : {"\r\n\x1A", "\x1A", "\r\n\x1A\x1A\x1A\x1A"}) {
    FileDir d;
    writeDatabase(d.path(""), threeSales());
    ASSERT_EQ(importInto(d.sales(), "LASTNAME,CITY\r\nAnn,Rome" + end), std::nullopt) << ::testing::PrintToString(end);
    EXPECT_EQ(d.read("SALES.DTA").substr(3 * 36), dataRecord(kSalesFields, {"Ann", "Rome"})) << ::testing::PrintToString(end);
  }
}

// Each delimiter, with each format's escapes.
TEST(Import, ReadsTheDelimiterItIsGiven) {
  const struct {
    CsvFormat format;
    std::string contents;
    std::vector<std::string> values;
  } cases[] = {
      {csvWith(';'), "LASTNAME;CITY\r\n\"Smith; Jr.\";Rome, It\r\n", {"Smith; Jr.", "Rome, It"}},
      {csvWith('|'), "CITY|LASTNAME\n\"B|C\"|A,x\n", {"A,x", "B|C"}},
      // Tab-separated with quotes, as spreadsheets write it.
      {csvWith('\t'), "LASTNAME\tCITY\n\"Smith, \"\"Jr.\"\"\"\tBoston\n", {"Smith, \"Jr.\"", "Boston"}},
      {kTsv, "LASTNAME\tCITY\nO\\\\Neil \\N\t\\N\n", {"O\\Neil \\N", ""}},
      {kTsv, "LASTNAME\tCITY\n\"Quoted\"\tC:\\dir\r\n", {"\"Quoted\"", "C:\\dir"}},
  };
  for (const auto& c : cases) {
    FileDir d;
    writeDatabase(d.path(""), threeSales());
    ImportOptions options;
    options.format = c.format;
    const std::optional<ImportFault> fault = importInto(d.sales(), c.contents, options);
    ASSERT_EQ(fault, std::nullopt) << c.contents << ": " << fault->text;
    EXPECT_EQ(d.read("SALES.DTA").substr(3 * 36), dataRecord(kSalesFields, c.values)) << c.contents;
  }
}

// SALES's records as --export --with-deleted writes them.
std::string exportedWithDeleted(const FileDir& d, RowFormat format) {
  LoadedDatabase l;
  load(l, d.sales(), OpenOptions{systemFileCalls(), IndexLayout::Decimal, true});
  StringOutput out;
  const std::string data = d.read("SALES.DTA");
  DataRecords records(l.db.fields, data);
  exportRecords(l.db, records, defaultCodePage(), {format, true}, out);
  return out.text;
}

TEST(Import, AnExportWithItsDeletedRecordsImportsBackAsTheSameExport) {
  FileDir d;
  DatabaseSpec db = salesDatabase({{{"Smith", "Boston"}}, {{"Jones", "Denver"}, true}, {{"Brown", "Austin"}},
                                   {{"Gray", "Reno"}, true}});
  writeDatabase(d.path(""), db);
  // A deleted record as another program may leave it: "/" first, the rest as it was.
  d.write("SALES.DTA", d.read("SALES.DTA") + dataRecord(kSalesFields, {"/lack", "Tulsa"}));
  std::string inx = d.read("SALES.INX");
  d.write("SALES.INX", inx.insert(inx.size() - 8, "/lTu0005"));
  for (const RowFormat format : {RowFormat::Csv, RowFormat::Tsv, RowFormat::Json, RowFormat::JsonLines}) {
    const std::string exported = exportedWithDeleted(d, format);
    FileDir fresh;
    ASSERT_EQ(createDatabase(fresh.sales(), {{"LASTNAME", 20}, {"CITY", 15}}, defaultCodePage(), systemFileCalls()).refusal, CreateRefusal::None);
    ImportOptions options;
    options.json = format == RowFormat::Json || format == RowFormat::JsonLines;
    options.format = format == RowFormat::Tsv ? kTsv : kCsv;
    ASSERT_EQ(importInto(fresh.sales(), exported, options), std::nullopt) << exported;
    EXPECT_EQ(exportedWithDeleted(fresh, format), exported);
    EXPECT_EQ(checkDatabase(fresh.sales(), defaultCodePage(), systemFileCalls()).findings.size(), 0u) << exported;
    const CheckReport report = checkDatabase(fresh.sales(), defaultCodePage(), systemFileCalls());
    EXPECT_EQ(report.live, 2);
    EXPECT_EQ(report.deleted, 3);
  }
}

// The column says 1 or 0 (true or false, in any case, or nothing for 0); a field of the name
// takes the first column so named, the flag the next.
TEST(Import, TheDeletedColumnMarksTheRowsItSays) {
  const std::vector<FieldSpec> plain = {{"NAME", 5}, {"NOTE", 4}}, withDeleted = {{"DELETED", 4}, {"NAME", 5}};
  const struct {
    const std::vector<FieldSpec>& fields;
    std::string contents;
    std::optional<std::string> refusal;
    std::string data;
  } cases[] = {
      {plain, "NAME,deleted\nAnn,1\nBob,0\nCy, TRUE \nDi,false\nEd,\n", std::nullopt,
       dataRecord(plain, {"/nn", ""}) + dataRecord(plain, {"Bob", ""}) + dataRecord(plain, {"/y", ""}) +
           dataRecord(plain, {"Di", ""}) + dataRecord(plain, {"Ed", ""})},
      {plain, "deleted,NOTE\n1,x\n", std::nullopt, dataRecord(plain, {"/", "x"})},
      {withDeleted, "deleted,NAME,deleted\nkeep,Ann,0\nwas,Bob,1\n", std::nullopt,
       dataRecord(withDeleted, {"keep", "Ann"}) + dataRecord(withDeleted, {"/as", "Bob"})},
      {plain, "NAME,deleted\nAnn,yes\n", "column 2 (deleted): \"yes\" is neither 1 nor 0", ""},
      {withDeleted, "NAME,Deleted,DELETED,deleted\nAnn,1,1,1\n", "column 4: the field \"deleted\" is named twice", ""},
  };
  for (const auto& c : cases) {
    FileDir d;
    std::vector<NewField> fields;
    for (const FieldSpec& f : c.fields) fields.push_back({f.name, f.width});
    ASSERT_EQ(createDatabase(d.sales(), fields, defaultCodePage(), systemFileCalls()).refusal, CreateRefusal::None);
    const std::optional<ImportFault> fault = importInto(d.sales(), c.contents);
    EXPECT_EQ(fault ? fault->text : "", c.refusal.value_or("")) << c.contents;
    EXPECT_EQ(d.read("SALES.DTA"), c.data) << c.contents;
    for (const CheckFinding& f : checkDatabase(d.sales(), defaultCodePage(), systemFileCalls()).findings)
      ADD_FAILURE() << c.contents << ": " << f.text;
  }
  // Where the first field takes no room, no key can mark the entry deleted.
  FileDir d;
  DatabaseSpec db;
  db.fields = {{"A", 0}, {"B", 3}};
  writeDatabase(d.path(""), db);
  const std::optional<ImportFault> fault = importInto(d.sales(), "B,deleted\nabc,1\n");
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->text, "a deleted row, which the index cannot mark where the first field has width 0");
}

// The nearest equivalents glibc's iconv gives with //TRANSLIT in C.UTF-8, read back through
// the program's own code page; what has none is still refused and named.
TEST(Import, StoresWhatTheCodePageLacksAsItsNearestEquivalentWhenAsked) {
  const struct {
    int codePage;
    std::string value;
    std::optional<std::string> stored;  // in the code page; nothing: refused
    int characters;                     // transliterated
    std::string detail;                 // of the first of them
  } cases[] = {
      {437, "\xC5\x81ukasz", "Lukasz", 1, "\"\xC5\x81\" as \"L\""},
      {437, "\xE2\x80\x9CQ\xE2\x80\x9D", "\"Q\"", 2, "\"\xE2\x80\x9C\" as \"\"\""},
      {437, "5 \xE2\x82\xAC", "5 EUR", 1, "\"\xE2\x82\xAC\" as \"EUR\""},
      {858, "5 \xE2\x82\xAC", "5 \xD5", 0, ""},  // in 858 itself
      {437, "Zo\xC3\xAB", "Zo\x89", 0, ""},
      {437, "e\xCC\x81t\xC3\xA9", "et\x82", 1, "\"\xCC\x81\" as \"\""},  // a combining accent dropped
      {437, "\xE2\x98\x83 Snow", std::nullopt, 0, ""},
  };
  for (const auto& c : cases) {
    const CodePage& cp = *findCodePage(c.codePage);
    Transliteration transliteration(cp);
    if (!transliteration.available()) GTEST_SKIP() << "the C library has no C.UTF-8 locale or no iconv for " << c.codePage;
    ImportOptions options;
    options.transliteration = &transliteration;
    const ImportRows rows = rowsRead("CITY\n" + c.value + "\n", options, 100, cp);
    if (!c.stored) {
      ASSERT_EQ(rows.faultCount, 1) << c.value;
      EXPECT_EQ(rows.faults[0].text, "column 1 (CITY): character 1, U+2603 \"\xE2\x98\x83\", is not in code page 437");
      continue;
    }
    ASSERT_EQ(rows.faultCount, 0) << c.value << ": " << rows.faults[0].text;
    EXPECT_EQ(rows.records.substr(20, c.stored->size()), *c.stored) << c.value;
    EXPECT_EQ(rows.transliterated.count, c.characters) << c.value;
    if (c.characters > 0) {
      EXPECT_EQ(rows.transliterated.first.at(0).detail, c.detail) << c.value;
    }
    // Without --translit the value is refused.
    EXPECT_EQ(rowsRead("CITY\n" + c.value + "\n", {}, 100, cp).faultCount, c.characters > 0 ? 1 : 0) << c.value;
  }
}

// Spreadsheets leave rows of empty values below their data: they are passed over and counted,
// but a value written "" (TSV: \N) makes a row of it, as the export writes a blank record.
TEST(Import, PassesOverBlankRowsAndCountsThem) {
  const struct {
    std::string contents;
    ImportOptions options;
    int rows, blank;
  } cases[] = {
      {"LASTNAME,CITY\nAnn,Rome\n,\n , \n,\n", {}, 1, 3},
      {"LASTNAME,CITY\n,\nAnn,Rome\n", {}, 1, 1},
      {"LASTNAME,CITY\n\"\",\n", {}, 1, 0},
      {"Ann,Rome\n,\n", withoutHeader(), 1, 1},
      {"LASTNAME,CITY\n,,\n", {}, 0, 1},  // more empty values than fields: blank all the same
  };
  for (const auto& c : cases) {
    const ImportRows rows = rowsRead(c.contents, c.options);
    EXPECT_EQ(rows.faultCount, 0) << c.contents;
    EXPECT_EQ(rows.count, c.rows) << c.contents;
    EXPECT_EQ(rows.blankRows, c.blank) << c.contents;
  }
  ImportOptions tsv;
  tsv.format = kTsv;
  EXPECT_EQ(rowsRead("LASTNAME\tCITY\n\\N\t\n\t\n", tsv).count, 1);
}

// What an export writes of a blank record is read back as one, not as a blank row.
TEST(Import, AnExportedBlankRecordIsImportedAgain) {
  for (const CsvFormat& format : {kCsv, kTsv}) {
    Text file;
    appendCsvRecord(file, std::vector<Text>{"LASTNAME", "CITY"}, format);
    appendCsvRecord(file, std::vector<Text>{"", ""}, format);
    ImportOptions options;
    options.format = format;
    const ImportRows rows = rowsRead(file, options);
    EXPECT_EQ(rows.count, 1) << file;
    EXPECT_EQ(rows.blankRows, 0) << file;
  }
}

// A header names a field as people write its name in either case, the code page's letters
// folded as Unicode folds them.
TEST(Import, MatchesTheHeadersNamesWithTheirLettersFoldedAsUnicodeFoldsThem) {
  FileDir d;
  writeDatabase(d.path(""), DatabaseSpec{"SALES", {{"Gr\x94\xE1" "e", 4}, {"\x8FR", 3}}, {}});  // Größe, ÅR in 437
  for (const char* header : {"größe,år", "GRÖSSE,ÅR", "GRÖßE,År", " grösse , åR "}) {
    const ImportRows rows = readImportRows(readFieldTable(d.path("SALES.HDR"), systemFileCalls()), defaultCodePage(),
                                           std::string(header) + "\n1,2\n", {}, 10);
    EXPECT_EQ(rows.faultCount, 0) << header << ": " << (rows.faults.empty() ? "" : rows.faults[0].text);
    EXPECT_EQ(rows.count, 1) << header;
  }
}

// A line end inside a value is refused, naming --join-lines; with it, each becomes one blank.
TEST(Import, JoinsTheLinesOfAValueWhenAsked) {
  const std::string file = "LASTNAME,CITY\nAnn,\"New\r\nYork\"\nBob,\"A\nB\rC\"\nCy,Rome\n";
  const ImportRows refused = rowsRead(file);
  ASSERT_EQ(refused.faultCount, 2);
  EXPECT_EQ(refused.faults[0].text,
            "column 2 (CITY): a line end inside the value, which a field cannot hold (--join-lines makes it a blank)");
  ImportOptions joining;
  joining.joinLines = true;
  const ImportRows rows = rowsRead(file, joining);
  ASSERT_EQ(rows.faultCount, 0);
  EXPECT_EQ(rows.count, 3);
  EXPECT_EQ(rows.records.substr(20, 15), "New York       ");
  EXPECT_EQ(rows.records.substr(36 + 20, 15), "A B C          ");
  EXPECT_EQ(rows.joined.count, 2);
  EXPECT_EQ(rows.joined.first.at(1).line, 4);  // the row after the one of two lines
  EXPECT_EQ(rows.joined.first.at(1).field, "CITY");
}

// A column that names no field: refused, the message listing the fields; with --ignore-unknown
// left out and named.
TEST(Import, LeavesOutColumnsNamingNoFieldWhenAsked) {
  const std::string file = "ZIP,LASTNAME,NOTE,CITY\n12,Ann,x,Rome\n";
  const ImportRows refused = rowsRead(file);
  EXPECT_EQ(faultsOf(refused),
            (std::vector<std::pair<int, std::string>>{
                {1, "column 1: \"ZIP\" is not a field of the database (its fields: LASTNAME, CITY; --ignore-unknown "
                    "leaves out the columns that name none)"},
                {1, "column 3: \"NOTE\" is not a field of the database"}}));
  ImportOptions ignoring;
  ignoring.ignoreUnknown = true;
  const ImportRows rows = rowsRead(file, ignoring);
  ASSERT_EQ(rows.faultCount, 0);
  EXPECT_EQ(rows.records, dataRecord(kSalesFields, {"Ann", "Rome"}));
  EXPECT_EQ(rows.ignored, (std::vector<std::string>{"ZIP", "NOTE"}));
  // A field named twice is still refused; a fault in a column left out is still one.
  EXPECT_EQ(rowsRead("CITY,ZIP,city\nA,B,C\n", ignoring).faults.at(0).text, "column 3: the field \"city\" is named twice");
  EXPECT_EQ(rowsRead("ZIP,NOTE\nA,B\n", ignoring).faults.at(0).text,
            "no column names a field of the database (its fields: LASTNAME, CITY)");
  EXPECT_EQ(rowsRead("CITY,ZIP\nA,B\"\n", ignoring).faults.at(0).text,
            "column 2 (left out): character 4: a quote inside a value that does not begin with one");
}

TEST(Import, CountsTheValuesItCutsAndKeepsTheFirstFew) {
  std::string file = "LASTNAME,CITY\n";
  for (int row = 2; row <= 8; ++row) file += "N,A Town Called Alice " + std::to_string(row) + "\n";
  file += "Short,Rome\n";
  const ImportRows rows = rowsRead(file, cutting());
  ASSERT_EQ(rows.faultCount, 0);
  EXPECT_EQ(rows.count, 8);
  EXPECT_EQ(rows.cut.count, 7);
  ASSERT_EQ(rows.cut.first.size(), kImportChangesKept);
  EXPECT_EQ(rows.cut.first[0].line, 2);
  EXPECT_EQ(rows.cut.first[0].field, "CITY");
  EXPECT_EQ(rows.cut.first[4].line, 6);
}

// What the file is read as: the delimiter given, else the name or the first line, and ";"
// where the first record fits the database only when split on it.
TEST(ImportFormat, ComesFromTheNameOrTheFirstLineOrTheFieldsItNames) {
  const auto namesSalesFields = [](std::span<const std::string_view> columns) {
    return std::all_of(columns.begin(), columns.end(), [](std::string_view c) {
      return namesField("LASTNAME", c) || namesField("CITY", c);
    });
  };
  const struct {
    std::string name, contents;
    CsvFormat expected;
  } cases[] = {
      {"x.TSV", "a,b", kTsv},
      {"x.tab", "", kTsv},
      {"x.csv", "a\tb", kCsv},
      {"-", "a\tb\nc,d", kTsv},
      {"-", "a\tb,c", kCsv},
      {"x.csv", "LASTNAME;CITY\r\nA;B\r\n", csvWith(';')},
      {"-", "\xEF\xBB\xBF\"LASTNAME\";city\nA;B\n", csvWith(';')},
      {"x.csv", "LASTNAME,CITY\nA;B,C\n", kCsv},                 // commas fit: a ";" in a value is data
      {"x.csv", "LASTNAME;TOWN\nA;B\n", kCsv},                   // neither fits: told as CSV
      {"x.csv", "LASTNAME,CITY;NOTE\nA,B;C\n", kCsv},
  };
  for (const auto& c : cases) {
    const CsvFormat got = importFormatOf(c.name, c.contents, namesSalesFields);
    EXPECT_EQ(got.delimiter, c.expected.delimiter) << c.name << " " << c.contents;
    EXPECT_EQ(got.escapes, c.expected.escapes) << c.name << " " << c.contents;
  }
}

}  // namespace
}  // namespace tablorix::testing
